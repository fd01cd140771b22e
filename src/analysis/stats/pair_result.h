// Every statistic of the current pair.
#pragma once

#include <cstdint>

// Stored in spearmanR when the rank correlation could not be computed.
inline constexpr double kNotComputedMarker = 9.9999;

// With fewer kept pairs the statistics are not computed: only sumX, sumY, nPairs and
// spearmanP describe the pair, every other field still holds the previous pair's value.
inline constexpr double kFewestComputedPairs = 4;

// The 95 % band of the line, from the same leave-one-out lines as the limits of its slope and
// intercept: the jackknife variances of the line's height at x = centre (the mean of x) and
// of its slope, their covariance, and the quantile of the limits, t(0.975, n - 2). The terms
// are in units of x·2^-xExponent and y·2^-yExponent (0 but for values near the ends of the
// double range), so that no variance overflows. Terms of the band's half-width at each x,
// not figures of the pair.
struct LineBand {
  double centre = 0, heightVariance = 0, covariance = 0, slopeVariance = 0;
  double quantile = 0;
  int xExponent = 0, yExponent = 0;
};

struct PairResult {
  double sumX = 0, sumY = 0, nPairs = 0;
  double varX = 0;
  double pearsonR = 0, pearsonP = 0, pearsonLow = 0, pearsonHigh = 0;
  double slope = 0, intercept = 0;
  double slopeLow = 0, slopeHigh = 0, interceptLow = 0, interceptHigh = 0;
  double tCritical = 0, residualSd = 0;
  double spearmanR = 0, spearmanP = 0, spearmanLow = 0, spearmanHigh = 0;
  double pairedT = 0, pairedP = 0;
  double wilcoxonZ = 0, wilcoxonP = 0;
  double mannWhitneyZ = 0, mannWhitneyP = 0;
  double unpairedT = 0, unpairedP = 0;
  int16_t unpairedNx = 0, unpairedNy = 0;
  LineBand band;
};

// Whether the statistics beyond the sums belong to the current pair.
inline bool pairStatisticsComputed(const PairResult& result) {
  return result.nPairs >= kFewestComputedPairs;
}
