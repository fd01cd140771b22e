// Pearson correlation, errors-in-both-variables regression and the five tests of one pair.
#pragma once

#include <cstdint>

#include "core/analysis_settings.h"
#include "stats/pair_result.h"
#include "stats/pair_sample.h"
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

// Text and title of the box that tells of a failed work array (title null: none failed).
inline constexpr const char* kAllocationErrorText = "Error";
const char* allocationErrorTitle(const StatisticsOutcome& outcome);

// Half-width of the 95 % band of the line at abscissa x (after a call with n >= 4).
double confidenceHalfWidth(const PairResult& result, double x);
