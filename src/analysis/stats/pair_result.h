// Every statistic of the current pair.
#pragma once

#include <cstdint>

// Stored in spearmanR when the rank correlation could not be computed.
inline constexpr double kNotComputedMarker = 9.9999;

// With fewer kept pairs the statistics are not computed: only sumX, sumY, nPairs and
// spearmanP describe the pair, every other field still holds the previous pair's value.
inline constexpr double kFewestComputedPairs = 4;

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
};

// Whether the statistics beyond the sums belong to the current pair.
inline bool pairStatisticsComputed(const PairResult& result) {
  return result.nPairs >= kFewestComputedPairs;
}
