// Jackknife confidence limits of an estimate from its leave-one-out values.
#pragma once

#include <span>
#include <utility>

#include "stats/agreement/interval_estimate.h"

// From the estimate θ on all n points and the n estimates θ₋ᵢ without point i: pseudo-values
// δᵢ = nθ − (n−1)θ₋ᵢ, SE = sd(δ)/√n (sd with divisor n − 1), limits θ ± tQuantile·SE. Limits and
// SE are NaN when n < 2 or any value is not finite.
IntervalEstimate jackknifeInterval(double estimate, std::span<const double> leaveOneOut,
                                   double tQuantile);

// The same from the differences θ₋ᵢ − θ, when they are known more exactly than the
// leave-one-out values themselves.
IntervalEstimate jackknifeIntervalOfDeviations(double estimate, std::span<const double> deviations,
                                               double tQuantile);

// The intervals of two estimates from their deviations (the same length), the same figures as
// two calls of jackknifeIntervalOfDeviations, with the two estimates' sums taken side by side.
std::pair<IntervalEstimate, IntervalEstimate> jackknifeIntervalsOfDeviations(
    double estimateA, std::span<const double> deviationsA, double estimateB,
    std::span<const double> deviationsB, double tQuantile);

// The running sum of deviations in their order, and whether every one of them is finite.
struct DeviationSum {
  double sum = 0.0;
  bool finite = true;
};

// jackknifeIntervalsOfDeviations from the sums of the deviations, taken where they were made.
std::pair<IntervalEstimate, IntervalEstimate> jackknifeIntervalsFromSums(
    double estimateA, std::span<const double> deviationsA, DeviationSum sumOfA,
    double estimateB, std::span<const double> deviationsB, DeviationSum sumOfB,
    double tQuantile);
