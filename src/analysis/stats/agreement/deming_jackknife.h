// The Deming line of a method comparison with jackknife confidence limits for its slope, its
// intercept and the bias at chosen decision levels.
#pragma once

#include <span>
#include <vector>

#include "stats/agreement/interval_estimate.h"
#include "stats/kernels/widest_vectors.h"

struct LineFit {
  double slope = IntervalEstimate::kNaN;
  double intercept = IntervalEstimate::kNaN;
  // The point the line goes through: the (weighted) means of its points.
  double meanX = IntervalEstimate::kNaN, meanY = IntervalEstimate::kNaN;
  // What the means lose to rounding (the exact means are meanX + meanXLow and so on).
  double meanXLow = 0.0, meanYLow = 0.0;
  // For a leave-one-out line, its means less those of the line of all points, taken without
  // forming the difference of two large means (NaN: take that difference).
  double shiftX = IntervalEstimate::kNaN, shiftY = IntervalEstimate::kNaN;
};

// Why the jackknife limits of a line do not exist.
enum class LimitsReason {
  None,               // they exist
  TooFewPoints,       // fewer than three points
  LineNotDefined,     // the line of all points is not defined
  LeaveOneOutNotDefined,  // the line without one of the points is not defined
};

// The reason as the JSON and the report state it (empty for None).
const char* limitsReasonText(LimitsReason reason);

// Slope of the Deming line from the centred sums u = Σ(x−x̄)², q = Σ(y−ȳ)², p = Σ(x−x̄)(y−ȳ)
// (weighted or not) and the error-variance ratio lambda = VarX/VarY > 0. NaN when the line has
// no direction: no covariance (p = 0) while y spreads at least as much as x (λq >= u). A
// covariance within the rounding of its n terms, |p| <= (n + 4)·ε·√(u·q) with count = n, is 0:
// the sums cannot tell it from 0 (count 0 takes p as it is).
double demingSlope(double u, double q, double p, double lambda, double count = 0.0);

// The Deming line of y on x (at least two points); NaN fields when it is not defined.
LineFit demingLine(std::span<const double> x, std::span<const double> y, double lambda);

// The bias of y against x at a decision level Xc: B = b0 + (b1 − 1)·Xc, evaluated as
// (ȳ − x̄) + (b1 − 1)·(Xc − x̄) about the line's means, which keeps its digits at an offset.
struct LevelBias {
  double level = 0.0;
  IntervalEstimate bias;
};

struct DemingJackknife {
  IntervalEstimate slope, intercept;
  std::vector<LevelBias> bias;                // one entry per decision level, in their order
  double tQuantile = IntervalEstimate::kNaN;  // t(0.975, n − 2) of the limits
  LimitsReason missing = LimitsReason::None;  // why the limits do not exist
  int undefinedWithout = -1;  // the first point (0-based) without which the line is not defined
  std::vector<LineFit> leaveOneOut;           // the line without each point, in their order
};

// The bias of the line at a level.
double lineBias(const LineFit& line, double level);

// The Deming line of the n >= 3 points with jackknife limits (Linnet 1990, 1993): every
// estimate θ (slope, intercept, bias at each level) is recomputed without each point in turn
// and its limits are θ ± t(0.975, n−2)·SE with the jackknife SE. Limits are NaN when the line is
// not defined on all points or without one of them, and missing says which. Values beyond about
// 2^±300 are scaled by a power of two first, which changes no digit. The leave-one-out lines
// are downdated on the widest vectors the processor has, or one after the other (kPortable):
// both give the same bits.
DemingJackknife demingWithJackknife(
    std::span<const double> x, std::span<const double> y, double lambda,
    std::span<const double> decisionLevels,
    KernelInstructions instructions = KernelInstructions::kWidest);

// The jackknife limits of the line and of the bias at each level from the estimate on all
// points and the n leave-one-out lines (shared with the weighted Deming line); the differences
// of the leave-one-out estimates from the full ones are taken about the lines' means.
DemingJackknife jackknifeLineLimits(const LineFit& full, std::span<const LineFit> leaveOneOut,
                                    std::span<const double> decisionLevels);
