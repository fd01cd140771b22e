// The analyses of a method-comparison study beyond the lines: outliers, acceptance at decision
// levels, the bias band, limits of agreement that fit the differences, Kendall's tau, the
// bootstrap and the confidence level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "method_study_reference.h"
#include "stats/agreement/agreement.h"
#include "stats/agreement/pairwise_slopes.h"

namespace {

using namespace method_study;

struct Sheet {
  const std::vector<double>& x;
  const std::vector<double>& y;
};

Sheet sheetNamed(const std::string& name) {
  if (name == "study") return {kStudyX, kStudyY};
  if (name == "wide") return {kWideX, kWideY};
  return {kPefrX, kPefrY};
}

// A figure against its reference, relative to tolerance (absolute below 1); NaN matches NaN.
void expectClose(double actual, double expected, double tolerance, const std::string& what) {
  SCOPED_TRACE(what);
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
    return;
  }
  EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected)));
}

// --- aberrant results ----------------------------------------------------------------------

TEST(GeneralizedEsd, ReproducesTheNistHandbookTable) {
  // NIST/SEMATECH e-Handbook of Statistical Methods, 1.3.5.17.3 "Generalized ESD Test for
  // Outliers", example from Rosner (1983): 54 values, up to 10 outliers, alpha 0.05. The table
  // gives R_i and lambda_i cut to three decimals (3.11891 is printed 3.118).
  const double published[10][2] = {{3.118, 3.158}, {2.942, 3.151}, {3.179, 3.143}, {2.810, 3.136},
                                    {2.815, 3.128}, {2.848, 3.120}, {2.279, 3.111}, {2.310, 3.103},
                                    {2.101, 3.094}, {2.067, 3.085}};
  ASSERT_EQ(kNist.size(), 54u);
  const OutlierTest r = generalizedEsd(kNist, 0.05, 10);
  ASSERT_TRUE(r.defined);
  ASSERT_EQ(r.steps.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    EXPECT_GE(r.steps[i].statistic, published[i][0]);
    EXPECT_LT(r.steps[i].statistic, published[i][0] + 0.001);
    EXPECT_GE(r.steps[i].critical, published[i][1]);
    EXPECT_LT(r.steps[i].critical, published[i][1] + 0.001);
    EXPECT_EQ(r.steps[i].exceeds, i == 2);
  }
  // "We therefore conclude that there are three outliers": 5.34, 5.42 and 6.01.
  EXPECT_EQ(r.outliers, (std::vector<int>{51, 52, 53}));
}

TEST(GeneralizedEsd, MatchesTheDefinition) {
  const std::vector<double> relativeStudy =
      outlierDifferences(kStudyX, kStudyY, OutlierScale::Relative);
  const std::vector<double> absoluteStudy =
      outlierDifferences(kStudyX, kStudyY, OutlierScale::Absolute);
  const std::vector<double> relativeWide = outlierDifferences(kWideX, kWideY, OutlierScale::Relative);
  const std::map<std::string, const std::vector<double>*> values = {
      {"NIST example, h 10", &kNist},
      {"NIST example, h 10, alpha 0.01", &kNist},
      {"study, relative", &relativeStudy},
      {"study, absolute", &absoluteStudy},
      {"wide, relative", &relativeWide}};
  for (const EsdCase& c : kEsdCases) {
    SCOPED_TRACE(c.what);
    const OutlierTest r = generalizedEsd(*values.at(c.what), c.alpha, c.h);
    ASSERT_EQ(r.steps.size(), c.steps.size());
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(r.steps[i].point, c.steps[i].point) << "step " << i + 1;
      expectClose(r.steps[i].statistic, c.steps[i].statistic, 1e-12, "statistic");
      expectClose(r.steps[i].critical, c.steps[i].critical, 1e-12, "critical");
    }
    EXPECT_EQ(r.outliers, c.outliers);
  }
}

TEST(GeneralizedEsd, DifferencesEqualInDecimalAreNotOutliers) {
  // Results to one decimal, the second method 0.1 higher: the computed differences differ in
  // their last bits. One gross error among them is the only outlier.
  std::vector<double> x, y;
  for (int i = 0; i < 30; ++i) {
    x.push_back(2.2 + 0.7 * i);
    y.push_back(x.back() + 0.1);
  }
  y[11] += 3.0;
  const std::vector<double> d = outlierDifferences(x, y, OutlierScale::Absolute);
  const OutlierTest r = generalizedEsd(d, 0.05, 5);
  EXPECT_EQ(r.outliers, (std::vector<int>{11}));
  for (std::size_t i = 1; i < r.steps.size(); ++i) EXPECT_EQ(r.steps[i].statistic, 0.0);
}

TEST(GeneralizedEsd, RefusesWhatItIsNotMadeFor) {
  const std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, 30};
  std::vector<double> withNaN(kNist);
  withNaN[3] = std::nan("");
  struct Row {
    const char* what;
    const std::vector<double>& values;
    int h;
    double alpha;
  } rows[] = {{"nine values", nine, 1, 0.05},
              {"h above n - 2", kNist, 53, 0.05},
              {"h of 0", kNist, 0, 0.05},
              {"alpha of 1", kNist, 5, 1.0},
              {"a value that is not a number", withNaN, 5, 0.05}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const OutlierTest r = generalizedEsd(row.values, row.alpha, row.h);
    EXPECT_FALSE(r.defined);
    EXPECT_TRUE(r.outliers.empty());
  }
  EXPECT_TRUE(generalizedEsd(kNist, 0.05, 52).defined);  // n − 2 is allowed
}

TEST(FourE, HandWorkedCases) {
  // Ten pairs at level 10 and 100; worked by hand: mean |d| and mean |d|/mean, times four.
  struct Row {
    const char* what;
    std::vector<double> x, y;
    std::vector<int> flagged;
  } rows[] = {
      // |d| = 0.1 ×9 and 5: mean 0.59, limit 2.36; relative 0.01 ×9 and 5/12.5 = 0.4: mean
      // 0.049, limit 0.196. Pair 9 exceeds both.
      {"one gross error",
       {10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
       {10.1, 10.1, 10.1, 10.1, 10.1, 10.1, 10.1, 10.1, 10.1, 15},
       {9}},
      // The large absolute difference sits at a high level: |d| = 1 ×9 and 20 (limit 11.6),
      // relative 0.1 ×9 (at 10) and 20/110 = 0.18 (limit 4·0.1082 = 0.433): absolute only.
      {"large only in absolute terms",
       {9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 9.5, 100},
       {10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 10.5, 120},
       {}},
      // Relative 1.0 (x 1, y 3: d 2, mean 2) against 0.02 elsewhere at level 50 (d 1): mean |d|
      // 1.1 (limit 4.4), so the pair's |d| of 2 stays below: relative only.
      {"large only in relative terms",
       {49.5, 49.5, 49.5, 49.5, 49.5, 49.5, 49.5, 49.5, 49.5, 1},
       {50.5, 50.5, 50.5, 50.5, 50.5, 50.5, 50.5, 50.5, 50.5, 3},
       {}},
      // d = 0 ×8, 2, 2: mean |d| 0.4, limit 1.6 < 2; relative 2/11 each, mean 0.03636, limit
      // 0.14545 < 0.1818: both flagged (a second error does not hide the first).
      {"two alike",
       {10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
       {10, 10, 10, 10, 10, 10, 10, 10, 12, 12},
       {8, 9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const OutlierTest r = fourEScreen(row.x, row.y);
    ASSERT_TRUE(r.defined);
    EXPECT_EQ(r.outliers, row.flagged);
  }
  // Nine pairs are too few.
  const std::vector<double> nine(9, 10.0);
  EXPECT_FALSE(fourEScreen(nine, nine).defined);
  // The reference sheets.
  EXPECT_EQ(fourEScreen(kStudyX, kStudyY).outliers, kStudyFourE);
  EXPECT_EQ(fourEScreen(kWideX, kWideY).outliers, kWideFourE);
}

TEST(FourE, FourTimesTheMeanIsNotBeyondIt) {
  // Nine pairs with d = 0.5 and one with d = 3, all about the level 10: mean |d| (4.5 + 3)/10 =
  // 0.75, limit 3, which the pair only reaches; with d = 3.01 it passes both limits (relative
  // 0.301 against 4·(0.45 + 0.301)/10 = 0.3004).
  std::vector<double> x(10, 9.75), y(10, 10.25);
  x[9] = 8.5;
  y[9] = 11.5;
  const OutlierTest onBound = fourEScreen(x, y);
  EXPECT_EQ(onBound.absoluteLimit, 3.0);
  EXPECT_TRUE(onBound.outliers.empty());
  x[9] = 8.495;
  y[9] = 11.505;
  EXPECT_EQ(fourEScreen(x, y).outliers, (std::vector<int>{9}));
}

// --- acceptance --------------------------------------------------------------------------

TEST(Acceptance, VerdictsAtTheBoundaries) {
  const auto interval = [](double low, double high) {
    IntervalEstimate e;
    e.estimate = (low + high) / 2.0;
    e.low = low;
    e.high = high;
    return e;
  };
  struct Row {
    const char* what;
    IntervalEstimate bias;
    double allowed;
    BiasVerdict verdict;
  } rows[] = {
      {"well inside", interval(-0.1, 0.2), 0.3, BiasVerdict::Acceptable},
      {"upper limit on the bound", interval(0.1, 0.3), 0.3, BiasVerdict::Acceptable},
      {"lower limit on the negative bound", interval(-0.3, 0.0), 0.3, BiasVerdict::Acceptable},
      {"lower limit on the bound: touches, not outside", interval(0.3, 0.5), 0.3,
       BiasVerdict::NotShown},
      {"crosses the upper bound", interval(0.2, 0.4), 0.3, BiasVerdict::NotShown},
      {"crosses both bounds", interval(-0.5, 0.5), 0.3, BiasVerdict::NotShown},
      {"wholly above", interval(0.31, 0.5), 0.3, BiasVerdict::NotAcceptable},
      {"wholly below", interval(-0.9, -0.4), 0.3, BiasVerdict::NotAcceptable},
      {"no interval", IntervalEstimate{}, 0.3, BiasVerdict::None},
      {"no allowable bias", interval(0.0, 0.1), std::nan(""), BiasVerdict::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(judgeBias(row.bias, row.allowed), row.verdict);
  }
}

TEST(Acceptance, AllowableBiasLists) {
  std::vector<AllowableBias> list;
  ASSERT_TRUE(parseAllowableBias("0.3,5%,5%", list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[0].percent);
  EXPECT_DOUBLE_EQ(list[0].value, 0.3);
  EXPECT_TRUE(list[1].percent);
  EXPECT_DOUBLE_EQ(allowableAt(list[1], 20.0), 1.0);   // 5 % of 20
  EXPECT_DOUBLE_EQ(allowableAt(list[2], -20.0), 1.0);  // of the level's size
  EXPECT_DOUBLE_EQ(allowableAt(list[0], 20.0), 0.3);
  ASSERT_TRUE(parseAllowableBias("  1 ; 2%  ", list));
  EXPECT_EQ(list.size(), 2u);
  for (const char* bad : {"0.3,x", "-1", "0", "5%%", "%", "1e999", "nan"}) {
    SCOPED_TRACE(bad);
    std::vector<AllowableBias> kept = {{7.0, false}};
    EXPECT_FALSE(parseAllowableBias(bad, kept));
    EXPECT_EQ(kept.size(), 1u);  // untouched on a refusal
  }
}

// --- the bias over the range ---------------------------------------------------------------

TEST(BiasBand, MatchesTheJackknifeOfTheBiasAtEachLevel) {
  for (const BandCase& c : kBandCases) {
    SCOPED_TRACE(std::string(c.sheet) + " at " + std::to_string(c.confidence) + ", " +
                 std::to_string(c.percentOfRange) + " % of the range");
    const Sheet s = sheetNamed(c.sheet);
    const DemingJackknife line = demingWithJackknife(s.x, s.y, 1.0, {});
    const auto [low, high] = std::minmax_element(s.x.begin(), s.x.end());
    const BiasBand band = biasBand(line, *low, *high, 101, c.confidence);
    ASSERT_EQ(band.points.size(), 101u);
    const BiasBandPoint& p = band.points[static_cast<std::size_t>(c.percentOfRange)];
    expectClose(p.x, c.x, 1e-14, "x");
    expectClose(p.bias.estimate, c.bias.estimate, 1e-10, "bias");
    expectClose(p.bias.low, c.bias.low, 1e-10, "low");
    expectClose(p.bias.high, c.bias.high, 1e-10, "high");
  }
}

TEST(BiasBand, AtNinetyFivePercentItIsTheDecisionLevelTable) {
  const std::vector<double> levels = {5.0, 50.0, 150.0};
  const DemingJackknife line = demingWithJackknife(kStudyX, kStudyY, 1.0, levels);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const BiasBand band = biasBand(line, levels[k], levels[k] + 1.0, 2, 0.95);
    EXPECT_NEAR(band.points[0].bias.low, line.bias[k].bias.low, 1e-10);
    EXPECT_NEAR(band.points[0].bias.high, line.bias[k].bias.high, 1e-10);
  }
  EXPECT_TRUE(biasBand(demingWithJackknife(std::vector<double>{1, 2}, std::vector<double>{1, 2},
                                           1.0, {}),
                       0.0, 1.0, 11, 0.95)
                  .points.empty());
}

// --- limits of agreement -----------------------------------------------------------------

TEST(DifferenceLimits, RegressionBasedLimitsMatchTheDefinition) {
  for (const RegressionCase& c : kRegressionCases) {
    SCOPED_TRACE(c.sheet);
    const Sheet s = sheetNamed(c.sheet);
    const DifferenceLimits r = differenceLimits(s.x, s.y, DifferenceScale::Absolute, 0.95);
    ASSERT_TRUE(r.regression.defined);
    expectClose(r.regression.biasIntercept, c.biasIntercept, 1e-11, "b0");
    expectClose(r.regression.biasSlope, c.biasSlope, 1e-11, "b1");
    expectClose(r.regression.spreadIntercept, c.spreadIntercept, 1e-11, "c0");
    expectClose(r.regression.spreadSlope, c.spreadSlope, 1e-11, "c1");
    expectClose(r.regression.factor, c.factor, 1e-15, "factor");
    const double at = 100.0;
    expectClose(regressionLimitAt(r.regression, at, +1),
                c.biasIntercept + c.biasSlope * at + c.factor * (c.spreadIntercept + c.spreadSlope * at),
                1e-11, "upper limit at 100");
  }
}

TEST(DifferenceLimits, NonparametricLimitsAndTheirOrderStatistics) {
  for (const PercentileCase& c : kPercentileCases) {
    SCOPED_TRACE(std::string(c.sheet) + " " + std::to_string(c.fraction) + " at " +
                 std::to_string(c.confidence));
    const Sheet s = sheetNamed(c.sheet);
    const DifferenceLimits r = differenceLimits(s.x, s.y, DifferenceScale::Absolute, c.confidence);
    const PercentileLimit& p = c.fraction < 0.5 ? r.nonparametric.lower : r.nonparametric.upper;
    expectClose(p.value.estimate, c.value, 1e-12, "percentile");
    expectClose(p.value.low, c.low, 1e-12, "low");
    expectClose(p.value.high, c.high, 1e-12, "high");
    EXPECT_EQ(p.lowRank, c.lowRank);
    EXPECT_EQ(p.highRank, c.highRank);
    expectClose(p.coverage, c.coverage, 1e-12, "coverage");
  }
}

TEST(DifferenceLimits, ExactIntervalsOfTheLimitsOfAgreement) {
  for (const ExactLimitsCase& c : kExactLimitsCases) {
    SCOPED_TRACE(std::string(c.sheet) + " at " + std::to_string(c.confidence));
    const Sheet s = sheetNamed(c.sheet);
    const DifferenceLimits r = differenceLimits(s.x, s.y, DifferenceScale::Absolute, c.confidence);
    expectClose(r.exact.lower.estimate, c.lower.estimate, 1e-12, "lower");
    expectClose(r.exact.lower.low, c.lower.low, 1e-10, "lower low");
    expectClose(r.exact.lower.high, c.lower.high, 1e-10, "lower high");
    expectClose(r.exact.upper.estimate, c.upper.estimate, 1e-12, "upper");
    expectClose(r.exact.upper.low, c.upper.low, 1e-10, "upper low");
    expectClose(r.exact.upper.high, c.upper.high, 1e-10, "upper high");
  }
}

TEST(DifferenceLimits, PercentileRanks) {
  const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                 36, 37, 38, 39};
  EXPECT_DOUBLE_EQ(percentileOf(v, 0.025), 1.0);   // rank 0.025 · 40 = 1
  EXPECT_DOUBLE_EQ(percentileOf(v, 0.975), 39.0);  // rank 39
  EXPECT_DOUBLE_EQ(percentileOf(v, 0.5), 20.0);
  EXPECT_TRUE(std::isnan(percentileOf(std::vector<double>(v.begin(), v.end() - 1), 0.025)));
}

// --- Kendall's tau -------------------------------------------------------------------------

TEST(KendallTau, MatchesTheDefinition) {
  for (const KendallCase& c : kKendallCases) {
    SCOPED_TRACE(c.sheet);
    const Sheet s = sheetNamed(c.sheet);
    const KendallTau r = kendallTau(s.x, s.y);
    EXPECT_EQ(r.concordant, c.concordant);
    EXPECT_EQ(r.discordant, c.discordant);
    EXPECT_EQ(r.tiedX, c.tiedX);
    EXPECT_EQ(r.tiedY, c.tiedY);
    expectClose(r.tau, c.tau, 1e-13, "tau");
    expectClose(r.z, c.z, 1e-12, "z");
    // The p in the far tail is checked relative to itself.
    EXPECT_NEAR(r.p, c.p, 1e-9 * c.p + 1e-300);
  }
}

TEST(KendallTau, CountsAgreeWithEveryPairOnRandomSheetsWithTies) {
  std::mt19937_64 random(22);
  for (int sheet = 0; sheet < 40; ++sheet) {
    const int n = 3 + sheet * 5;
    std::uniform_int_distribution<int> level(0, 2 + sheet % 7);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = 100.0 + 0.5 * level(random);
      y[i] = -3.0 + 2.0 * level(random);
    }
    long long c = 0, d = 0, tx = 0, ty = 0;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const double sx = x[j] - x[i], sy = y[j] - y[i];
        tx += sx == 0;
        ty += sy == 0;
        c += sx * sy > 0;
        d += sx * sy < 0;
      }
    const KendallTau r = kendallTau(x, y);
    SCOPED_TRACE("sheet " + std::to_string(sheet));
    EXPECT_EQ(r.concordant, c);
    EXPECT_EQ(r.discordant, d);
    EXPECT_EQ(r.tiedX, tx);
    EXPECT_EQ(r.tiedY, ty);
  }
  const std::vector<double> constant(8, 1.0), rising = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(std::isnan(kendallTau(constant, rising).tau));
  EXPECT_TRUE(std::isnan(kendallTau(constant, rising).p));
}

// Points already in order of x, then y (as Passing-Bablok's workspace leaves them) give the
// counts and the very bits of a sheet in any order: sheets with ties, -0 and +0, and shuffles.
TEST(KendallTau, OrderedPointsGiveTheFiguresOfAnyOrder) {
  std::mt19937_64 random(31);
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int sheet = 0; sheet < 30; ++sheet) {
    const int n = 3 + sheet * 7;
    std::uniform_int_distribution<int> level(-2, 2 + sheet % 5);
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = 0.25 * level(random);
      y[i] = sheet % 2 == 0 ? 1.5 * level(random) : std::ldexp(x[i] + level(random), sheet);
      if (x[i] == 0.0 && random() % 2 == 0) x[i] = -0.0;
      if (y[i] == 0.0 && random() % 2 == 0) y[i] = -0.0;
    }
    std::vector<std::size_t> order(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return x[a] < x[b] || (x[a] == x[b] && y[a] < y[b]);
    });
    std::vector<double> xs, ys;
    for (const std::size_t i : order) {
      xs.push_back(x[i]);
      ys.push_back(y[i]);
    }
    const KendallTau given = kendallTau(x, y), ordered = kendallTauOfOrderedPoints(xs, ys);
    SCOPED_TRACE("sheet " + std::to_string(sheet));
    EXPECT_EQ(ordered.concordant, given.concordant);
    EXPECT_EQ(ordered.discordant, given.discordant);
    EXPECT_EQ(ordered.tiedX, given.tiedX);
    EXPECT_EQ(ordered.tiedY, given.tiedY);
    EXPECT_TRUE(same(ordered.tau, given.tau) && same(ordered.z, given.z) &&
                same(ordered.p, given.p));
    // And the order Passing-Bablok's workspace leaves.
    const PairwiseSlopes slopes = preparePairwiseSlopes(x, y);
    const KendallTau fromWorkspace = kendallTauOfOrderedPoints(slopes.x, slopes.y);
    EXPECT_EQ(fromWorkspace.discordant, given.discordant);
    EXPECT_TRUE(same(fromWorkspace.tau, given.tau) && same(fromWorkspace.p, given.p));
  }
}

// --- the bootstrap ---------------------------------------------------------------------------

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameBits(const BootstrapInterval& a, const BootstrapInterval& b, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(sameBits(a.percentileLow, b.percentileLow));
  EXPECT_TRUE(sameBits(a.percentileHigh, b.percentileHigh));
  EXPECT_TRUE(sameBits(a.bcaLow, b.bcaLow));
  EXPECT_TRUE(sameBits(a.bcaHigh, b.bcaHigh));
  EXPECT_TRUE(sameBits(a.acceleration, b.acceleration));
  EXPECT_EQ(a.valid, b.valid);
}

TEST(Bootstrap, TheSameBitsOnOneTwoAndFifteenThreads) {
  BootstrapOptions options;
  options.resamples = 300;
  options.seed = 7;
  options.decisionLevels = {20.0, 150.0};
  std::vector<AgreementBootstrap> runs;
  for (const int threads : {1, 2, 15}) {
    options.threads = threads;
    runs.push_back(bootstrapAgreement(kStudyX, kStudyY, options));
  }
  for (std::size_t r = 1; r < runs.size(); ++r) {
    for (const auto& [line, other] :
         {std::pair{&runs[0].deming, &runs[r].deming},
          std::pair{&runs[0].weightedDeming, &runs[r].weightedDeming},
          std::pair{&runs[0].passingBablok, &runs[r].passingBablok}}) {
      expectSameBits(line->slope, other->slope, "slope");
      expectSameBits(line->intercept, other->intercept, "intercept");
      for (std::size_t k = 0; k < line->bias.size(); ++k)
        expectSameBits(line->bias[k], other->bias[k], "bias");
    }
  }
  // Another seed gives other resamples.
  options.seed = 8;
  const AgreementBootstrap other = bootstrapAgreement(kStudyX, kStudyY, options);
  EXPECT_NE(other.deming.slope.percentileLow, runs[0].deming.slope.percentileLow);
  EXPECT_EQ(runs[0].deming.slope.valid, 300);
}

TEST(Bootstrap, IntervalsOfHandWorkedValues) {
  // Resampled 1..9 around an estimate of 5 with symmetric leave-one-out values: z0 = 0, a = 0,
  // so BCa is the percentile interval; at 80 % the quantiles 0.1 and 0.9 sit at ranks 1 and 9.
  const std::vector<double> resampled = {9, 1, 8, 2, 7, 3, 6, 4, 5}, jack = {4, 6, 5};
  const BootstrapInterval r = bootstrapInterval(5.0, resampled, jack, 0.8);
  EXPECT_DOUBLE_EQ(r.biasCorrection, 0.0);
  EXPECT_DOUBLE_EQ(r.acceleration, 0.0);
  EXPECT_DOUBLE_EQ(r.percentileLow, 1.0);
  EXPECT_DOUBLE_EQ(r.percentileHigh, 9.0);
  EXPECT_DOUBLE_EQ(r.bcaLow, 1.0);
  EXPECT_DOUBLE_EQ(r.bcaHigh, 9.0);
  // Leave-one-out values 1, 1, 4 about their mean 2: Σd² = 6, Σd³ = −6 (d = mean − θ₋ᵢ: 1, 1,
  // −2) → a = 6/(6·6^1.5)·... = (1 + 1 − 8)/(6·6^1.5) = −1/6^1.5.
  const BootstrapInterval skew = bootstrapInterval(2.0, resampled, std::vector<double>{1, 1, 4}, 0.8);
  EXPECT_NEAR(skew.acceleration, -1.0 / std::pow(6.0, 1.5), 1e-15);
  // Two of nine below 3 and one equal: share 2.5/9.
  const BootstrapInterval shifted = bootstrapInterval(3.0, resampled, jack, 0.8);
  EXPECT_NEAR(shifted.biasCorrection, -0.5894557978, 1e-9);  // Φ⁻¹(2.5/9) (mpmath)
  EXPECT_TRUE(std::isnan(bootstrapInterval(3.0, {}, jack, 0.8).percentileLow));
}

// A sheet whose true line is known: true values over two decades, errors of equal variance in
// both methods (the Deming assumption, λ = 1), y's true line 0.5 + 1.05·t.
void simulatedSheet(std::mt19937_64& random, int n, std::vector<double>& x, std::vector<double>& y) {
  std::uniform_real_distribution<double> level(5.0, 100.0);
  std::normal_distribution<double> error(0.0, 2.0);
  x.resize(static_cast<std::size_t>(n));
  y.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = level(random);
    x[i] = t + error(random);
    y[i] = 0.5 + 1.05 * t + error(random);
  }
}

TEST(Bootstrap, BcaSlopeIntervalsCoverTheTrueSlope) {
  constexpr int kSheets = 400;
  constexpr double kTrueSlope = 1.05;
  std::mt19937_64 random(98);
  int deming = 0, weighted = 0, pb = 0, demingPercentile = 0;
  BootstrapOptions options;
  options.resamples = 999;
  options.seed = 5;
  std::vector<double> x, y;
  for (int sheet = 0; sheet < kSheets; ++sheet) {
    simulatedSheet(random, 40, x, y);
    options.seed = 1000 + static_cast<uint64_t>(sheet);
    const AgreementBootstrap b = bootstrapAgreement(x, y, options);
    const auto covers = [](const BootstrapInterval& i) {
      return i.bcaLow <= kTrueSlope && kTrueSlope <= i.bcaHigh;
    };
    deming += covers(b.deming.slope);
    weighted += covers(b.weightedDeming.slope);
    pb += covers(b.passingBablok.slope);
    demingPercentile += b.deming.slope.percentileLow <= kTrueSlope &&
                        kTrueSlope <= b.deming.slope.percentileHigh;
  }
  const double share = static_cast<double>(deming) / kSheets;
  RecordProperty("deming_bca", std::to_string(deming));
  RecordProperty("weighted_bca", std::to_string(weighted));
  RecordProperty("passing_bablok_bca", std::to_string(pb));
  RecordProperty("deming_percentile", std::to_string(demingPercentile));
  std::printf("coverage of 95 %% slope intervals on %d sheets: Deming BCa %d, percentile %d, "
              "weighted Deming BCa %d, Passing-Bablok BCa %d\n",
              kSheets, deming, demingPercentile, weighted, pb);
  EXPECT_GE(share, 0.92);
  EXPECT_LE(share, 0.98);
  EXPECT_GE(static_cast<double>(pb) / kSheets, 0.92);
  EXPECT_LE(static_cast<double>(pb) / kSheets, 0.98);
}

// --- the whole study -----------------------------------------------------------------------

TEST(MethodStudy, ExcludingOutliersRerunsEveryAnalysisWithoutThem) {
  AgreementOptions options;
  options.decisionLevels = {20.0, 100.0};
  options.allowableBias = {{1.0, false}, {5.0, true}};
  options.outliers.method = OutlierMethod::GeneralizedEsd;
  options.outliers.scale = OutlierScale::Absolute;
  const AgreementResult all = analyseAgreement(kStudyX, kStudyY, options);
  EXPECT_EQ(all.outliers.outliers, (std::vector<int>{26, 41}));
  EXPECT_TRUE(all.excluded.empty());
  EXPECT_EQ(all.n, 60);
  options.excludeOutliers = true;
  const AgreementResult without = analyseAgreement(kStudyX, kStudyY, options);
  EXPECT_EQ(without.excluded, (std::vector<int>{26, 41}));
  EXPECT_EQ(without.n, 58);
  std::vector<double> x = kStudyX, y = kStudyY;
  for (const int i : {41, 26}) {
    x.erase(x.begin() + i);
    y.erase(y.begin() + i);
  }
  options.excludeOutliers = false;
  options.outliers.method = OutlierMethod::None;
  const AgreementResult direct = analyseAgreement(x, y, options);
  EXPECT_EQ(without.deming.slope.estimate, direct.deming.slope.estimate);
  EXPECT_EQ(without.passingBablok.slope.estimate, direct.passingBablok.slope.estimate);
  EXPECT_EQ(without.blandAltman.upperLimit.high, direct.blandAltman.upperLimit.high);
  EXPECT_EQ(without.kendall.tau, direct.kendall.tau);
  EXPECT_EQ(without.limits.exact.upper.high, direct.limits.exact.upper.high);
  EXPECT_EQ(without.acceptance[1].deming.high, direct.acceptance[1].deming.high);
}

TEST(MethodStudy, ConfidenceLevelMovesOnlyTheNewFigures) {
  AgreementOptions options;
  options.decisionLevels = {50.0};
  options.allowableBias = {{5.0, true}};
  AgreementResult at[3];
  const double levels[3] = {0.90, 0.95, 0.99};
  for (int k = 0; k < 3; ++k) {
    options.confidence = levels[k];
    at[k] = analyseAgreement(kStudyX, kStudyY, options);
  }
  // The fixed 95 % figures stay.
  EXPECT_EQ(at[0].deming.bias[0].bias.high, at[2].deming.bias[0].bias.high);
  EXPECT_EQ(at[0].blandAltman.upperLimit.high, at[2].blandAltman.upperLimit.high);
  // The acceptance interval at 95 % is the bias table's own; 90 % lies inside it, 99 % outside.
  EXPECT_DOUBLE_EQ(at[1].acceptance[0].deming.high, at[1].deming.bias[0].bias.high);
  EXPECT_LT(at[0].acceptance[0].deming.high, at[1].acceptance[0].deming.high);
  EXPECT_GT(at[2].acceptance[0].deming.high, at[1].acceptance[0].deming.high);
  const double t90 = 1.6715527625, t99 = 2.6632869535;  // t(0.95, 58), t(0.995, 58) (mpmath)
  const IntervalEstimate& j = at[1].deming.bias[0].bias;
  EXPECT_NEAR(at[0].acceptance[0].deming.high, j.estimate + t90 * j.standardError, 1e-8);
  EXPECT_NEAR(at[2].acceptance[0].deming.high, j.estimate + t99 * j.standardError, 1e-8);
  // Passing-Bablok has no interval at a level without the bootstrap, and so no verdict.
  EXPECT_TRUE(std::isnan(at[1].acceptance[0].passingBablok.low));
  EXPECT_EQ(at[1].acceptance[0].passingBablokVerdict, BiasVerdict::None);
  options.bootstrapResamples = 200;
  const AgreementResult booted = analyseAgreement(kStudyX, kStudyY, options);
  EXPECT_TRUE(std::isfinite(booted.acceptance[0].passingBablok.low));
  EXPECT_NE(booted.acceptance[0].passingBablokVerdict, BiasVerdict::None);
}

}  // namespace
