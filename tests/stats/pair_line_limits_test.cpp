#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "stats/agreement/deming_jackknife.h"
#include "stats/kernels/pair_sums.h"
#include "stats/location_tests.h"
#include "stats/pair_statistics.h"
#include "stats_worksheet.h"

// The limits of the Deming line's slope and intercept and its 95 % band: the delete-one
// jackknife of the line, the figures the method-comparison analyses give, and 95 % limits
// that cover the true slope in about 95 % of simulated method comparisons whatever the
// ratio of the error variances. Then the faults of the pair statistics found on single
// sheets, one row each.

namespace {

#include "pair_statistics_reference_data.ipp"

// 64-bit linear congruential generator and Box-Muller normals: the same sheets on every
// system, without library distributions.
struct SheetRandom {
  uint64_t state;
  double uniform() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (static_cast<double>(state >> 11) + 0.5) * 0x1p-53;
  }
  double normal() {
    const double r = std::sqrt(-2.0 * std::log(uniform()));
    return r * std::cos(6.283185307179586 * uniform());
  }
};

PairResult lineOf(const std::vector<double>& x, const std::vector<double>& y, double lambda) {
  AnalysisSettings settings;
  settings.varianceRatio = lambda;
  PairResult result;
  const auto n = static_cast<int16_t>(x.size());
  EXPECT_TRUE(correlateAndRegress(sumPairs(x, y, n), x, y, settings, result));
  return result;
}

// A method comparison: true values uniform on [20, 80], y = 2 + 1.1·true + N(0, 3²) and
// x = true + N(0, 3²·lambda), so that VarX/VarY of the errors is lambda.
constexpr double kTrueSlope = 1.1;
constexpr double kTrueIntercept = 2.0;

struct Coverage {
  int sheets = 0, slope = 0, intercept = 0, band = 0;
};

Coverage simulate(int n, double lambda, int sheets, uint64_t seed) {
  SheetRandom random{seed};
  Coverage c;
  const double sdY = 3.0, sdX = 3.0 * std::sqrt(lambda);
  const double bandAt = 70.0;  // the band's coverage of the true line at x = 70
  for (int s = 0; s < sheets; ++s) {
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double truth = 20.0 + 60.0 * random.uniform();
      x[static_cast<std::size_t>(i)] = truth + sdX * random.normal();
      y[static_cast<std::size_t>(i)] = kTrueIntercept + kTrueSlope * truth + sdY * random.normal();
    }
    const PairResult r = lineOf(x, y, lambda);
    ++c.sheets;
    c.slope += r.slopeLow <= kTrueSlope && kTrueSlope <= r.slopeHigh;
    c.intercept += r.interceptLow <= kTrueIntercept && kTrueIntercept <= r.interceptHigh;
    const double line = r.intercept + r.slope * bandAt;
    const double truth = kTrueIntercept + kTrueSlope * bandAt;
    c.band += std::fabs(line - truth) <= confidenceHalfWidth(r, bandAt);
  }
  return c;
}

double share(int count, int sheets) { return 100.0 * count / sheets; }

// 400 fixed sheets of 40 pairs at each ratio: the 95 % slope limits cover the true slope in
// 92-98 % of them (a binomial 95 % covers within about +-2.2 points at 400). Least-squares
// limits about the Deming line cover it in about 45 % at lambda 1.
TEST(DemingLineLimits, NinetyFivePercentLimitsCoverTheTrueSlope) {
  for (const double lambda : {1.0, 0.25, 4.0}) {
    const Coverage c = simulate(40, lambda, 400, 20270103);
    const double slope = share(c.slope, c.sheets);
    EXPECT_GE(slope, 92.0) << "lambda " << lambda;
    EXPECT_LE(slope, 98.0) << "lambda " << lambda;
  }
}

// VELMORA_COVERAGE_TABLE=1 prints the coverage of the slope, the intercept and the band at
// x = 70 for n = 10, 40 and 200 on 2000 sheets each (the table of the change note).
TEST(DemingLineLimits, CoverageTable) {
  if (std::getenv("VELMORA_COVERAGE_TABLE") == nullptr) GTEST_SKIP() << "VELMORA_COVERAGE_TABLE";
  std::printf("%6s %6s %8s %10s %8s\n", "lambda", "n", "slope", "intercept", "band");
  for (const double lambda : {1.0, 0.25, 4.0}) {
    for (const int n : {10, 40, 200}) {
      const Coverage c = simulate(n, lambda, 2000, 7000 + n);
      std::printf("%6.2f %6d %7.1f%% %9.1f%% %7.1f%%\n", lambda, n, share(c.slope, c.sheets),
                  share(c.intercept, c.sheets), share(c.band, c.sheets));
      if (n >= 40) {
        EXPECT_NEAR(share(c.slope, c.sheets), 95.0, 2.0) << lambda << " " << n;
      }
    }
  }
}

// One set of limits per line: the pair's limits are the agreement analyses' jackknife limits,
// and the band at a level x is their interval of the bias b0 + (b1 - 1)·x there (the same
// jackknife of the line's height), on sheets with ties, integers, negative slopes and n from
// 4 to 300.
TEST(DemingLineLimits, AreTheAgreementAnalysesLimits) {
  SheetRandom random{42};
  for (int sheet = 0; sheet < 300; ++sheet) {
    const int n = 4 + static_cast<int>(random.uniform() * 297);
    const bool integers = sheet % 3 == 0;
    const double slope = sheet % 4 == 1 ? -0.8 : 1.3;
    const double lambda = std::ldexp(1.0, static_cast<int>(random.uniform() * 9) - 4);
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
      const double truth = 10.0 * random.uniform();
      double a = truth + random.normal(), b = 1.0 + slope * truth + random.normal();
      if (integers) a = std::round(a), b = std::round(b);
      x.push_back(a);
      y.push_back(b);
    }
    const std::vector<double> levels = {0.0, 2.5, 9.0};
    const DemingJackknife agreement = demingWithJackknife(x, y, lambda, levels);
    const PairResult r = lineOf(x, y, lambda);
    const std::string where = "sheet " + std::to_string(sheet) + ", n " + std::to_string(n);
    if (std::isnan(agreement.slope.low)) {
      EXPECT_TRUE(std::isnan(r.slopeLow)) << where;
      continue;
    }
    EXPECT_EQ(r.slopeLow, agreement.slope.low) << where;
    EXPECT_EQ(r.slopeHigh, agreement.slope.high) << where;
    EXPECT_EQ(r.interceptLow, agreement.intercept.low) << where;
    EXPECT_EQ(r.interceptHigh, agreement.intercept.high) << where;
    for (const LevelBias& bias : agreement.bias) {
      const double halfWidth = (bias.bias.high - bias.bias.low) / 2.0;
      EXPECT_NEAR(confidenceHalfWidth(r, bias.level), halfWidth, 1e-12 * (1.0 + halfWidth))
          << where << ", x " << bias.level;
    }
  }
}

// Values on a large offset or near the ends of the double range: the limits of the unit-size
// sheet, moved (make_references.py, kGeneralJackknife). The jackknife of the values as they are
// would lose their digits to the offset, or its squares to overflow and underflow.
TEST(DemingLineLimits, KeepTheirDigitsOnOffsetsAndScales) {
  const std::vector<double>& x = kGeneralX;
  const std::vector<double>& y = kGeneralY;
  struct Moved {
    const char* name;
    double shift, scale;  // both columns: shift + scale·v, exactly
  };
  for (const Moved& m : {Moved{"offset 2^40", 0x1p40, 1.0}, Moved{"scale 2^600", 0.0, 0x1p600},
                         Moved{"scale 2^-600", 0.0, 0x1p-600}}) {
    std::vector<double> mx, my;
    for (const double v : x) mx.push_back(m.shift + m.scale * v);
    for (const double v : y) my.push_back(m.shift + m.scale * v);
    const PairResult r = lineOf(mx, my, 2.5);
    EXPECT_NEAR(r.slopeLow, kGeneralJackknife_slopeLow, 1e-12) << m.name;
    EXPECT_NEAR(r.slopeHigh, kGeneralJackknife_slopeHigh, 1e-12) << m.name;
    // The line's height at a point is moved with the point, and so is its band.
    EXPECT_NEAR(confidenceHalfWidth(r, m.shift + m.scale * 4.0), m.scale * kGeneralJackknife_bandAt4,
                1e-12 * m.scale)
        << m.name;
    EXPECT_NEAR(confidenceHalfWidth(r, m.shift + m.scale * 9.0), m.scale * kGeneralJackknife_bandAt9,
                1e-12 * m.scale)
        << m.name;
    if (m.shift == 0.0) {
      EXPECT_NEAR(r.interceptLow, m.scale * kGeneralJackknife_interceptLow, 1e-12 * m.scale) << m.name;
      EXPECT_NEAR(r.interceptHigh, m.scale * kGeneralJackknife_interceptHigh, 1e-12 * m.scale) << m.name;
    }
  }
}

// ---- Faults of the pair statistics found on single sheets.

struct LineCase {
  const char* name;
  std::vector<double> x, y;
  double lambda;
  double slope, intercept;  // make_references.py
};

// The one-pass slope (sqrt(D) + L·Syy - Sxx) / (2·L·Sxy) keeps few digits where its numerator
// cancels: a ratio near the least-squares end, or x far wider than y.
const LineCase kLineCases[] = {
    {"lambda 1e-10, y in thousandths (printed 0.0011 and -0.0003)",
     {1, 2, 3, 4}, {0.001, 0.003, 0.002, 0.004}, 1e-10, kThousandths_slope,
     kThousandths_intercept},
    {"x 1e8 to 4e8 against y 1 to 4 (printed intercept 0.0000)",
     {1e8, 2e8, 3e8, 4e8}, {1, 3, 2, 4}, 1.0, kWideX_slope, kWideX_intercept},
    {"x 1 2 3 4 against y 2 1 4 3, lambda 1e-10 (was 0.60000005)",
     {1, 2, 3, 4}, {2, 1, 4, 3}, 1e-10, kLeastSquaresEnd_slope, kLeastSquaresEnd_intercept},
};

class DemingSlopeNumeratorTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DemingSlopeNumeratorTest, KeepsItsDigits) {
  const LineCase& c = GetParam();
  const PairResult r = lineOf(c.x, c.y, c.lambda);
  EXPECT_NEAR(r.slope, c.slope, 1e-12 * std::fabs(c.slope)) << c.name;
  EXPECT_NEAR(r.intercept, c.intercept, 1e-12 * (std::fabs(c.intercept) + 1e-3)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Sheets, DemingSlopeNumeratorTest, ::testing::ValuesIn(kLineCases));

struct WelchCase {
  const char* name;
  std::vector<double> x, y;
  double t, p;
};

// Columns whose cells are all equal have no spread however the rounding of their sums falls:
// different values are an infinite t with p 0, equal ones t 0 and p 1.
const WelchCase kWelchCases[] = {
    {"six cells of 0.1 against six of 0.2 (printed t -7205759403792794)",
     std::vector<double>(6, 0.1), std::vector<double>(6, 0.2),
     -std::numeric_limits<double>::infinity(), 0.0},
    {"five cells of 0.1 against five of 0.2", std::vector<double>(5, 0.1),
     std::vector<double>(5, 0.2), -std::numeric_limits<double>::infinity(), 0.0},
    {"six cells of 0.1 against five of 0.1", std::vector<double>(6, 0.1),
     std::vector<double>(5, 0.1), 0.0, 1.0},
    {"seven cells of 0.7 against seven of 0.3", std::vector<double>(7, 0.7),
     std::vector<double>(7, 0.3), std::numeric_limits<double>::infinity(), 0.0},
};

class WelchWithoutSpreadTest : public ::testing::TestWithParam<WelchCase> {};

TEST_P(WelchWithoutSpreadTest, TakesTheNoSpreadRule) {
  const WelchCase& c = GetParam();
  Worksheet sheet = makeStatsWorksheet(static_cast<int>(c.x.size()) + 3, 2);
  fillColumn(sheet, 0, c.x);
  fillColumn(sheet, 1, c.y);
  PairSample sample;
  const std::size_t n = std::min(c.x.size(), c.y.size());
  sample.pointX.assign(c.x.begin(), c.x.begin() + static_cast<std::ptrdiff_t>(n));
  sample.pointY.assign(c.y.begin(), c.y.begin() + static_cast<std::ptrdiff_t>(n));
  sample.pointCount = static_cast<int16_t>(n);
  AnalysisSettings settings;
  PairResult result;
  // Through Calc All's shared column summaries and through the columns on their own.
  for (const bool shared : {true, false}) {
    ColumnSummaries summaries;
    StatisticsWorkspace workspace;
    if (shared) {
      computePairStatistics(sheet, sample, settings, result, 0, 1, summaries, workspace);
    } else {
      std::vector<double> workX(2 * sheet.values[0].size()), workY(workX.size());
      unpairedTTest(sheet.values[0], sheet.values[1], sheet.rowCount, workX, workY, result);
    }
    EXPECT_EQ(result.unpairedT, c.t) << c.name << (shared ? ", shared" : ", alone");
    EXPECT_EQ(result.unpairedP, c.p) << c.name << (shared ? ", shared" : ", alone");
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, WelchWithoutSpreadTest, ::testing::ValuesIn(kWelchCases));

}  // namespace
