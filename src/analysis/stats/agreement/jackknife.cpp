// DESCRIPTION
//   The delete-one jackknife standard error: the spread of Tukey's pseudo-values
//   δᵢ = nθ − (n−1)θ₋ᵢ. Since δᵢ − mean(δ) = (n−1)·(mean(θ₋) − θ₋ᵢ), the spread is taken from
//   the leave-one-out values themselves, as differences from θ: forming nθ first would cancel
//   about log10(n) digits of every pseudo-value.
// REFERENCE
//   Efron B (1982), The Jackknife, the Bootstrap and Other Resampling Plans, SIAM, ch. 2;
//   Linnet K (1990), Stat Med 9:1463 (its use for the Deming line).
#include "stats/agreement/jackknife.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

IntervalEstimate jackknifeInterval(double estimate, std::span<const double> leaveOneOut,
                                   double tQuantile) {
  std::vector<double> deviations(leaveOneOut.size());
  for (std::size_t i = 0; i < leaveOneOut.size(); ++i) deviations[i] = leaveOneOut[i] - estimate;
  return jackknifeIntervalOfDeviations(estimate, deviations, tQuantile);
}

namespace {

// The limits from the mean of the deviations and the sum of their squares about it.
IntervalEstimate intervalFromSquares(double estimate, std::span<const double> deviations,
                                     double mean, double squares, double tQuantile) {
  IntervalEstimate out;
  out.estimate = estimate;
  const double n = static_cast<double>(deviations.size());
  // Where the squares overflow or fall towards the subnormals they are taken again at a
  // power-of-two scale of the largest deviation (exact, so the result is that of the scale).
  int exponent = 0;
  if (!std::isfinite(squares) || squares < 1e-280) {
    double largest = 0.0;
    for (const double v : deviations) largest = std::max(largest, std::fabs(v - mean));
    exponent = largest > 0.0 ? std::ilogb(largest) : 0;
    squares = 0.0;
    for (const double v : deviations) {
      const double deviation = std::ldexp(v - mean, -exponent);
      squares += deviation * deviation;
    }
  }
  // sd(δ) = (n − 1)·sd(θ₋), both with divisor n − 1.
  const double pseudoValueSd =
      std::ldexp((n - 1.0) * std::sqrt(squares / (n - 1.0)), exponent);
  out.standardError = pseudoValueSd / std::sqrt(n);
  out.low = estimate - tQuantile * out.standardError;
  out.high = estimate + tQuantile * out.standardError;
  return out;
}

}  // namespace

IntervalEstimate jackknifeIntervalOfDeviations(double estimate, std::span<const double> deviations,
                                               double tQuantile) {
  IntervalEstimate out;
  out.estimate = estimate;
  const std::size_t count = deviations.size();
  if (count < 2 || !std::isfinite(estimate)) return out;
  const double n = static_cast<double>(count);
  double sum = 0.0;
  for (const double v : deviations) {
    if (!std::isfinite(v)) return out;
    sum += v;
  }
  const double mean = sum / n;
  double squares = 0.0;
  for (const double v : deviations) squares += (v - mean) * (v - mean);
  return intervalFromSquares(estimate, deviations, mean, squares, tQuantile);
}

std::pair<IntervalEstimate, IntervalEstimate> jackknifeIntervalsOfDeviations(
    double estimateA, std::span<const double> deviationsA, double estimateB,
    std::span<const double> deviationsB, double tQuantile) {
  if (deviationsA.size() != deviationsB.size())
    return {jackknifeIntervalOfDeviations(estimateA, deviationsA, tQuantile),
            jackknifeIntervalOfDeviations(estimateB, deviationsB, tQuantile)};
  const std::size_t count = deviationsA.size();
  IntervalEstimate a, b;
  a.estimate = estimateA;
  b.estimate = estimateB;
  if (count < 2) return {a, b};
  // Both sums in one pass, each in its own order; a sum that meets a value that is not finite
  // is not used (as the one-at-a-time form stops there).
  double sumA = 0.0, sumB = 0.0;
  bool finiteA = std::isfinite(estimateA), finiteB = std::isfinite(estimateB);
  for (std::size_t i = 0; i < count; ++i) {
    const double va = deviationsA[i], vb = deviationsB[i];
    finiteA = finiteA && std::isfinite(va);
    finiteB = finiteB && std::isfinite(vb);
    sumA += va;
    sumB += vb;
  }
  return jackknifeIntervalsFromSums(estimateA, deviationsA, {sumA, finiteA}, estimateB,
                                    deviationsB, {sumB, finiteB}, tQuantile);
}

std::pair<IntervalEstimate, IntervalEstimate> jackknifeIntervalsFromSums(
    double estimateA, std::span<const double> deviationsA, DeviationSum sumOfA,
    double estimateB, std::span<const double> deviationsB, DeviationSum sumOfB,
    double tQuantile) {
  const std::size_t count = deviationsA.size();
  IntervalEstimate a, b;
  a.estimate = estimateA;
  b.estimate = estimateB;
  if (count < 2 || deviationsB.size() != count) return {a, b};
  const double n = static_cast<double>(count);
  const double meanA = sumOfA.sum / n, meanB = sumOfB.sum / n;
  double squaresA = 0.0, squaresB = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    squaresA += (deviationsA[i] - meanA) * (deviationsA[i] - meanA);
    squaresB += (deviationsB[i] - meanB) * (deviationsB[i] - meanB);
  }
  if (sumOfA.finite && std::isfinite(estimateA))
    a = intervalFromSquares(estimateA, deviationsA, meanA, squaresA, tQuantile);
  if (sumOfB.finite && std::isfinite(estimateB))
    b = intervalFromSquares(estimateB, deviationsB, meanB, squaresB, tQuantile);
  return {a, b};
}
