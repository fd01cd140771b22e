// The statistics of many pairs of one worksheet at once, as Calc All computes them on
// threads. What every pair shares is made once before the pairs and only read while they run:
// the summaries of the chosen columns (their sorted cells with runs of equal values, their
// moments) and the Mann-Whitney rank sums of every pair of them from one sweep. What a pair
// needs to itself lives in a workspace that one thread owns. Every result has the bits that
// extractPair and computePairStatistics give the same pair.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/settings.h"
#include "stats/key_sort.h"
#include "stats/pair_result.h"
#include "stats/pair_statistics.h"
#include "stats/rank_orders.h"
#include "stats/rank_sum_table.h"
#include "worksheet/column_summary.h"
#include "worksheet/worksheet.h"

struct ManyPairsColumns {
  // Per worksheet column; made for the chosen columns only.
  std::vector<ColumnSummary> summaries;
  std::vector<std::vector<int16_t>> runStart, runEnd;
  std::vector<uint8_t> holdsNaN;
  std::vector<int> tableIndex;  // the column's place in the table; -1: merged pair by pair
  RankSumTable table;

  ColumnOrder order(std::size_t column) const {
    return {summaries[column].sortedRows, runStart[column], runEnd[column]};
  }
};

// Makes what the pairs of the given worksheet columns share, with run's tasks (parts of the
// work that may run at once). False when the memory cannot be had.
bool prepareManyPairs(const Worksheet& sheet, std::span<const int16_t> columns, int parts,
                      const TaskRunner& run, ManyPairsColumns& shared);

// What one thread needs for the pairs of a worksheet.
struct PairWorkspace {
  std::vector<double> pointX, pointY;
  std::vector<uint8_t> kept;
  std::vector<uint64_t> keys;
  std::vector<int32_t> prefix, twiceRanks;
  std::vector<double> workX, workY;  // the rank correlation of transformed values sorts here
  KeySorter sorter;
};

// Sizes the workspace for the worksheet; false when the memory cannot be had.
bool preparePairWorkspace(const Worksheet& sheet, PairWorkspace& workspace);

// The statistics of the pair of columns (x, y) into result, as extractPair (without the
// resampling perturbation) and computePairStatistics give them: below four kept pairs only
// the sums, nPairs and spearmanP are set. Both columns must be among the prepared ones.
StatisticsOutcome computePairOnWorkspace(const Worksheet& sheet, const ManyPairsColumns& shared,
                                         const AnalysisSettings& settings,
                                         PairWorkspace& workspace, int16_t xColumn,
                                         int16_t yColumn, PairResult& result);
