// Lin's concordance correlation coefficient: how far the pairs lie from the line y = x.
#pragma once

#include <span>

#include "stats/agreement/interval_estimate.h"

struct Concordance {
  IntervalEstimate rho;  // ρc with its 95 % limits (no standard error: the limits are on z)
  double pearsonR = IntervalEstimate::kNaN;
  double biasCorrection = IntervalEstimate::kNaN;  // Cb = ρc / r, 1 when the means and spreads agree
  double zStandardError = IntervalEstimate::kNaN;  // of z = atanh(ρc)
};

// ρc = 2·sxy / (sx² + sy² + (x̄ − ȳ)²) with divisor n (Lin 1989), for n >= 3 points; the limits
// tanh(z ± z(0.975)·σz) with Lin's variance of z = atanh(ρc):
// σz² = [ (1−r²)ρc² / ((1−ρc²)r²) + 2ρc³(1−ρc)u² / (r(1−ρc²)²) − ρc⁴u⁴ / (2r²(1−ρc²)²) ] / (n−2),
// u = (x̄ − ȳ)/√(sx·sy). |ρc| = 1 gives limits equal to ρc; limits are NaN where σz has no value.
Concordance concordance(std::span<const double> x, std::span<const double> y);
