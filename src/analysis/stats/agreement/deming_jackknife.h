// The Deming line of a method comparison with jackknife confidence limits for its slope, its
// intercept and the bias at chosen decision levels.
#pragma once

#include <span>
#include <vector>

#include "stats/agreement/interval_estimate.h"

struct LineFit {
  double slope = IntervalEstimate::kNaN;
  double intercept = IntervalEstimate::kNaN;
};

// Slope of the Deming line from the centred sums u = Σ(x−x̄)², q = Σ(y−ȳ)², p = Σ(x−x̄)(y−ȳ)
// (weighted or not) and the error-variance ratio lambda = VarX/VarY > 0. NaN when the line has
// no direction: no covariance (p = 0) while y spreads at least as much as x (λq >= u).
double demingSlope(double u, double q, double p, double lambda);

// The Deming line of y on x (at least two points); NaN fields when it is not defined.
LineFit demingLine(std::span<const double> x, std::span<const double> y, double lambda);

// The bias of y against x at a decision level Xc: B = b0 + (b1 − 1)·Xc.
struct LevelBias {
  double level = 0.0;
  IntervalEstimate bias;
};

struct DemingJackknife {
  IntervalEstimate slope, intercept;
  std::vector<LevelBias> bias;                // one entry per decision level, in their order
  double tQuantile = IntervalEstimate::kNaN;  // t(0.975, n − 2) of the limits
  std::vector<LineFit> leaveOneOut;           // the line without each point, in their order
};

// The Deming line of the n >= 3 points with jackknife limits (Linnet 1990, 1993): every
// estimate θ (slope, intercept, bias at each level) is recomputed without each point in turn
// and its limits are θ ± t(0.975, n−2)·SE with the jackknife SE. Limits are NaN when the line is
// not defined on all points or without one of them.
DemingJackknife demingWithJackknife(std::span<const double> x, std::span<const double> y,
                                    double lambda, std::span<const double> decisionLevels);

// The jackknife limits of the line and of the bias at each level from the estimate on all
// points and the n leave-one-out lines (shared with the weighted Deming line).
DemingJackknife jackknifeLineLimits(const LineFit& full, std::span<const LineFit> leaveOneOut,
                                    std::span<const double> decisionLevels);
