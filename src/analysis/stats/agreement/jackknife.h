// Jackknife confidence limits of an estimate from its leave-one-out values.
#pragma once

#include <span>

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
