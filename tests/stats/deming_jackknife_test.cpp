#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "agreement_reference.h"
#include "stats/agreement/deming_jackknife.h"
#include "stats/agreement/jackknife.h"

namespace {

const char* const kMpmath = "mpmath: every leave-one-out line from its own sums";

void addLine(std::vector<Figure>& figures, const char* name, const DemingJackknife& r,
             const Expected& slope, const Expected& intercept, const Expected& bias5,
             const Expected& bias20, const Expected& bias100) {
  const std::string n = name;
  addInterval(figures, n + " slope", r.slope, slope, 1e-9, kMpmath);
  addInterval(figures, n + " intercept", r.intercept, intercept, 1e-9, kMpmath);
  ASSERT_EQ(r.bias.size(), 3u);
  addInterval(figures, n + " bias at 5", r.bias[0].bias, bias5, 1e-9, kMpmath);
  addInterval(figures, n + " bias at 20", r.bias[1].bias, bias20, 1e-9, kMpmath);
  addInterval(figures, n + " bias at 100", r.bias[2].bias, bias100, 1e-9, kMpmath);
}

TEST(DemingJackknife, LinesAndLimitsMatchTheDefinition) {
  std::vector<Figure> figures;
  addLine(figures, "PEFR", demingWithJackknife(kWright, kMini, 1.0, kLabLevels),
          kDemingPefr_slope, kDemingPefr_intercept, kDemingPefr_bias5, kDemingPefr_bias20,
          kDemingPefr_bias100);
  addLine(figures, "lab", demingWithJackknife(kLabX, kLabY, 1.0, kLabLevels), kDemingLab_slope,
          kDemingLab_intercept, kDemingLab_bias5, kDemingLab_bias20, kDemingLab_bias100);
  addLine(figures, "lab, ratio 2.5", demingWithJackknife(kLabX, kLabY, 2.5, kLabLevels),
          kDemingLabRatio_slope, kDemingLabRatio_intercept, kDemingLabRatio_bias5,
          kDemingLabRatio_bias20, kDemingLabRatio_bias100);
  figures.push_back({"PEFR slope SE", demingWithJackknife(kWright, kMini, 1.0, {}).slope.standardError,
                     kDemingPefr_slopeSe, 1e-9, kMpmath});
  expectFigures(figures);
}

TEST(DemingJackknife, SlopeHasTheConjugateFormWhereTheNumeratorCancels) {
  // Sums with λq − u < 0 and a small p: the two algebraic forms agree, and p = 0 gives the
  // horizontal line instead of 0/0.
  const double u = 10.0, q = 1.0, p = 1e-9;
  const double textbook = (q - u + std::sqrt((u - q) * (u - q) + 4.0 * p * p)) / (2.0 * p);
  EXPECT_EQ(textbook, 0.0);  // the textbook form cancels every digit here
  EXPECT_NEAR(demingSlope(u, q, p, 1.0), 2.0 * p / 18.0, 1e-24);  // 2p/(√(a² + 4p²) − a), a = −9
  EXPECT_EQ(demingSlope(u, q, 0.0, 1.0), 0.0);
  // Without covariance and with y spread at least as wide, there is no line.
  EXPECT_TRUE(std::isnan(demingSlope(1.0, 10.0, 0.0, 1.0)));
  // λ -> 0 approaches least squares of y on x (p/u), λ -> ∞ the line q/p.
  EXPECT_NEAR(demingSlope(5.0, 5.0, 3.0, 1e-10), 0.6, 1e-9);
  EXPECT_NEAR(demingSlope(5.0, 5.0, 3.0, 1e10), 5.0 / 3.0, 1e-9);
}

TEST(DemingJackknife, DowndatedLinesEqualLinesRefitted) {
  // A point that carries nearly all of the spread: its leave-one-out line is refitted, and
  // every jackknife figure matches a direct computation.
  std::vector<double> x = {1.0, 1.1, 0.9, 1.05, 0.95, 1000.0};
  std::vector<double> y = {1.2, 0.8, 1.1, 0.9, 1.0, 1010.0};
  const DemingJackknife r = demingWithJackknife(x, y, 1.0, {});
  std::vector<LineFit> lines;
  for (std::size_t i = 0; i < x.size(); ++i) {
    std::vector<double> xi = x, yi = y;
    xi.erase(xi.begin() + static_cast<std::ptrdiff_t>(i));
    yi.erase(yi.begin() + static_cast<std::ptrdiff_t>(i));
    lines.push_back(demingLine(xi, yi, 1.0));
  }
  const DemingJackknife direct = jackknifeLineLimits(demingLine(x, y, 1.0), lines, {});
  EXPECT_NEAR(r.slope.standardError, direct.slope.standardError,
              1e-9 * direct.slope.standardError);
  EXPECT_NEAR(r.intercept.low, direct.intercept.low, 1e-9 * std::fabs(direct.intercept.low));
}

// Sheets where rounding, an offset or an undefined leave-one-out line moved the figures.
struct DemingCase {
  const char* name;
  const std::vector<double>* x;
  const std::vector<double>* y;
  std::vector<double> levels;
  Expected slope, intercept;
  std::vector<Expected> bias;
  LimitsReason missing;
};

const DemingCase kDemingCases[] = {
    // A leave-one-out covariance exactly 0, about 1e-17 in doubles: limits of +-1e16 before;
    // that line has no direction, so the limits do not exist.
    {"leave-one-out covariance 0", &kZeroCovX, &kZeroCovY, {}, kDemingZeroCov_slope,
     kDemingZeroCov_intercept, {}, LimitsReason::LeaveOneOutNotDefined},
    // x = 1e9 + U(0, 1), y = x + N(0, 0.01): the intercept's and the bias's leave-one-out
    // differences lost digits to the offset (bias off by 5e-5 before).
    {"offset 1e9", &kOffsetX, &kOffsetY, {kOffsetLevel}, kDemingOffset_slope,
     kDemingOffset_intercept, {kDemingOffset_bias}, LimitsReason::None},
};

TEST(DemingJackknife, RoundingOffsetsAndUndefinedLinesOfOnePoint) {
  for (const DemingCase& c : kDemingCases) {
    SCOPED_TRACE(c.name);
    const DemingJackknife r = demingWithJackknife(*c.x, *c.y, 1.0, c.levels);
    EXPECT_EQ(r.missing, c.missing);
    std::vector<Figure> figures;
    addInterval(figures, "slope", r.slope, c.slope, 1e-9, kMpmath);
    // The intercept at an offset of 1e9 is known to about 1e-16 of 1e9.
    figures.push_back({"intercept", r.intercept.estimate, c.intercept.estimate,
                       1e-6 / std::max(1.0, std::fabs(c.intercept.estimate)), kMpmath});
    figures.push_back({"intercept low", r.intercept.low, c.intercept.low,
                       1e-6 / std::max(1.0, std::fabs(c.intercept.low)), kMpmath});
    figures.push_back({"intercept high", r.intercept.high, c.intercept.high,
                       1e-6 / std::max(1.0, std::fabs(c.intercept.high)), kMpmath});
    ASSERT_EQ(r.bias.size(), c.bias.size());
    for (std::size_t k = 0; k < c.bias.size(); ++k)
      addInterval(figures, "bias", r.bias[k].bias, c.bias[k], 1e-9, kMpmath);
    expectFigures(figures);
  }
  // The standard errors at the offset, relative (3e-7 off before).
  const DemingJackknife offset = demingWithJackknife(kOffsetX, kOffsetY, 1.0, std::vector<double>{kOffsetLevel});
  expectFigures({{"slope SE", offset.slope.standardError / kDemingOffset_slopeSe, 1.0, 1e-9, kMpmath},
                 {"intercept SE", offset.intercept.standardError / kDemingOffset_interceptSe, 1.0,
                  1e-9, kMpmath},
                 {"bias SE", offset.bias[0].bias.standardError / kDemingOffset_biasSe, 1.0, 1e-9,
                  kMpmath}});
}

TEST(Jackknife, OfTheMeanIsTheStandardErrorOfTheMean) {
  // The pseudo-values of the mean are the observations themselves.
  const std::vector<double> values = {3.0, 7.5, 1.25, 9.0, 4.5};
  double mean = 0.0;
  for (const double v : values) mean += v / 5.0;
  std::vector<double> without;
  for (const double v : values) without.push_back((5.0 * mean - v) / 4.0);
  double squares = 0.0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  const IntervalEstimate r = jackknifeInterval(mean, without, 2.0);
  EXPECT_NEAR(r.standardError, std::sqrt(squares / 4.0 / 5.0), 1e-14);
  EXPECT_NEAR(r.high - r.low, 4.0 * r.standardError, 1e-14);
}

TEST(Jackknife, NoLimitsWithoutEnoughFiniteValues) {
  EXPECT_TRUE(std::isnan(jackknifeInterval(1.0, std::vector<double>{2.0}, 2.0).low));
  EXPECT_TRUE(std::isnan(jackknifeInterval(1.0, std::vector<double>{2.0, NAN, 1.0}, 2.0).low));
  const DemingJackknife r = demingWithJackknife(std::vector<double>{1, 2},
                                                std::vector<double>{1, 3}, 1.0, {});
  EXPECT_DOUBLE_EQ(r.slope.estimate, 2.0);
  EXPECT_TRUE(std::isnan(r.slope.low));
}

}  // namespace
