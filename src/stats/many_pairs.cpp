#include "stats/many_pairs.h"

#include <atomic>
#include <cmath>
#include <new>

#include "stats/pair_scan.h"
#include "stats/rank_tests.h"
#include "stats/signed_ranks.h"

namespace {

// The order keys put NaNs of either sign at the two ends of a sorted column.
bool endsInNaN(const std::vector<double>& sorted) {
  return !sorted.empty() && (std::isnan(sorted.front()) || std::isnan(sorted.back()));
}

}  // namespace

bool prepareManyPairs(const Worksheet& sheet, std::span<const int16_t> columns, int parts,
                      const TaskRunner& run, ManyPairsColumns& shared) {
  const std::size_t columnCount = sheet.values.size();
  try {
    shared.summaries.assign(columnCount, ColumnSummary{});
    shared.runStart.assign(columnCount, {});
    shared.runEnd.assign(columnCount, {});
    shared.holdsNaN.assign(columnCount, 0);
    shared.tableIndex.assign(columnCount, -1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Each column once, so that no two tasks make the same summary.
  std::vector<int16_t> distinct;
  try {
    std::vector<uint8_t> seen(columnCount, 0);
    for (const int16_t column : columns) {
      const std::size_t c = static_cast<std::size_t>(column);
      if (!seen[c]) distinct.push_back(column);
      seen[c] = 1;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::atomic<bool> failed{false};
  run(static_cast<int>(distinct.size()), [&](int task) {
    const std::size_t c = static_cast<std::size_t>(distinct[static_cast<std::size_t>(task)]);
    ColumnSummary& summary = shared.summaries[c];
    try {
      if (!refreshColumnSummary(sheet.values[c], sheet.rowCount, summary)) {
        failed = true;
        return;
      }
      shared.runStart[c].resize(summary.sorted.size());
      shared.runEnd[c].resize(summary.sorted.size());
    } catch (const std::bad_alloc&) {
      failed = true;
      return;
    }
    findEqualRuns(summary.sorted, shared.runStart[c], shared.runEnd[c]);
    shared.holdsNaN[c] = endsInNaN(summary.sorted);
  });
  if (failed) return false;
  // Columns holding a NaN (which equals nothing) are merged pair by pair.
  std::vector<std::span<const double>> inTable;
  try {
    for (const int16_t column : distinct) {
      const std::size_t c = static_cast<std::size_t>(column);
      if (shared.holdsNaN[c]) continue;
      shared.tableIndex[c] = static_cast<int>(inTable.size());
      inTable.push_back(shared.summaries[c].sorted);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return shared.table.build(inTable, parts, run);
}

bool preparePairWorkspace(const Worksheet& sheet, PairWorkspace& workspace) {
  const std::size_t rows = static_cast<std::size_t>(std::max<int16_t>(sheet.rowCount, 0));
  try {
    workspace.pointX.assign(rows + 1, 0.0);
    workspace.pointY.assign(rows + 1, 0.0);
    workspace.kept.assign(rows + 1, 0);
    workspace.keys.assign(rows + 1, 0);
    workspace.prefix.assign(rows + 1, 0);
    workspace.twiceRanks.assign(rows + 1, 0);
    workspace.workX.assign(2 * rows + 1, 0.0);
    workspace.workY.assign(2 * rows + 1, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

StatisticsOutcome computePairOnWorkspace(const Worksheet& sheet, const ManyPairsColumns& shared,
                                         const AnalysisSettings& settings,
                                         PairWorkspace& workspace, int16_t xColumn,
                                         int16_t yColumn, PairResult& result) {
  StatisticsOutcome outcome;
  const std::size_t cx = static_cast<std::size_t>(xColumn);
  const std::size_t cy = static_cast<std::size_t>(yColumn);
  const PairScan scan = scanPair(sheet.values[cx], sheet.values[cy], sheet.lastDataRow, settings,
                                 workspace.pointX, workspace.pointY, workspace.kept,
                                 workspace.keys);
  const int16_t n = scan.sums.pointCount;
  const std::span<const double> x(workspace.pointX), y(workspace.pointY);
  if (!correlateAndRegress(scan.sums, x, y, settings, result)) return outcome;

  // The rank correlation from the columns' orders when the kept pairs are their untouched
  // cells (each NaN would be a run of its own, ranked by where a sort puts it: those sort).
  if (!settings.xDataLog && !settings.yDataLog && !shared.holdsNaN[cx] && !shared.holdsNaN[cy]) {
    const KeptRankSums sums =
        keptRankSums(shared.order(cx), shared.order(cy),
                     std::span<const uint8_t>(workspace.kept).first(
                         static_cast<std::size_t>(sheet.rowCount)),
                     workspace.prefix, workspace.twiceRanks);
    spearmanFromRankSums(n, static_cast<double>(sums.tiesX), static_cast<double>(sums.tiesY),
                         static_cast<double>(sums.fourTimesSquaredDifferences) / 4.0, result);
  } else {
    outcome.allocationFailure = spearmanCorrelation(x, y, n, obtainWorkArray, workspace.workX,
                                                    workspace.workY, result);
  }
  pairedTTest(x, y, n, result);
  const std::span<uint64_t> keys =
      std::span<uint64_t>(workspace.keys).first(static_cast<std::size_t>(scan.differenceCount));
  workspace.sorter.sort(keys);
  wilcoxonFromSortedKeys(keys, result);

  const ColumnSummary& summaryX = shared.summaries[cx];
  const ColumnSummary& summaryY = shared.summaries[cy];
  const int ix = shared.tableIndex[cx], iy = shared.tableIndex[cy];
  if (ix >= 0 && iy >= 0) {
    mannWhitneyFromRankSum(shared.table.rankSum(static_cast<std::size_t>(ix),
                                                static_cast<std::size_t>(iy)),
                           summaryX.sorted.size(), summaryY.sorted.size(), result);
  } else {
    mannWhitneyOfSorted(summaryX.sorted, summaryY.sorted, result);
  }
  welchTTest(static_cast<int16_t>(summaryX.sorted.size()), summaryX.mean, summaryX.variance,
             static_cast<int16_t>(summaryY.sorted.size()), summaryY.mean, summaryY.variance,
             result);
  rankCorrelationLimits(result);
  return outcome;
}
