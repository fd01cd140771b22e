// Pearson correlation, errors-in-both-variables regression and the five tests of one pair.
#pragma once

#include <cstdint>
#include <span>

#include "core/analysis_settings.h"
#include "stats/column_summary.h"
#include "stats/pair_result.h"
#include "stats/pair_sample.h"
#include "stats/kernels/pair_sums.h"
#include "stats/rank_tests.h"
#include "stats/kernels/statistics_workspace.h"
#include "worksheet/worksheet.h"

// Which work array of the rank correlation could not be had (0: none failed).
struct StatisticsOutcome {
  int allocationFailure = 0;  // 1: first array ("wksp1"), 2: second ("wksp2")
};

// Fills result from the kept pairs and, for the unpaired tests, the whole columns of sheet.
// The columns' summaries come from summaries, made there when a pair first needs them, so
// that every pair of a Calc All shares them; the rank tests work in workspace, which they
// size. The rank correlation's work arrays come from source (a test can refuse one).
// With lineLimits false the line's limits and band are left out (NaN): their jackknife costs
// as much as every other statistic of the pair, and a Calc All that shows none of them (no
// graphs, no table) does without.
StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn,
                                        ColumnSummaries& summaries,
                                        StatisticsWorkspace& workspace,
                                        WorkArraySource source = obtainWorkArray,
                                        bool lineLimits = true);

// The same for one pair on its own, with summaries and a workspace of its own.
StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn);

// The steps of computePairStatistics, for a caller that has part of the work already (Calc
// All on threads scans the rows once for the sums and the rank tests' inputs):
// the sums of the kept pairs (sumPairs);
// n, the sums, and Pearson's r with its limits, the line and its limits from the sums of the
// n kept pairs x, y; false, with only n and the sums set (and spearmanP 0), below four pairs;
bool correlateAndRegress(const PairSums& sums, std::span<const double> x,
                         std::span<const double> y, const AnalysisSettings& settings,
                         PairResult& result, bool lineLimits = true);
// and, after the rank tests, the limits of the rank correlation (none when it was not computed).
void rankCorrelationLimits(PairResult& result);

// Text and title of the box that tells of a failed work array (title null: none failed).
inline constexpr const char* kAllocationErrorText = "Error";
const char* allocationErrorTitle(const StatisticsOutcome& outcome);

// Half-width of the 95 % band of the line at abscissa x: t(0.975, n - 2) times the jackknife
// standard error of the line's height there (after a call with n >= 4; NaN for a line without
// a direction).
double confidenceHalfWidth(const PairResult& result, double x);
