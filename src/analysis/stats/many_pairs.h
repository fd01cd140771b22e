// The statistics of many pairs of one worksheet at once, as Calc All computes them on
// threads. What every pair shares is made once before the pairs and only read while they run:
// the summaries of the chosen columns (their sorted cells with runs of equal values, their
// moments) and the Mann-Whitney rank sums of every pair of them from one sweep. What a pair
// needs to itself lives in a workspace that one thread owns. Every result has the bits that
// extractPair and computePairStatistics give the same pair.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/analysis_settings.h"
#include "stats/kernels/statistics_workspace.h"
#include "stats/pair_result.h"
#include "stats/pair_statistics.h"
#include "stats/kernels/rank_orders.h"
#include "stats/kernels/rank_sum_table.h"
#include "worksheet/worksheet.h"

// What the two-sample tests and the rank correlation need of one whole column.
struct SharedColumn {
  std::vector<double> sorted;    // the non-empty cells, ascending
  std::vector<int16_t> rows;     // the row of each
  // Per row, the sorted positions [start, end) of its run of equal values (0, 0: no number).
  std::vector<int16_t> runStartOfRow, runEndOfRow;
  double mean = 0.0, variance = 0.0;      // meanAndVariance of the cells in row order
  bool holdsNaN = false;
  int tableIndex = -1;  // the column's place in the rank-sum table; -1: merged pair by pair
};

struct ManyPairsColumns {
  std::vector<SharedColumn> columns;  // per worksheet column; made for the chosen ones only
  RankSumTable table;

  ColumnOrder order(std::size_t column) const {
    const SharedColumn& c = columns[column];
    return {c.rows, c.runStartOfRow, c.runEndOfRow};
  }
};

// Makes what the pairs of the given worksheet columns share, with run's tasks (parts of the
// work that may run at once). False when the memory cannot be had.
bool prepareManyPairs(const Worksheet& sheet, std::span<const int16_t> columns, int parts,
                      const TaskRunner& run, ManyPairsColumns& shared);

// What one thread needs for the pairs of a worksheet.
struct PairWorkspace {
  std::vector<double> pointX, pointY;      // the kept pairs
  std::vector<int32_t> kept;               // 1 for a row of a kept pair, else 0
  std::vector<int32_t> prefixX, prefixY;   // the rank correlation from the columns' orders
  // The Wilcoxon keys and their sort; the sorts of the rank correlation of transformed values.
  StatisticsWorkspace statistics;
};

// Sizes the workspace for the worksheet; false when the memory cannot be had.
bool preparePairWorkspace(const Worksheet& sheet, PairWorkspace& workspace);

// The statistics of the pair of columns (x, y) into result, as extractPair (without the
// resampling perturbation) and computePairStatistics give them: below four kept pairs only
// the sums, nPairs and spearmanP are set. Both columns must be among the prepared ones.
// lineLimits as for computePairStatistics.
StatisticsOutcome computePairOnWorkspace(const Worksheet& sheet, const ManyPairsColumns& shared,
                                         const AnalysisSettings& settings,
                                         PairWorkspace& workspace, int16_t xColumn,
                                         int16_t yColumn, PairResult& result,
                                         bool lineLimits = true);

// Two pairs at once, each on its own workspace, with the results computePairOnWorkspace gives
// each (the same bits): the long loops of the two are taken side by side, which keeps more of
// the processor busy.
std::array<StatisticsOutcome, 2> computeTwoPairsOnWorkspaces(
    const Worksheet& sheet, const ManyPairsColumns& shared, const AnalysisSettings& settings,
    std::array<PairWorkspace*, 2> workspaces, std::array<int16_t, 2> xColumns,
    std::array<int16_t, 2> yColumns, std::array<PairResult*, 2> results,
    bool lineLimits = true);
