// Pearson correlation, errors-in-both-variables regression and the five tests of one pair.
#pragma once

#include <cstdint>

#include "core/analysis_settings.h"
#include "stats/column_summary.h"
#include "stats/pair_result.h"
#include "stats/pair_sample.h"
#include "stats/rank_tests.h"
#include "stats/statistics_workspace.h"
#include "worksheet/worksheet.h"

// Which work array of the rank correlation could not be had (0: none failed).
struct StatisticsOutcome {
  int allocationFailure = 0;  // 1: first array ("wksp1"), 2: second ("wksp2")
};

// Fills result from the kept pairs and, for the unpaired tests, the whole columns of sheet.
// The columns' summaries come from summaries, made there when a pair first needs them, so
// that every pair of a Calc All shares them; the rank tests work in workspace, which they
// size. The rank correlation's work arrays come from source (a test can refuse one).
StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn,
                                        ColumnSummaries& summaries,
                                        StatisticsWorkspace& workspace,
                                        WorkArraySource source = obtainWorkArray);

// The same for one pair on its own, with summaries and a workspace of its own.
StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn);

// Text and title of the box that tells of a failed work array (title null: none failed).
inline constexpr const char* kAllocationErrorText = "Error";
const char* allocationErrorTitle(const StatisticsOutcome& outcome);

// Half-width of the 95 % band of the line at abscissa x (after a call with n >= 4).
double confidenceHalfWidth(const PairResult& result, double x);
