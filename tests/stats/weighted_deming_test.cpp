#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "agreement_reference.h"
#include "stats/agreement/weighted_deming.h"
#include "stats/agreement/weighted_moment_series.h"

namespace {

const char* const kMpmath = "mpmath: Linnet's iteration, each leave-one-out from the full line";

TEST(WeightedDeming, LineAndLimitsMatchTheDefinition) {
  const WeightedDeming r = weightedDeming(kLabX, kLabY, 1.0, kLabLevels);
  EXPECT_TRUE(r.fit.defined);
  EXPECT_EQ(r.fit.rounds, kWeightedLab_rounds);
  EXPECT_EQ(r.fit.converged, kWeightedLab_converged);
  EXPECT_EQ(r.leaveOneOutNotConverged, 0);
  std::vector<Figure> figures;
  addInterval(figures, "slope", r.limits.slope, kWeightedLab_slope, 1e-9, kMpmath);
  addInterval(figures, "intercept", r.limits.intercept, kWeightedLab_intercept, 1e-9, kMpmath);
  ASSERT_EQ(r.limits.bias.size(), 3u);
  addInterval(figures, "bias at 5", r.limits.bias[0].bias, kWeightedLab_bias5, 1e-9, kMpmath);
  addInterval(figures, "bias at 20", r.limits.bias[1].bias, kWeightedLab_bias20, 1e-9, kMpmath);
  addInterval(figures, "bias at 100", r.limits.bias[2].bias, kWeightedLab_bias100, 1e-9, kMpmath);
  expectFigures(figures);
}

// Lab-like pairs over two decades, CV 4 % on both methods.
void proportionalErrors(int n, unsigned seed, std::vector<double>& x, std::vector<double>& y) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> level(0.0, std::log(200.0));
  std::normal_distribution<double> error(0.0, 0.04);
  x.resize(static_cast<std::size_t>(n));
  y.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * std::exp(level(g));
    x[i] = t * (1.0 + error(g));
    y[i] = (0.3 + 1.03 * t) * (1.0 + error(g));
  }
}

TEST(WeightedDeming, ExpandedLeaveOneOutSumsEqualDirectSums) {
  for (const auto& [n, seed, lambda] :
       {std::tuple{64, 1u, 1.0}, std::tuple{300, 2u, 1.0}, std::tuple{800, 3u, 0.4}}) {
    SCOPED_TRACE(testing::Message() << "n " << n << " seed " << seed);
    std::vector<double> x, y;
    proportionalErrors(n, seed, x, y);
    const WeightedDeming fast = weightedDeming(x, y, lambda, kLabLevels);
    const WeightedDeming direct = weightedDeming(x, y, lambda, kLabLevels, LeaveOneOutSums::Direct);
    EXPECT_EQ(fast.leaveOneOutNotConverged, direct.leaveOneOutNotConverged);
    for (const auto& [a, b] : {std::pair{fast.limits.slope, direct.limits.slope},
                               std::pair{fast.limits.intercept, direct.limits.intercept},
                               std::pair{fast.limits.bias[2].bias, direct.limits.bias[2].bias}}) {
      EXPECT_EQ(a.estimate, b.estimate);
      EXPECT_NEAR(a.standardError, b.standardError, 1e-9 * b.standardError);
    }
  }
}

// Sheets where the limits went missing or the iteration did not settle.
struct WeightedCase {
  const char* name;
  std::vector<double> x, y;
  Expected slope, intercept;
};

std::vector<double> plus(const std::vector<double>& v, double offset) {
  std::vector<double> out;
  for (const double e : v) out.push_back(e + offset);
  return out;
}

const WeightedCase kWeightedCases[] = {
    // Slope near -1: the series gave up where 1 + lambda*b1 changes sign between leave-one-out
    // lines, and the limits were null although every line is defined.
    {"slope near -1/lambda", kNearMinusOneX, kNearMinusOneY, kWeightedNearMinusOne_slope,
     kWeightedNearMinusOne_intercept},
    // An offset of 1e9: the absolute stop rule never settled (converged false after 30 rounds).
    {"offset 1e9", kOffsetX, kOffsetY, kWeightedOffset_slope, kWeightedOffset_intercept},
};

TEST(WeightedDeming, LimitsWhereEveryLeaveOneOutLineIsDefined) {
  for (const WeightedCase& c : kWeightedCases) {
    SCOPED_TRACE(c.name);
    const WeightedDeming r = weightedDeming(c.x, c.y, 1.0, {});
    EXPECT_TRUE(r.fit.defined);
    EXPECT_TRUE(r.fit.converged);
    EXPECT_EQ(r.leaveOneOutNotDefined, 0);
    EXPECT_EQ(r.leaveOneOutNotConverged, 0);
    EXPECT_EQ(r.limits.missing, LimitsReason::None);
    std::vector<Figure> figures;
    addInterval(figures, "slope", r.limits.slope, c.slope, 1e-8, kMpmath);
    const double interceptScale = std::max(1.0, std::fabs(c.intercept.estimate));
    figures.push_back({"intercept", r.limits.intercept.estimate, c.intercept.estimate,
                       1e-6 / interceptScale, kMpmath});
    figures.push_back({"intercept low", r.limits.intercept.low, c.intercept.low,
                       1e-6 / interceptScale, kMpmath});
    expectFigures(figures);
  }
  EXPECT_EQ(weightedDeming(kOffsetX, kOffsetY, 1.0, {}).fit.converged, kWeightedOffset_converged);
}

TEST(WeightedDeming, RoundsDoNotDependOnTheScale) {
  // The lab sheet times 1e11 needed 8 rounds against 4 under an absolute rule.
  for (const double factor : {1e-11, 1e-3, 1.0, 1e3, 1e11}) {
    SCOPED_TRACE(factor);
    std::vector<double> x = kLabX, y = kLabY;
    for (double& v : x) v *= factor;
    for (double& v : y) v *= factor;
    const WeightedDeming r = weightedDeming(x, y, 1.0, {});
    EXPECT_EQ(r.fit.rounds, kWeightedLab_rounds);
    EXPECT_TRUE(r.fit.converged);
    EXPECT_NEAR(r.limits.slope.estimate, kWeightedLab_slope.estimate,
                1e-9 * kWeightedLab_slope.estimate);
  }
  const WeightedDeming shifted = weightedDeming(plus(kLabX, 1e9), plus(kLabY, 1e9), 1.0, {});
  EXPECT_TRUE(shifted.fit.converged);
}

TEST(WeightedDeming, NotDefinedWithoutPositiveTrueValues) {
  const std::vector<double> x = {-5, -3, 1, 2, 4}, y = {-5.5, -2.5, 1.2, 1.9, 4.4};
  const WeightedDeming r = weightedDeming(x, y, 1.0, {});
  EXPECT_FALSE(r.fit.defined);
  EXPECT_TRUE(std::isnan(r.limits.slope.estimate));
}

TEST(WeightedDeming, StopsAfterThirtyRoundsAndSaysSo) {
  const std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {1.1, 1.9, 3.2, 3.9, 5.1, 6.0};
  const WeightedDemingIteration one = iterateWeightedDeming(x, y, 1.0, {1.0, 0.0}, x.size());
  EXPECT_TRUE(one.converged);
  EXPECT_LT(one.rounds, 30);
  // Points on the line y = 2x from a start far away: the first refit lands on the line.
  const std::vector<double> onLine = {2, 4, 6, 8, 10, 12};
  const WeightedDemingIteration exact =
      iterateWeightedDeming(x, onLine, 1.0, {5.0, 0.5}, x.size());
  EXPECT_TRUE(exact.converged);
  EXPECT_NEAR(exact.line.slope, 2.0, 1e-12);
}

TEST(WeightedMomentSeries, MatchesDirectSumsWhereItAccepts) {
  std::vector<double> x, y;
  proportionalErrors(200, 7u, x, y);
  const WeightParameters at{0.02, 1.01};
  const MomentSeries series = buildMomentSeries(x, y, at, 40.0, 41.0, 6);
  for (const double step : {1e-6, 1e-4, 1e-3}) {
    const WeightParameters to{at.theta0 + step, at.theta1 - step};
    WeightedSums s;
    if (!evaluateMomentSeries(series, to, s)) continue;
    const WeightedSums d = directSums(x, y, to, 40.0, 41.0);
    EXPECT_NEAR(s.w, d.w, 1e-14 * d.w) << step;
    EXPECT_NEAR(s.xx, d.xx, 1e-14 * d.xx) << step;
    EXPECT_NEAR(s.xy, d.xy, 1e-13 * std::fabs(d.xy) + 1e-14 * d.xx) << step;
  }
  // Far away the series refuses rather than answer roughly.
  WeightedSums s;
  EXPECT_FALSE(evaluateMomentSeries(series, {at.theta0 + 5.0, at.theta1}, s));
}

// Evaluated side by side in vector lanes, each parameter gets the very sums (and the same
// refusal) of its single evaluation, for any number of lanes and orders that differ by lane.
TEST(WeightedMomentSeries, LanesGiveTheBitsOfSingleEvaluations) {
  std::vector<double> x, y;
  proportionalErrors(300, 9u, x, y);
  const WeightParameters at{0.03, 0.98};
  const MomentSeries series = buildMomentSeries(x, y, at, 41.0, 40.0, 12);
  std::mt19937_64 g(3);
  std::uniform_real_distribution<double> exponent(-9.0, 0.5);
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int accepted = 0, refused = 0;
  for (std::size_t lanes = 1; lanes <= kSeriesLanes; ++lanes) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<WeightParameters> to(lanes);
      for (WeightParameters& p : to)
        p = {at.theta0 + std::pow(10.0, exponent(g)) * (g() % 2 ? 1 : -1),
             at.theta1 + std::pow(10.0, exponent(g)) * (g() % 2 ? 1 : -1)};
      std::vector<WeightedSums> sums(lanes, WeightedSums{-1, -1, -1, -1, -1, -1});
      bool evaluated[kSeriesLanes] = {};
      evaluateMomentSeries(series, to, sums, std::span<bool>(evaluated, lanes));
      for (std::size_t l = 0; l < lanes; ++l) {
        WeightedSums single{-1, -1, -1, -1, -1, -1};
        const bool ok = evaluateMomentSeries(series, to[l], single);
        ASSERT_EQ(evaluated[l], ok) << lanes << " lanes, lane " << l;
        (ok ? accepted : refused) += 1;
        EXPECT_TRUE(same(sums[l].w, single.w) && same(sums[l].x, single.x) &&
                    same(sums[l].y, single.y) && same(sums[l].xx, single.xx) &&
                    same(sums[l].yy, single.yy) && same(sums[l].xy, single.xy))
            << lanes << " lanes, lane " << l;
      }
    }
  }
  // Both kinds of lane, and so orders that differ by lane, were met.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 20);
}

// The single evaluation is the series as defined: degree by degree, (k+1)(−1)ᵏ·C(k, r)·c1ʳ·
// c2ᵏ⁻ʳ times the moments, the binomials built along each row.
TEST(WeightedMomentSeries, EvaluationIsTheSeriesTermByTerm) {
  std::vector<double> x, y;
  proportionalErrors(120, 5u, x, y);
  const WeightParameters at{0.01, 1.02};
  const MomentSeries series = buildMomentSeries(x, y, at, 39.0, 40.5, 12);
  const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  int evaluations = 0;
  for (const double step : {1e-9, -3e-7, 2e-5, -1e-4, 6e-4, 2e-3}) {
    const WeightParameters to{at.theta0 + step, at.theta1 - 0.7 * step};
    WeightedSums s;
    if (!evaluateMomentSeries(series, to, s)) continue;
    ++evaluations;
    const int order = seriesOrderFor(seriesChange(series, to));
    const double c1 = (to.theta1 - at.theta1) * series.scaleEta;
    const double c2 = (to.theta0 - at.theta0) * series.scaleZeta;
    double expected[6] = {};
    const double* m = series.moments.data();
    for (int k = 0; k <= order; ++k) {
      const double sign = (k % 2 == 0 ? 1.0 : -1.0) * (k + 1);
      double binomial = 1.0;
      for (int r = 0; r <= k; ++r, m += 6) {
        double c1r = 1.0, c2s = 1.0;
        for (int i = 0; i < r; ++i) c1r *= c1;
        for (int i = 0; i < k - r; ++i) c2s *= c2;
        for (int j = 0; j < 6; ++j) expected[j] += sign * binomial * c1r * c2s * m[j];
        binomial = binomial * (k - r) / (r + 1);
      }
    }
    EXPECT_TRUE(same(s.w, expected[0]) && same(s.x, expected[1]) && same(s.y, expected[2]) &&
                same(s.xx, expected[3]) && same(s.yy, expected[4]) && same(s.xy, expected[5]))
        << step;
  }
  EXPECT_GE(evaluations, 4);
}

}  // namespace
