// The Passing-Bablok line of a method comparison: the shifted median of the pairwise slopes
// with its rank-based confidence limits, and the median intercept.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/agreement/interval_estimate.h"
#include "stats/agreement/pairwise_slopes.h"

struct PassingBablok {
  int64_t angleCount = 0;  // N: pairs of different x, and pairs of equal x and different y
  int64_t offset = 0;      // K, in doubled ranks
  int64_t rankSpread = 0;  // C, in doubled ranks
  bool tauPositive = false;  // Kendall's tau of the points is positive
  // The line exists: not every x is equal and the slope is not that of a vertical pair.
  bool defined = false;
  // No standard errors: the limits are rank-based. A slope or limit on a vertical pair is
  // ±infinity (unbounded); an intercept built on one is NaN (it does not exist).
  IntervalEstimate slope, intercept;
};

// The Passing-Bablok line of the points (Passing & Bablok 1983, in the form of the common
// validation packages). Every pair i < j of different x gives the angle atan of its slope; a
// pair of equal x and different y gives +π/2, or −π/2 when Kendall's tau is not positive;
// equal points give nothing. With the N angles sorted, the offset K = #{≤ −π/4} + #{< −π/4}
// (tau > 0) or −(#{≥ π/4} + #{> π/4}), C = round(z(0.975)·√(n(n−1)(2n+5)/18)), and pick(m) of
// a doubled 1-based rank m the slope at rank (m+1)/2 (m odd; ±infinity for a vertical pair) or
// the tangent of the mean of the angles at m/2 and m/2 + 1 (m even; the slope itself where they
// are equal): slope pick(N + K), limits pick(N − C + K) and
// pick(N + C + K); intercept median(y − b·x), limits median(y − b_high·x) and
// median(y − b_low·x). A rank outside 1..N leaves its value NaN; with every x equal, or with
// slopes beyond the double range, the line is not defined and every value is NaN. The order statistics are
// selected by counting (pairwise_slopes.h), so memory stays O(n) and the values are those a
// sort of all angles gives.
PassingBablok passingBablok(std::span<const double> x, std::span<const double> y);
// The same with the buffers of workspace (kept for the next call; the result never depends on
// what it held). The call above uses one workspace per thread.
PassingBablok passingBablok(std::span<const double> x, std::span<const double> y,
                            PairwiseSlopes& workspace);

// median(y − slope·x) over the points; NaN for no points or a slope that is not finite.
double medianIntercept(std::span<const double> x, std::span<const double> y, double slope);
// The same with the values held in work.
double medianIntercept(std::span<const double> x, std::span<const double> y, double slope,
                       std::vector<double>& work);
