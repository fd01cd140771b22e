// Limits of agreement that fit the differences: regression-based limits for differences that
// trend with the level, non-parametric limits from the percentiles with their exact
// order-statistic intervals, and the exact intervals of the normal limits bias ∓ 1.96·s.
#pragma once

#include <span>

#include "stats/agreement/bland_altman.h"
#include "stats/agreement/interval_estimate.h"

// The factor of the limits of agreement (95 % of the differences).
inline constexpr double kAgreementLimitFactor = 1.96;

// Bland & Altman (1999, section 3.2): the differences regressed on the means, D = b0 + b1·A,
// then the absolute residuals on the means, |R| = c0 + c1·A; the limits at A are
// b0 + b1·A ∓ 1.96·√(π/2)·(c0 + c1·A).
struct RegressionLimits {
  bool defined = false;  // at least three pairs whose means differ
  double biasIntercept = IntervalEstimate::kNaN, biasSlope = IntervalEstimate::kNaN;
  double spreadIntercept = IntervalEstimate::kNaN, spreadSlope = IntervalEstimate::kNaN;
  double factor = IntervalEstimate::kNaN;  // 1.96·√(π/2)
  double lowestMean = IntervalEstimate::kNaN, highestMean = IntervalEstimate::kNaN;
};

// The lower (side −1) or upper (side +1) regression-based limit at a mean A.
double regressionLimitAt(const RegressionLimits& limits, double mean, int side);

// A percentile of the differences with its exact distribution-free interval: the order
// statistics X(l) and X(u) of ranks l, u (1-based) such that each side misses the percentile
// with probability at most (1 − confidence)/2 (binomial), so the interval covers it with at
// least the confidence level (coverage). A rank that does not exist leaves its limit NaN.
struct PercentileLimit {
  double fraction = 0.0;        // 0.025 or 0.975
  IntervalEstimate value;       // no standard error
  int lowRank = 0, highRank = 0;  // 0 where the limit does not exist
  double coverage = IntervalEstimate::kNaN;  // P(X(l) <= ξ <= X(u)) when both exist
};

struct NonparametricLimits {
  bool defined = false;
  PercentileLimit lower, upper;
};

// The exact confidence limits of the normal limits of agreement bias ∓ 1.96·s: for the upper
// limit d̄ + s·t′/√n with t′ the (1 ∓ confidence)/2 quantiles of the non-central t with n − 1
// degrees of freedom and non-centrality 1.96·√n, for the lower limit the mirror image.
struct ExactLimitIntervals {
  IntervalEstimate lower, upper;  // no standard errors
};

struct DifferenceLimits {
  double confidence = 0.95;
  RegressionLimits regression;
  NonparametricLimits nonparametric;
  ExactLimitIntervals exact;
};

// The p-th percentile (0 < p < 1) of the sorted values at rank p·(n + 1), linearly between
// the neighbouring order statistics; NaN when that rank lies below 1 or above n.
double percentileOf(std::span<const double> sorted, double p);

// Each of the three on the differences of the scale (NaN-free, at least two pairs; else the
// empty result), at the confidence level where it has one.
RegressionLimits regressionLimits(std::span<const double> x, std::span<const double> y,
                                  DifferenceScale scale);
NonparametricLimits nonparametricLimits(std::span<const double> x, std::span<const double> y,
                                        DifferenceScale scale, double confidence);
ExactLimitIntervals exactLimitIntervals(std::span<const double> x, std::span<const double> y,
                                        DifferenceScale scale, double confidence);

// All three on the differences of the scale, at the confidence level (0 < confidence < 1).
DifferenceLimits differenceLimits(std::span<const double> x, std::span<const double> y,
                                  DifferenceScale scale, double confidence);
