// Kendall's rank correlation of the pairs with its test of no association: the check of the
// Passing-Bablok line's assumption of a positive relation.
#pragma once

#include <cstdint>
#include <span>

#include "stats/agreement/interval_estimate.h"

struct KendallTau {
  int n = 0;
  int64_t concordant = 0, discordant = 0;  // pairs ordered alike / against, ties in neither
  int64_t tiedX = 0, tiedY = 0;            // pairs tied in x (in y), both counted where both
  double tau = IntervalEstimate::kNaN;     // τb; NaN when x or y has no two different values
  double z = IntervalEstimate::kNaN;       // S/√Var(S) with the variance corrected for ties
  double p = IntervalEstimate::kNaN;       // two-tailed, from the normal approximation
};

// τb = (C − D)/√((n0 − n1)(n0 − n2)), n0 = n(n − 1)/2, n1, n2 the pairs tied in x, y; the test of
// S = C − D against Var(S) = [n(n−1)(2n+5) − Σt(t−1)(2t+5) − Σu(u−1)(2u+5)]/18
//   + Σt(t−1)(t−2)·Σu(u−1)(u−2)/(9n(n−1)(n−2)) + Σt(t−1)·Σu(u−1)/(2n(n−1))
// (t, u the sizes of the groups of ties in x, y; Kendall 1970, ch. 4), for n >= 3 pairs.
KendallTau kendallTau(std::span<const double> x, std::span<const double> y);

// The same of points given in order of x, then of y within equal x (as a sort by those keys
// leaves them, -0 and +0 equal): no sort is made.
KendallTau kendallTauOfOrderedPoints(std::span<const double> x, std::span<const double> y);
