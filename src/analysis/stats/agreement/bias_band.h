// The bias of a method-comparison line over the measuring range, with its pointwise
// confidence band from the jackknife, and a jackknife interval at a chosen confidence level.
#pragma once

#include <vector>

#include "stats/agreement/deming_jackknife.h"

// The two-sided quantile t(1 − (1 − confidence)/2, df) of the limits at a confidence level.
double studentLimitFactor(double confidence, double df);

// The estimate ± t(1 − (1 − confidence)/2, df)·SE of an estimate with a standard error; the
// limits NaN without one.
IntervalEstimate intervalAtConfidence(const IntervalEstimate& e, double confidence, double df);

// The jackknife covariance of a line's intercept and slope from its leave-one-out lines:
// (n − 1)/n·Σ(θ₋ᵢ − θ̄₋)(φ₋ᵢ − φ̄₋); NaN entries when a line is missing or not finite.
struct LineCovariance {
  double intercept = IntervalEstimate::kNaN;  // Var(b0)
  double slope = IntervalEstimate::kNaN;      // Var(b1)
  double both = IntervalEstimate::kNaN;       // Cov(b0, b1)
};
LineCovariance jackknifeCovariance(const DemingJackknife& line);

struct BiasBandPoint {
  double x = 0.0;
  IntervalEstimate bias;  // b0 + (b1 − 1)·x with its limits
};

struct BiasBand {
  double confidence = 0.95;
  std::vector<BiasBandPoint> points;  // from the lowest to the highest x; empty when undefined
};

// The bias b0 + (b1 − 1)·x of the line at count >= 2 evenly spaced x from low to high, each
// with the pointwise limits bias ± t(1 − (1 − confidence)/2, n − 2)·SE,
// SE² = Var(b0) + 2x·Cov(b0, b1) + x²·Var(b1) from the jackknife covariance (the same as the
// jackknife of the bias at x itself). Empty when the line or its covariance is not defined.
BiasBand biasBand(const DemingJackknife& line, double low, double high, int count,
                  double confidence);
