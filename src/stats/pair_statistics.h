// Pearson correlation, errors-in-both-variables regression and the five tests of one pair.
#pragma once

#include <cstdint>
#include <span>

#include "app/settings.h"
#include "stats/pair_result.h"
#include "stats/pair_sample.h"
#include "stats/pair_sums.h"
#include "stats/rank_tests.h"
#include "worksheet/worksheet.h"

// Which work array of the rank correlation could not be had (0: none failed).
struct StatisticsOutcome {
  int allocationFailure = 0;  // 1: first array ("wksp1"), 2: second ("wksp2")
};

// Fills result from the kept pairs (and, for the unpaired tests, the whole columns).
StatisticsOutcome computePairStatistics(Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn);

// The same with the rank correlation's work arrays taken from source (a test can refuse one).
StatisticsOutcome computePairStatistics(Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn, WorkArraySource source);

// The steps of computePairStatistics, for a caller that has part of the work already (Calc
// All on threads scans the rows once for the sums and the rank tests' inputs):
// the sums of the kept pairs x[i], y[i], i < n, in order;
PairSums sumPairs(std::span<const double> x, std::span<const double> y, int16_t n);
// n, the sums, and Pearson's r with its limits, the line and its limits from the sums of the
// n kept pairs x, y; false, with only n and the sums set (and spearmanP 0), below four pairs;
bool correlateAndRegress(const PairSums& sums, std::span<const double> x,
                         std::span<const double> y, const AnalysisSettings& settings,
                         PairResult& result);
// and, after the rank tests, the limits of the rank correlation (none when it was not computed).
void rankCorrelationLimits(PairResult& result);

// Text and title of the box that tells of a failed work array (title null: none failed).
inline constexpr const char* kAllocationErrorText = "Error";
const char* allocationErrorTitle(const StatisticsOutcome& outcome);

// Half-width of the 95 % band of the line at abscissa x (after a call with n >= 4).
double confidenceHalfWidth(const PairResult& result, double x);
