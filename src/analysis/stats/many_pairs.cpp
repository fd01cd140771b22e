#include "stats/many_pairs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <optional>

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

// Loops over one pair's arrays in steps, so that the steps of two pairs can be taken in one
// loop (runTogether): each pair's additions of doubles are chains in which every addition
// waits for the one before, and the two pairs' chains run side by side. Every value is
// formed as in a loop of its own: the same operations in the same order.

// The raw sums of the kept pairs and, for the rank correlation from the columns' orders, the
// counts of kept rows before each sorted position of both columns (the counts are
// whole-number chains of their own that run beside the sums).
class SumAndCountLoop {
 public:
  SumAndCountLoop(std::span<const double> x, std::span<const double> y, std::size_t count,
                  std::span<const int16_t> rowsX, std::span<const int16_t> rowsY,
                  const int32_t* kept, int32_t* prefixX, int32_t* prefixY)
      : x_(x.data()), y_(y.data()), rowsX_(rowsX.data()), rowsY_(rowsY.data()), kept_(kept),
        prefixX_(prefixX), prefixY_(prefixY), count_(count), countX_(rowsX.size()),
        countY_(rowsY.size()),
        // The kept pairs are no more than either column's numbers.
        together_(std::min({count, rowsX.size(), rowsY.size()})) {
    prefixX_[0] = 0;
    prefixY_[0] = 0;
  }

  std::size_t steps() const { return together_; }
  void step(std::size_t i) {
    sums.add(x_[i], y_[i]);
    keptX_ += kept_[rowsX_[i]];
    prefixX_[i + 1] = keptX_;
    keptY_ += kept_[rowsY_[i]];
    prefixY_[i + 1] = keptY_;
  }
  // The steps from `from` on and what is left of each array.
  void finish(std::size_t from) {
    for (std::size_t i = from; i < together_; ++i) step(i);
    for (std::size_t i = together_; i < count_; ++i) sums.add(x_[i], y_[i]);
    for (std::size_t k = together_; k < countX_; ++k) {
      keptX_ += kept_[rowsX_[k]];
      prefixX_[k + 1] = keptX_;
    }
    for (std::size_t k = together_; k < countY_; ++k) {
      keptY_ += kept_[rowsY_[k]];
      prefixY_[k + 1] = keptY_;
    }
  }

  KeptPairSums sums;

 private:
  const double* x_;
  const double* y_;
  const int16_t* rowsX_;
  const int16_t* rowsY_;
  const int32_t* kept_;
  int32_t* prefixX_;
  int32_t* prefixY_;
  std::size_t count_, countX_, countY_, together_;
  int32_t keptX_ = 0, keptY_ = 0;
};

// The paired t-test's pass about the means and the Wilcoxon rank sum of the sorted keys (the
// rank sum is whole-number work that runs beside the additions).
class PairedAndSignedRankLoop {
 public:
  PairedAndSignedRankLoop(std::span<const double> x, std::span<const double> y,
                          const PairSums& sums, std::span<const uint64_t> sortedKeys)
      : corrected(sums), x_(x.data()), y_(y.data()), keys_(sortedKeys.data()),
        count_(static_cast<std::size_t>(sums.pointCount)),
        numbers_(sortedKeys.size() > 1 ? numberKeys(sortedKeys) : 0),
        together_(std::min(count_, numbers_)), ranks_(numbers_ > 0 ? sortedKeys[0] : 0) {}

  std::size_t steps() const { return together_; }
  void step(std::size_t i) {
    corrected.add(x_[i], y_[i]);
    ranks_.add(keys_[i], static_cast<int64_t>(i));
  }
  void finish(std::size_t from) {
    for (std::size_t i = from; i < together_; ++i) step(i);
    for (std::size_t k = together_; k < numbers_; ++k)
      ranks_.add(keys_[k], static_cast<int64_t>(k));
    for (std::size_t i = together_; i < count_; ++i) corrected.add(x_[i], y_[i]);
  }
  // Twice the negative rank sum, once finished.
  int64_t twiceNegativeSum() const {
    return numbers_ > 0 ? ranks_.twiceSum() : 0;
  }

  PairedCorrectedSums corrected;

 private:
  const double* x_;
  const double* y_;
  const uint64_t* keys_;
  std::size_t count_, numbers_, together_;
  NegativeRankSum ranks_;
};

// The steps two loops have in common in one loop, then the rest of each; one loop alone when
// there is no second. The loops are copied into the function's own variables, which the
// compiler keeps in registers.
template <class Loop>
void runTogether(Loop& first, Loop* second) {
  Loop a = first;
  if (!second) {
    a.finish(0);
    first = a;
    return;
  }
  Loop b = *second;
  const std::size_t common = std::min(a.steps(), b.steps());
  for (std::size_t i = 0; i < common; ++i) {
    a.step(i);
    b.step(i);
  }
  a.finish(common);
  b.finish(common);
  first = a;
  *second = b;
}

// One pair of a Calc All, computed stage by stage so that two pairs can go through the stages
// side by side; the stages are those of computePairOnWorkspace.
class PairTask {
 public:
  PairTask(const Worksheet& sheet, const ManyPairsColumns& shared,
           const AnalysisSettings& settings, PairWorkspace& workspace, int16_t xColumn,
           int16_t yColumn, PairResult& result, bool lineLimits)
      : sheet_(sheet), shared_(shared), settings_(settings), workspace_(workspace),
        cx_(static_cast<std::size_t>(xColumn)), cy_(static_cast<std::size_t>(yColumn)),
        result_(result), lineLimits_(lineLimits), x_(workspace.pointX), y_(workspace.pointY),
        kept_(std::span<const int32_t>(workspace.kept)
                  .first(static_cast<std::size_t>(sheet.rowCount))),
        columnX_(shared.columns[cx_]), columnY_(shared.columns[cy_]),
        // The rank correlation from the columns' orders when the kept pairs are their
        // untouched cells (each NaN would be a run of its own, ranked by where a sort puts
        // it: those sort).
        ranksFromOrders_(!settings.xDataLog && !settings.yDataLog && !columnX_.holdsNaN &&
                         !columnY_.holdsNaN) {}

  // The kept pairs, kept rows and keys; whether the raw sums are left to the sums' loop.
  bool scan() {
    scan_ = scanPairLeavingSums(sheet_.values[cx_], sheet_.values[cy_], sheet_.lastDataRow,
                                settings_, workspace_.pointX, workspace_.pointY,
                                workspace_.kept, workspace_.statistics.keys);
    return !scan_.summed;
  }
  // The loop of the raw sums (and of the counts for the rank correlation, which it then makes
  // with the sums).
  SumAndCountLoop sumsLoop() {
    counted_ = ranksFromOrders_;
    const std::span<const int16_t> none;
    return SumAndCountLoop(x_, y_, static_cast<std::size_t>(scan_.sums.pointCount),
                           counted_ ? std::span<const int16_t>(columnX_.rows) : none,
                           counted_ ? std::span<const int16_t>(columnY_.rows) : none,
                           kept_.data(), workspace_.prefixX.data(), workspace_.prefixY.data());
  }
  void takeSums(const SumAndCountLoop& loop) { finishPairScan(x_, y_, loop.sums, scan_); }

  // The correlations and the line; false below four kept pairs (the pair is done).
  bool correlate() {
    if (!correlateAndRegress(scan_.sums, x_, y_, settings_, result_, lineLimits_)) return false;
    const int16_t n = scan_.sums.pointCount;
    if (ranksFromOrders_) {
      const ColumnOrder orderX = shared_.order(cx_), orderY = shared_.order(cy_);
      const KeptRankSums sums =
          counted_ ? keptRankSumsOfCounts(orderX, orderY, kept_, workspace_.prefixX,
                                          workspace_.prefixY)
                   : keptRankSums(orderX, orderY, kept_, workspace_.prefixX, workspace_.prefixY);
      spearmanFromRankSums(n, static_cast<double>(sums.tiesX), static_cast<double>(sums.tiesY),
                           static_cast<double>(sums.fourTimesSquaredDifferences) / 4.0,
                           result_);
    } else {
      outcome_.allocationFailure =
          spearmanCorrelation(x_, y_, n, obtainWorkArray, workspace_.statistics.workX,
                              workspace_.statistics.workY, result_);
    }
    return true;
  }

  // The signed-rank keys sorted, and the loop of the paired and the signed-rank tests.
  PairedAndSignedRankLoop rankLoop() {
    keys_ = std::span<uint64_t>(workspace_.statistics.keys)
                .first(static_cast<std::size_t>(scan_.differenceCount));
    workspace_.statistics.sorter.sort(keys_);
    return PairedAndSignedRankLoop(x_, y_, scan_.sums, keys_);
  }

  // The tests from the loop, then those of the whole columns.
  void finish(const PairedAndSignedRankLoop& loop) {
    pairedTTest(x_, y_, scan_.sums, loop.corrected, result_);
    wilcoxonFromRankSum(keys_.size(), loop.twiceNegativeSum(), result_);
    if (columnX_.tableIndex >= 0 && columnY_.tableIndex >= 0) {
      mannWhitneyFromRankSum(
          shared_.table.rankSum(static_cast<std::size_t>(columnX_.tableIndex),
                                static_cast<std::size_t>(columnY_.tableIndex)),
          columnX_.sorted.size(), columnY_.sorted.size(), result_);
    } else {
      mannWhitneyOfSorted(columnX_.sorted, columnY_.sorted, result_);
    }
    unpairedTTestOfKnownCells(columnX_.sorted, columnX_.mean, columnX_.variance,
                              columnY_.sorted, columnY_.mean, columnY_.variance,
                              sheet_.values[cx_], sheet_.values[cy_], sheet_.rowCount,
                              workspace_.statistics.workX, workspace_.statistics.workY,
                              result_);
    rankCorrelationLimits(result_);
  }

  const StatisticsOutcome& outcome() const { return outcome_; }

 private:
  const Worksheet& sheet_;
  const ManyPairsColumns& shared_;
  const AnalysisSettings& settings_;
  PairWorkspace& workspace_;
  std::size_t cx_, cy_;
  PairResult& result_;
  bool lineLimits_;
  std::span<const double> x_, y_;
  std::span<const int32_t> kept_;
  const SharedColumn& columnX_;
  const SharedColumn& columnY_;
  bool ranksFromOrders_;
  bool counted_ = false;
  PairScan scan_;
  std::span<uint64_t> keys_;
  StatisticsOutcome outcome_;
};

// The pairs of tasks (one or two) through the stages, the loops of two taken together.
void runPairTasks(PairTask& first, PairTask* second) {
  const bool sumsFirst = first.scan();
  const bool sumsSecond = second && second->scan();
  if (sumsFirst || sumsSecond) {
    SumAndCountLoop a = sumsFirst ? first.sumsLoop() : second->sumsLoop();
    std::optional<SumAndCountLoop> b;
    if (sumsFirst && sumsSecond) b = second->sumsLoop();
    runTogether(a, b ? &*b : nullptr);
    if (sumsFirst) first.takeSums(a);
    if (sumsSecond) second->takeSums(b ? *b : a);
  }
  const bool liveFirst = first.correlate();
  const bool liveSecond = second && second->correlate();
  if (!liveFirst && !liveSecond) return;
  PairedAndSignedRankLoop a = liveFirst ? first.rankLoop() : second->rankLoop();
  std::optional<PairedAndSignedRankLoop> b;
  if (liveFirst && liveSecond) b = second->rankLoop();
  runTogether(a, b ? &*b : nullptr);
  if (liveFirst) first.finish(a);
  if (liveSecond) second->finish(b ? *b : a);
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
  PairTask task(sheet, shared, settings, workspace, xColumn, yColumn, result, lineLimits);
  runPairTasks(task, nullptr);
  return task.outcome();
}

std::array<StatisticsOutcome, 2> computeTwoPairsOnWorkspaces(
    const Worksheet& sheet, const ManyPairsColumns& shared, const AnalysisSettings& settings,
    std::array<PairWorkspace*, 2> workspaces, std::array<int16_t, 2> xColumns,
    std::array<int16_t, 2> yColumns, std::array<PairResult*, 2> results, bool lineLimits) {
  PairTask first(sheet, shared, settings, *workspaces[0], xColumns[0], yColumns[0], *results[0],
                 lineLimits);
  PairTask second(sheet, shared, settings, *workspaces[1], xColumns[1], yColumns[1],
                  *results[1], lineLimits);
  runPairTasks(first, &second);
  return {first.outcome(), second.outcome()};
}
