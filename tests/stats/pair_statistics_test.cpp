#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "stats/pair_statistics.h"
#include "stats/probability.h"
#include "stats_worksheet.h"

// Expected values: worked by hand from the definitions, or made by make_references.py
// (pair_statistics_reference_data.ipp: exact distributions at 30 digits).

namespace {

#include "pair_statistics_reference_data.ipp"

// Columns 0 and 1 hold x and y from row 1 on; the kept pairs are the same values.
struct PairFixture {
  Worksheet sheet;
  // Filled directly from the vectors, so no extraction step or range filter can drop a pair before
  // the statistics see it.
  PairSample sample;
  AnalysisSettings settings;
  // Survives between construction and compute(), so a test can plant values here first and see
  // afterwards which ones the computation leaves alone.
  PairResult result;
  StatisticsOutcome outcome;

  // x and y must be equally long, since pointCount comes from x alone. The three spare rows let a
  // test append values below the pairs: four pairs fill rows 1 to 4 of 7, which leaves rows 5 and
  // 6.
  PairFixture(const std::vector<double>& x, const std::vector<double>& y, double lambda = 1.0)
      : sheet(makeStatsWorksheet(static_cast<int>(x.size()) + 3, 2)) {
    fillColumn(sheet, 0, x);
    fillColumn(sheet, 1, y);
    sample.pointX = x;
    sample.pointY = y;
    // The count is narrowed to 16 bits, so a fixture may hold at most 32767 pairs; the longest one
    // used here has 1003.
    sample.pointCount = static_cast<int16_t>(x.size());
    settings.varianceRatio = lambda;
  }

  // Summaries and workspace are new on each call, so nothing cached can leak from one computation
  // to the next. The source parameter lets a test replace the allocator of the work arrays to
  // simulate a lack of memory.
  void compute(WorkArraySource source = obtainWorkArray) {
    ColumnSummaries summaries;
    StatisticsWorkspace workspace;
    outcome = computePairStatistics(sheet, sample, settings, result, 0, 1, summaries, workspace,
                                    source);
  }
};

// Each value is computed from its index and not by repeated addition, so rounding does not build
// up along the ramp.
std::vector<double> ramp(int n, double first, double step) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(first + step * i);
  return v;
}

// Returns a + b·x for each value: a is the intercept and b the slope, the order in which the tests
// on exact lines pass them.
std::vector<double> affine(const std::vector<double>& x, double a, double b) {
  std::vector<double> y;
  for (const double v : x) y.push_back(a + b * v);
  return y;
}

// Pairs each value with its name so that a failing NaN check can say which field it was. A
// floating-point field added to PairResult must be added here too, or that check will not cover
// it. The integer counts unpairedNx and unpairedNy are left out because they cannot be NaN.
std::vector<std::pair<const char*, double>> everyField(const PairResult& r) {
  return {{"sumX", r.sumX},           {"sumY", r.sumY},
          {"nPairs", r.nPairs},       {"varX", r.varX},
          {"pearsonR", r.pearsonR},   {"pearsonP", r.pearsonP},
          {"pearsonLow", r.pearsonLow}, {"pearsonHigh", r.pearsonHigh},
          {"slope", r.slope},         {"intercept", r.intercept},
          {"slopeLow", r.slopeLow},   {"slopeHigh", r.slopeHigh},
          {"interceptLow", r.interceptLow}, {"interceptHigh", r.interceptHigh},
          {"tCritical", r.tCritical}, {"residualSd", r.residualSd},
          {"spearmanR", r.spearmanR}, {"spearmanP", r.spearmanP},
          {"spearmanLow", r.spearmanLow}, {"spearmanHigh", r.spearmanHigh},
          {"pairedT", r.pairedT},     {"pairedP", r.pairedP},
          {"wilcoxonZ", r.wilcoxonZ}, {"wilcoxonP", r.wilcoxonP},
          {"mannWhitneyZ", r.mannWhitneyZ}, {"mannWhitneyP", r.mannWhitneyP},
          {"unpairedT", r.unpairedT}, {"unpairedP", r.unpairedP}};
}

TEST(PairStatistics, GeneralPairAgainstIndependentReference) {
  PairFixture f(kGeneralX, kGeneralY, 2.5);
  f.compute();
  const PairResult& r = f.result;
  // Lambda 2.5; r carries the -1e-10 offset, p the continued fraction's 3e-7.
  EXPECT_NEAR(r.pearsonR, kGeneral_r - 1e-10, 1e-14);
  EXPECT_NEAR(r.pearsonP, kGeneral_p, 1e-6 * kGeneral_p);
  EXPECT_NEAR(r.pearsonLow, kGeneral_low, 1e-9);
  EXPECT_NEAR(r.pearsonHigh, kGeneral_high, 1e-9);
  EXPECT_NEAR(r.slope, kGeneral_slope, 1e-13);
  EXPECT_NEAR(r.intercept, kGeneral_intercept, 1e-13);
  EXPECT_NEAR(r.residualSd, kGeneral_residualSd, 1e-13);
  EXPECT_EQ(r.tCritical, 2.447);
  // The delete-one jackknife of the Deming line, limits +- t(0.975, 6) SE.
  EXPECT_NEAR(r.slopeLow, kGeneralJackknife_slopeLow, 1e-13);
  EXPECT_NEAR(r.slopeHigh, kGeneralJackknife_slopeHigh, 1e-13);
  EXPECT_NEAR(r.interceptLow, kGeneralJackknife_interceptLow, 1e-13);
  EXPECT_NEAR(r.interceptHigh, kGeneralJackknife_interceptHigh, 1e-13);
  EXPECT_NEAR(r.band.quantile, kGeneralJackknife_t, 1e-13);
  EXPECT_NEAR(confidenceHalfWidth(r, 4.0), kGeneralJackknife_bandAt4, 1e-13);
  EXPECT_NEAR(confidenceHalfWidth(r, 4.90625), kGeneralJackknife_bandAtMean, 1e-13);
  EXPECT_NEAR(confidenceHalfWidth(r, 9.0), kGeneralJackknife_bandAt9, 1e-13);
  EXPECT_EQ(r.sumX, 39.25);
  EXPECT_EQ(r.nPairs, 8.0);
  EXPECT_NEAR(r.varX, kGeneral_varX, 1e-13);  // Sxx / 7
  // y ranks 1 2 4 3 6 5 7 8: d = 4, rs = 1 - 24/504.
  EXPECT_NEAR(r.spearmanR, 1.0 - 24.0 / 504.0, 1e-12);
  EXPECT_NEAR(r.spearmanR, kGeneral_spearmanR, 1e-12);
  EXPECT_EQ(f.outcome.allocationFailure, 0);
}

// The band at x is t·SE of the line's height there from the same leave-one-out lines as the
// limits; it is not symmetric about the mean of x, as the least-squares band is.
TEST(PairStatistics, BandIsTheJackknifeOfTheLinesHeight) {
  PairFixture f(ramp(6, 1, 1), kBandY);
  f.compute();
  EXPECT_NEAR(f.result.slopeLow, kBandJackknife_slopeLow, 1e-14);
  EXPECT_NEAR(f.result.slopeHigh, kBandJackknife_slopeHigh, 1e-14);
  EXPECT_NEAR(f.result.interceptLow, kBandJackknife_interceptLow, 1e-14);
  EXPECT_NEAR(f.result.interceptHigh, kBandJackknife_interceptHigh, 1e-14);
  EXPECT_NEAR(confidenceHalfWidth(f.result, 1.5), kBandJackknife_at15, 1e-14);
  EXPECT_NEAR(confidenceHalfWidth(f.result, 3.5), kBandJackknife_at35, 1e-14);
  EXPECT_NEAR(confidenceHalfWidth(f.result, 5.5), kBandJackknife_at55, 1e-14);
}

struct SlopeCase {
  double lambda;
  double slope;
  double tolerance;
  const char* source;
};

// x = 1 2 3 4, y = 2 1 4 3: Sxx = Syy = 5, Sxy = 3.
const SlopeCase kSlopeCases[] = {
    {1.0, 1.0, 1e-15, "orthogonal line of two equal spreads"},
    // 0.6 plus the small-ratio term; the one-pass numerator would cancel to 0.60000005.
    {1e-10, kLeastSquaresEnd_slope, 1e-15, "least squares Sxy/Sxx and its lambda term"},
    {1e10, 1.6666666666, 1e-9, "Syy/Sxy"},
};

class DemingSlopeTest : public ::testing::TestWithParam<SlopeCase> {};

// The same four points are fitted under three ratios. Only the line may change with lambda;
// Pearson r must stay the same in all of them.
TEST_P(DemingSlopeTest, FollowsTheVarianceRatio) {
  const SlopeCase& c = GetParam();
  PairFixture f({1, 2, 3, 4}, {2, 1, 4, 3}, c.lambda);
  f.compute();
  EXPECT_NEAR(f.result.slope, c.slope, c.tolerance) << c.source;
  // Both means are 2.5, so the line gives intercept = 2.5 - 2.5 · slope. A slope error is
  // multiplied by 2.5 on the way, hence three times the slope's tolerance.
  EXPECT_NEAR(f.result.intercept, 2.5 - 2.5 * c.slope, 3 * c.tolerance) << c.source;
  // r is 3/5 = 0.6 less the fixed offset of 1e-10.
  EXPECT_DOUBLE_EQ(f.result.pearsonR, 0.5999999999);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DemingSlopeTest, ::testing::ValuesIn(kSlopeCases));

TEST(PairStatistics, FourPairsRunEveryTest) {
  PairFixture f({1, 2, 3, 4}, {2, 1, 4, 3});
  f.settings.testMode = TestMode::Paired;  // the mode does not select what is computed
  f.compute();
  const PairResult& r = f.result;
  EXPECT_EQ(r.tCritical, 4.303);
  // sqrt(n - 3) = 1: limits tanh(atanh(0.6) -+ 1.96).
  EXPECT_NEAR(r.pearsonLow, kFour_low, 1e-9);
  EXPECT_NEAR(r.pearsonHigh, kFour_high, 1e-9);
  EXPECT_NEAR(r.pearsonP, kFour_p, 1e-6);  // t of r = 0.6 on 2 df
  EXPECT_NEAR(r.residualSd, 0.0, 1e-7);
  EXPECT_NEAR(r.spearmanR, 0.6, 1e-11);  // d = 4
  EXPECT_EQ(r.pairedT, 0.0);             // differences -1 1 -1 1
  EXPECT_EQ(r.pairedP, 1.0);
  EXPECT_EQ(r.wilcoxonZ, 0.0);  // |d| all tied: W+ = W- = 5
  EXPECT_NEAR(r.wilcoxonP, 1.00000003, 5e-9);  // the fit of erfc at 0
  EXPECT_NEAR(r.mannWhitneyZ, 0.5 / std::sqrt(12.0), 1e-15);  // RX = 18
  EXPECT_NEAR(r.mannWhitneyZ, kFour_mannWhitneyZ, 1e-15);
  EXPECT_EQ(r.unpairedT, 0.0);
  EXPECT_EQ(r.unpairedP, 1.0);
  EXPECT_EQ(r.unpairedNx, 4);
  EXPECT_EQ(r.unpairedNy, 4);
  EXPECT_NEAR(r.spearmanLow, kFour_spearmanLow, 1e-9);
  EXPECT_NEAR(r.spearmanHigh, kFour_spearmanHigh, 1e-9);
}

// Below four pairs the sums and the pair count are still updated and spearmanP is set to 0, while
// the other fields checked here keep what an earlier run left. A caller that reuses a result must
// therefore look at nPairs before trusting them.
TEST(PairStatistics, FewerThanFourPairsKeepThePreviousResults) {
  PairFixture f({1, 2, 3}, {4, 5, 7});
  PairResult previous;
  previous.pearsonR = 0.25;
  previous.slope = 3.0;
  previous.spearmanR = 0.5;
  previous.spearmanP = 0.75;
  previous.unpairedNx = 9;
  previous.tCritical = 2.0;
  f.result = previous;
  f.compute();
  EXPECT_EQ(f.result.sumX, 6.0);
  EXPECT_EQ(f.result.sumY, 16.0);
  EXPECT_EQ(f.result.nPairs, 3.0);
  EXPECT_EQ(f.result.spearmanP, 0.0);
  EXPECT_EQ(f.result.pearsonR, 0.25);
  EXPECT_EQ(f.result.slope, 3.0);
  EXPECT_EQ(f.result.spearmanR, 0.5);
  EXPECT_EQ(f.result.unpairedNx, 9);
  EXPECT_EQ(f.result.tCritical, 2.0);
}

struct TableCase {
  int n;
  double tCritical;
};

// df = n - 2; the first row with df >= n - 2 serves; beyond 1000, 1.96.
const TableCase kTableCases[] = {{4, 4.303}, {5, 3.182},   {12, 2.228},  {32, 2.042},
                                 {33, 2.021}, {37, 2.021}, {62, 2.000},  {122, 1.980},
                                 {123, 1.960}, {1002, 1.960}, {1003, 1.96}};

class TCriticalTest : public ::testing::TestWithParam<TableCase> {};

// With 33 pairs there are 31 degrees of freedom. The row for 30 no longer covers them, so the row
// for 40 serves and gives 2.021, the same as for 37 pairs.
TEST_P(TCriticalTest, ReadsTheFirstRowCoveringTheDegreesOfFreedom) {
  const TableCase& c = GetParam();
  const std::vector<double> x = ramp(c.n, 1, 1);
  std::vector<double> y;
  // Multiples of 7 modulo 11 give scattered values (7, 3, 10, 6 for the first four), so y has
  // spread and is not on a line with x at any tested size.
  for (const double v : x) y.push_back(std::fmod(v * 7.0, 11.0));
  PairFixture f(x, y);
  f.compute();
  EXPECT_EQ(f.result.tCritical, c.tCritical) << c.n;
}

INSTANTIATE_TEST_SUITE_P(Rows, TCriticalTest, ::testing::ValuesIn(kTableCases));

TEST(PairStatistics, PointsOnALine) {
  const std::vector<double> x = ramp(10, 1, 1);
  PairFixture f(x, affine(x, 1.0, 2.0));
  f.compute();
  EXPECT_NEAR(f.result.slope, 2.0, 1e-12);
  EXPECT_NEAR(f.result.intercept, 1.0, 1e-11);
  EXPECT_NEAR(f.result.pearsonR, 0.9999999999, 1e-15);
  // The standard deviation is a square root, so a rounding residue of 1e-12 in the sum of squares
  // already shows as 1e-6. The slope limits inherit this looser tolerance.
  EXPECT_NEAR(f.result.residualSd, 0.0, 1e-6);
  EXPECT_NEAR(f.result.slopeHigh, 2.0, 1e-6);
  EXPECT_NEAR(f.result.slopeLow, 2.0, 1e-6);
}

// The offset is subtracted, so it moves a perfect positive r inside the range but pushes a perfect
// negative one beyond -1. This is the side on which the clamp is needed to keep p and the limits
// from becoming NaN.
TEST(PairStatistics, PerfectNegativeRelationTakesTheLimits) {
  const std::vector<double> x = ramp(8, 1, 1);
  PairFixture f(x, affine(x, 3.0, -2.0));
  f.compute();
  EXPECT_EQ(f.result.pearsonR, -1.0) << "-1 - 1e-10 is held at -1";
  EXPECT_EQ(f.result.pearsonP, 0.0);  // t = -inf
  EXPECT_EQ(f.result.pearsonLow, -1.0);
  EXPECT_EQ(f.result.pearsonHigh, -1.0);
  EXPECT_NEAR(f.result.slope, -2.0, 1e-12);
}

TEST(PairStatistics, SpearmanLimitsAtExactlyPlusAndMinusOne) {
  // From 30 values the coefficient rounds to exactly +-1 and z = +-20 replaces the logarithm.
  const std::vector<double> x = ramp(30, 1, 1);
  for (const double sign : {1.0, -1.0}) {
    PairFixture f(x, affine(x, 0.0, sign * 3.0));
    f.compute();
    ASSERT_EQ(f.result.spearmanR, sign);
    // tanh(20 -+ 1.96 / sqrt 27) = 1 - 1.8e-17 and 1 - 4e-18: 1 as doubles (and -1 mirrored).
    EXPECT_EQ(f.result.spearmanLow, sign);
    EXPECT_EQ(f.result.spearmanHigh, sign);
  }
}

// Stands in for the allocator: array number 1 gets a null pointer, and other requests go to the
// real one, so exactly one failure is simulated.
std::unique_ptr<double[]> refuseFirst(std::size_t count, int arrayNumber) {
  return arrayNumber == 1 ? nullptr : obtainWorkArray(count, arrayNumber);
}

std::unique_ptr<double[]> refuseSecond(std::size_t count, int arrayNumber) {
  return arrayNumber == 2 ? nullptr : obtainWorkArray(count, arrayNumber);
}

TEST(PairStatistics, MissingSpearmanMemoryIsReportedAndTheRestComputed) {
  for (const auto& [source, failed, title] :
       {std::tuple{WorkArraySource{refuseFirst}, 1, "ALLOCATION ERROR (wksp1)"},
        std::tuple{WorkArraySource{refuseSecond}, 2, "ALLOCATION ERROR (wksp2)"}}) {
    PairFixture f({1, 2, 3, 4, 6}, {2, 1, 4, 3, 7});
    // Arbitrary values that the computation would not produce for this sample; finding them again
    // afterwards proves that the limits were not written.
    f.result.spearmanLow = -0.125;
    f.result.spearmanHigh = 0.125;
    f.result.spearmanP = 0.5;
    f.compute(source);
    EXPECT_EQ(f.outcome.allocationFailure, failed);
    EXPECT_STREQ(allocationErrorTitle(f.outcome), title);
    EXPECT_EQ(f.result.spearmanR, kNotComputedMarker);
    EXPECT_EQ(f.result.spearmanP, 0.0) << "set at the start, not changed";
    EXPECT_EQ(f.result.spearmanLow, -0.125) << "limits not recomputed";
    EXPECT_EQ(f.result.spearmanHigh, 0.125);
    EXPECT_EQ(f.result.unpairedNx, 5) << "the later tests still run";
    // The differences have mean -0.2 and squared deviations of 5 - 5 · 0.04 = 4.8. Their variance
    // is 4.8/4 = 1.2, and t is the mean over sqrt(1.2/5).
    EXPECT_NEAR(f.result.pairedT, -0.2 / std::sqrt(1.2 / 5.0), 1e-12);  // d -1 1 -1 1 -1
  }
  StatisticsOutcome none;
  // A default outcome means no failure, and its title is a null pointer, so callers must test it
  // before using it as text.
  EXPECT_EQ(allocationErrorTitle(none), nullptr);
  EXPECT_STREQ(kAllocationErrorText, "Error");
}

// Whether the Deming line has a direction, and so limits and a band.
enum class Line {
  kDefined,
  kUndefined,  // x without spread, or no covariance while y spreads at least as much
  kUnchecked,  // exact data without spread, whose rounding decides
};

struct DegenerateCase {
  const char* name;
  std::vector<double> x, y;
  bool pearsonWithoutEvidence;  // a column without spread: r 0, p 1, limits of r = 0
  Line line;
};

const DegenerateCase kDegenerateCases[] = {
    // 0.3 five times leaves a corrected sum of -5.6e-17 by rounding.
    {"x constant 0.3", {0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, {1, 2, 3, 4, 5, 7}, true, Line::kUndefined},
    {"y constant 0.7", {1, 2, 3, 4, 5, 7}, {0.7, 0.7, 0.7, 0.7, 0.7, 0.7}, true, Line::kDefined},
    // With the offsets alone all three corrected sums would be 1e-19 and r 0.9999999999.
    {"both constant", {5, 5, 5, 5, 5, 5}, {3, 3, 3, 3, 3, 3}, true, Line::kUndefined},
    {"all zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, true, Line::kUndefined},
    {"x equals y, constant", {1.1, 1.1, 1.1, 1.1, 1.1, 1.1}, {1.1, 1.1, 1.1, 1.1, 1.1, 1.1}, true,
     Line::kUnchecked},
    {"perfect negative", {1, 2, 3, 4, 5, 6}, {-1, -3, -5, -7, -9, -11}, false, Line::kDefined},
    {"identical pairs", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, false, Line::kDefined},
    {"two x values", {1, 1, 1, 2, 2, 2}, {4, 5, 6, 4, 5, 6}, false, Line::kUndefined},
};

class DegenerateDataTest : public ::testing::TestWithParam<DegenerateCase> {};

bool isLineLimit(const std::string& field) {
  return field == "slopeLow" || field == "slopeHigh" || field == "interceptLow" ||
         field == "interceptHigh";
}

// Every figure exists but the limits of a line without a direction, which have no value
// (null in JSON, "-" in the legend), nor has its band.
TEST_P(DegenerateDataTest, NoFieldIsNaNButTheLimitsOfALineWithoutDirection) {
  const DegenerateCase& c = GetParam();
  PairFixture f(c.x, c.y);
  f.compute();
  for (const auto& [field, value] : everyField(f.result)) {
    if (!isLineLimit(field)) {
      EXPECT_FALSE(std::isnan(value)) << c.name << ": " << field;
    } else if (c.line != Line::kUnchecked) {
      EXPECT_EQ(std::isnan(value), c.line == Line::kUndefined) << c.name << ": " << field;
    }
  }
  if (c.line != Line::kUnchecked) {
    EXPECT_EQ(std::isnan(confidenceHalfWidth(f.result, 2.0)), c.line == Line::kUndefined)
        << c.name;
  }
  if (c.pearsonWithoutEvidence) {
    EXPECT_EQ(f.result.pearsonR, 0.0) << c.name;
    EXPECT_EQ(f.result.pearsonP, 1.0) << c.name;
    EXPECT_NEAR(f.result.pearsonLow, -kNoEvidenceLimit6, 1e-15) << c.name;
    EXPECT_NEAR(f.result.pearsonHigh, kNoEvidenceLimit6, 1e-15) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Data, DegenerateDataTest, ::testing::ValuesIn(kDegenerateCases));

struct SpreadCase {
  const char* name;
  double step;  // x = 1000 + step·(1 .. 5) against y = 1 .. 5
  bool spread;
};

// A column is constant only when its values are all equal. The raw sum of squares is 5e6,
// whose rounding (ulp 9.3e-10) is far above the corrected sum 1e-11 of steps of 1e-6 or
// 1e-17 of steps of 1e-9: the one-pass sums hold no digit of them, the stable sums do. The
// steps themselves are rounded to the ulp of 1000 (1.1e-13), so r falls short of 1 by a
// little more than its 1e-10 offset.
const SpreadCase kSpreadCases[] = {
    {"steps of 1e-3", 1e-3, true},
    {"steps of 1e-6", 1e-6, true},
    {"steps of 1e-9", 1e-9, true},
    {"no steps", 0.0, false},
};

class SpreadThresholdTest : public ::testing::TestWithParam<SpreadCase> {};

// Shrinking steps on a base of 1000 must count as spread down to 1e-9, while equal values must
// not, so a threshold relative to the size of the data would fail here.
TEST_P(SpreadThresholdTest, SeparatesSpreadFromNone) {
  const SpreadCase& c = GetParam();
  PairFixture f(affine(ramp(5, 1, 1), 1000.0, c.step), ramp(5, 1, 1));
  f.compute();
  if (c.spread) {
    EXPECT_NEAR(f.result.pearsonR, 1.0, 1e-6) << c.name;
    EXPECT_LT(f.result.pearsonR, 1.0) << c.name;
    EXPECT_LT(f.result.pearsonP, 1e-3) << c.name;
    // y rises by 1 for each step of x, so the slope is 1/step, up to 1e9. Multiplying by the step
    // brings all cases to 1 and makes the tolerance relative.
    EXPECT_NEAR(f.result.slope * c.step, 1.0, 1e-3) << c.name;
    EXPECT_NEAR(f.result.spearmanR, 1.0, 1e-10) << c.name;
  } else {
    EXPECT_EQ(f.result.pearsonR, 0.0) << c.name;
    EXPECT_EQ(f.result.pearsonP, 1.0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, SpreadThresholdTest, ::testing::ValuesIn(kSpreadCases));

// The paired statistics read the sample, whereas the unpaired tests gather values from the
// worksheet columns themselves, including rows where the partner is absent.
TEST(PairStatistics, UnpairedTestsReadTheWholeColumns) {
  // The kept pairs are the first four rows; the columns hold a fifth x and a lone y as well.
  PairFixture f({1, 2, 3, 4}, {2, 1, 4, 3});
  // The sample was copied at construction, so these writes reach the sheet only. Row 5 gets an x
  // without a y and row 6 a y without an x, which makes five values in each column but still four
  // pairs.
  fillColumn(f.sheet, 0, {50.0}, 5);
  fillColumn(f.sheet, 1, {8.0}, 6);
  f.compute();
  EXPECT_EQ(f.result.unpairedNx, 5);
  EXPECT_EQ(f.result.unpairedNy, 5);
  // The four pairs alone have equal means and give t = 0, so any other value shows that the added
  // 50 and 8 were included.
  EXPECT_NE(f.result.unpairedT, 0.0);
  EXPECT_NEAR(f.result.spearmanR, 0.6, 1e-11) << "the rank correlation sees the kept pairs";
}

}  // namespace
