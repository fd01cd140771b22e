#include "stats/many_pairs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "stats/location_tests.h"
#include "stats/pair_scan.h"
#include "stats/probability.h"
#include "stats/rank_tests.h"
#include "stats/signed_ranks.h"
#include "stats/kernels/sorting.h"

namespace {

// The column's non-empty cells of rows 0 .. rows-1: their moments in row order, as the
// unpaired t-test forms them, and their ascending order with its runs of equal values.
// Work arrays of one task describing columns.
struct DescribeSpace {
  KeySorter sorter;
  std::vector<double> inRowOrder;
  std::vector<KeyWithPayload> cells;
  std::vector<int16_t> runStart, runEnd;
};

void describeColumn(std::span<const double> column, int16_t rows, DescribeSpace& space,
                    SharedColumn& out) {
  std::vector<double>& inRowOrder = space.inRowOrder;
  std::vector<KeyWithPayload>& cells = space.cells;
  inRowOrder.clear();
  cells.clear();
  for (int r = 0; r < rows; ++r) {
    const double value = column[static_cast<std::size_t>(r)];
    if (value == kEmptyCell) continue;
    inRowOrder.push_back(value);
    cells.push_back({static_cast<uint64_t>(r), orderKey(value)});
  }
  meanAndVariance(inRowOrder, out.mean, out.variance);
  space.sorter.sort(cells);
  const std::size_t n = cells.size();
  out.sorted.resize(n);
  out.rows.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.rows[i] = static_cast<int16_t>(cells[i].payload);
    out.sorted[i] = column[cells[i].payload];
  }
  space.runStart.resize(n);
  space.runEnd.resize(n);
  findEqualRuns(out.sorted, space.runStart, space.runEnd);
  const std::size_t rowCount = static_cast<std::size_t>(std::max<int16_t>(rows, 0));
  out.runStartOfRow.resize(rowCount);
  out.runEndOfRow.resize(rowCount);
  findRunsOfRows(out.rows, space.runStart, space.runEnd, out.runStartOfRow, out.runEndOfRow);
  out.holdsNaN = n > 0 && (std::isnan(out.sorted.front()) || std::isnan(out.sorted.back()));
}

// The paired t-test's pass about the means and the Wilcoxon rank sum of the sorted keys in one
// loop: the first is a few chains of dependent additions of doubles, the second whole-number
// work, so one runs while the other waits. Each is formed exactly as on its own: the same
// operations in the same order.
void pairedAndSignedRankTests(std::span<const double> x, std::span<const double> y,
                              const PairSums& sums, std::span<const uint64_t> sortedKeys,
                              PairResult& result) {
  PairedCorrectedSums corrected(sums);
  const std::size_t count = static_cast<std::size_t>(sums.pointCount);
  const std::size_t numbers = numberKeys(sortedKeys);
  int64_t twiceNegativeSum = 0;
  std::size_t i = 0;
  if (numbers > 0 && sortedKeys.size() > 1) {
    NegativeRankSum ranks(sortedKeys[0]);
    for (const std::size_t both = std::min(count, numbers); i < both; ++i) {
      corrected.add(x[i], y[i]);
      ranks.add(sortedKeys[i], static_cast<int64_t>(i));
    }
    for (std::size_t k = i; k < numbers; ++k) ranks.add(sortedKeys[k], static_cast<int64_t>(k));
    twiceNegativeSum = ranks.twiceSum(static_cast<int64_t>(numbers));
  }
  for (; i < count; ++i) corrected.add(x[i], y[i]);
  pairedTTest(x, y, sums, corrected, result);
  wilcoxonFromRankSum(sortedKeys.size(), twiceNegativeSum, result);
}

// The raw sums of the kept pairs and, for the rank correlation, the counts of kept rows before
// each sorted position of both columns, in one loop: the sums are chains of dependent
// additions of doubles, the counts whole-number chains of their own, so they run side by side.
// Each is formed as on its own.
void sumAndCountKept(std::span<const double> x, std::span<const double> y, std::size_t count,
                     std::span<const int16_t> rowsX, std::span<const int16_t> rowsY,
                     const int32_t* __restrict kept, int32_t* __restrict prefixX,
                     int32_t* __restrict prefixY, KeptPairSums& sums) {
  int32_t countX = 0, countY = 0;
  prefixX[0] = 0;
  prefixY[0] = 0;
  // The kept pairs are no more than either column's numbers.
  const std::size_t together = std::min({count, rowsX.size(), rowsY.size()});
  for (std::size_t i = 0; i < together; ++i) {
    sums.add(x[i], y[i]);
    countX += kept[rowsX[i]];
    prefixX[i + 1] = countX;
    countY += kept[rowsY[i]];
    prefixY[i + 1] = countY;
  }
  for (std::size_t i = together; i < count; ++i) sums.add(x[i], y[i]);
  for (std::size_t k = together; k < rowsX.size(); ++k) {
    countX += kept[rowsX[k]];
    prefixX[k + 1] = countX;
  }
  for (std::size_t k = together; k < rowsY.size(); ++k) {
    countY += kept[rowsY[k]];
    prefixY[k + 1] = countY;
  }
}

}  // namespace

bool prepareManyPairs(const Worksheet& sheet, std::span<const int16_t> columns, int parts,
                      const TaskRunner& run, ManyPairsColumns& shared) {
  // Each column once, so that no two tasks describe the same column.
  std::vector<int16_t> distinct;
  try {
    shared.columns.assign(sheet.values.size(), SharedColumn{});
    std::vector<uint8_t> seen(sheet.values.size(), 0);
    for (const int16_t column : columns) {
      const std::size_t c = static_cast<std::size_t>(column);
      if (!seen[c]) distinct.push_back(column);
      seen[c] = 1;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The columns in as many groups as parts, each group described by one task with one sort
  // and one set of work arrays. All of their memory is had here, on one thread: many threads
  // asking for memory at once wait on each other far longer than they take to fill it.
  const std::size_t groups = std::clamp<std::size_t>(static_cast<std::size_t>(parts), 1,
                                                     std::max<std::size_t>(distinct.size(), 1));
  const std::size_t rows = static_cast<std::size_t>(std::max<int16_t>(sheet.rowCount, 0));
  std::vector<DescribeSpace> spaces;
  try {
    spaces.resize(groups);
    for (DescribeSpace& space : spaces) {
      space.inRowOrder.reserve(rows);
      space.cells.reserve(rows);
      space.runStart.reserve(rows);
      space.runEnd.reserve(rows);
    }
    for (const int16_t column : distinct) {
      SharedColumn& c = shared.columns[static_cast<std::size_t>(column)];
      c.sorted.reserve(rows);
      c.rows.reserve(rows);
      c.runStartOfRow.reserve(rows);
      c.runEndOfRow.reserve(rows);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::atomic<bool> failed{false};
  run(static_cast<int>(groups), [&](int task) {
    try {
      DescribeSpace& space = spaces[static_cast<std::size_t>(task)];
      for (std::size_t k = static_cast<std::size_t>(task); k < distinct.size(); k += groups) {
        const std::size_t c = static_cast<std::size_t>(distinct[k]);
        describeColumn(sheet.values[c], sheet.rowCount, space, shared.columns[c]);
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  });
  if (failed) return false;
  // Columns holding a NaN (which equals nothing) are merged pair by pair.
  std::vector<std::span<const double>> inTable;
  try {
    for (const int16_t column : distinct) {
      SharedColumn& c = shared.columns[static_cast<std::size_t>(column)];
      if (c.holdsNaN) continue;
      c.tableIndex = static_cast<int>(inTable.size());
      inTable.push_back(c.sorted);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return shared.table.build(inTable, parts, run);
}

bool preparePairWorkspace(const Worksheet& sheet, PairWorkspace& workspace) {
  const std::size_t rows = static_cast<std::size_t>(std::max<int16_t>(sheet.rowCount, 0));
  try {
    workspace.pointX.assign(rows + kScanRoom, 0.0);
    workspace.pointY.assign(rows + kScanRoom, 0.0);
    workspace.kept.assign(rows + 1, 0);
    workspace.prefixX.assign(rows + 1, 0);
    workspace.prefixY.assign(rows + 1, 0);
    workspace.statistics.keys.assign(rows + kScanRoom, 0);
    workspace.statistics.workX.assign(2 * rows + 1, 0.0);
    workspace.statistics.workY.assign(2 * rows + 1, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

StatisticsOutcome computePairOnWorkspace(const Worksheet& sheet, const ManyPairsColumns& shared,
                                         const AnalysisSettings& settings,
                                         PairWorkspace& workspace, int16_t xColumn,
                                         int16_t yColumn, PairResult& result,
                                         bool lineLimits) {
  StatisticsOutcome outcome;
  const std::size_t cx = static_cast<std::size_t>(xColumn);
  const std::size_t cy = static_cast<std::size_t>(yColumn);
  PairScan scan = scanPairLeavingSums(sheet.values[cx], sheet.values[cy], sheet.lastDataRow,
                                      settings, workspace.pointX, workspace.pointY,
                                      workspace.kept, workspace.statistics.keys);
  const int16_t n = scan.sums.pointCount;
  const std::span<const double> x(workspace.pointX), y(workspace.pointY);
  // The rank correlation from the columns' orders when the kept pairs are their untouched
  // cells (each NaN would be a run of its own, ranked by where a sort puts it: those sort).
  const SharedColumn& columnX = shared.columns[cx];
  const SharedColumn& columnY = shared.columns[cy];
  const bool ranksFromOrders =
      !settings.xDataLog && !settings.yDataLog && !columnX.holdsNaN && !columnY.holdsNaN;
  const std::span<const int32_t> kept =
      std::span<const int32_t>(workspace.kept).first(static_cast<std::size_t>(sheet.rowCount));
  bool counted = false;
  if (!scan.summed) {
    KeptPairSums raw;
    if (ranksFromOrders) {
      sumAndCountKept(x, y, static_cast<std::size_t>(n), columnX.rows, columnY.rows,
                      kept.data(), workspace.prefixX.data(), workspace.prefixY.data(), raw);
      counted = true;
    } else {
      for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) raw.add(x[i], y[i]);
    }
    finishPairScan(x, y, raw, scan);
  }
  if (!correlateAndRegress(scan.sums, x, y, settings, result, lineLimits)) return outcome;

  if (ranksFromOrders) {
    const KeptRankSums sums =
        counted ? keptRankSumsOfCounts(shared.order(cx), shared.order(cy), kept,
                                       workspace.prefixX, workspace.prefixY)
                : keptRankSums(shared.order(cx), shared.order(cy), kept, workspace.prefixX,
                               workspace.prefixY);
    spearmanFromRankSums(n, static_cast<double>(sums.tiesX), static_cast<double>(sums.tiesY),
                         static_cast<double>(sums.fourTimesSquaredDifferences) / 4.0, result);
  } else {
    outcome.allocationFailure =
        spearmanCorrelation(x, y, n, obtainWorkArray, workspace.statistics.workX,
                            workspace.statistics.workY, result);
  }
  const std::span<uint64_t> keys = std::span<uint64_t>(workspace.statistics.keys)
                                       .first(static_cast<std::size_t>(scan.differenceCount));
  workspace.statistics.sorter.sort(keys);
  pairedAndSignedRankTests(x, y, scan.sums, keys, result);

  if (columnX.tableIndex >= 0 && columnY.tableIndex >= 0) {
    mannWhitneyFromRankSum(shared.table.rankSum(static_cast<std::size_t>(columnX.tableIndex),
                                                static_cast<std::size_t>(columnY.tableIndex)),
                           columnX.sorted.size(), columnY.sorted.size(), result);
  } else {
    mannWhitneyOfSorted(columnX.sorted, columnY.sorted, result);
  }
  unpairedTTestOfKnownCells(columnX.sorted, columnX.mean, columnX.variance, columnY.sorted,
                            columnY.mean, columnY.variance, sheet.values[cx], sheet.values[cy],
                            sheet.rowCount, workspace.statistics.workX,
                            workspace.statistics.workY, result);
  rankCorrelationLimits(result);
  return outcome;
}
