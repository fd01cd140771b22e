// The Mann-Whitney rank sums of every pair of a set of columns from one sweep over all their
// cells in ascending order. For columns i and j, the pooled rank sum of i's values is
//   (n_i (n_i + 1) + below(i, j) + n_i n_j - below(j, i)) / 2,
// where below(i, j) counts the pairs (v of i, w of j) with w < v: a value's pooled rank is its
// rank within its column, plus the values of the other column below it, plus half of those
// equal to it. The sweep keeps, for every column, how many of its values lie below the current
// one, and adds those counts to the row of the current value's column: one pass of the cells
// for all pairs instead of a merge per pair. Whole numbers throughout, so each rank sum is
// exactly the one a merge of the two columns gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Runs task(0) .. task(count - 1), perhaps at the same time on several threads, and returns
// when all have finished.
using TaskRunner = std::function<void(int count, const std::function<void(int task)>& task)>;

// A TaskRunner that runs the tasks one after another on the calling thread.
void runTasksInOrder(int count, const std::function<void(int task)>& task);

class RankSumTable {
 public:
  // columns: each column's non-empty cells ascending, without NaN. The sweep is cut into
  // parts by value, run as tasks of run (each part keeps counts of its own, added up at the
  // end). False, with the table empty, when the memory cannot be had.
  bool build(std::span<const std::span<const double>> columns, int parts,
             const TaskRunner& run = runTasksInOrder);

  std::size_t columnCount() const { return sizes_.size(); }

  // The pooled rank sum of column i's values in the pooled sample of columns i and j (ties
  // at their mean rank).
  double rankSum(std::size_t i, std::size_t j) const {
    const int64_t ni = static_cast<int64_t>(sizes_[i]);
    const int64_t nj = static_cast<int64_t>(sizes_[j]);
    const int64_t twiceSum = ni * (ni + 1) + below(i, j) + ni * nj - below(j, i);
    return static_cast<double>(twiceSum) / 2.0;
  }

  // Pairs (v of i, w of j) with w < v; at most n_i n_j < 2^31 for columns of 16-bit length.
  int64_t below(std::size_t i, std::size_t j) const { return below_[i * stride_ + j]; }

 private:
  std::vector<std::size_t> sizes_;
  std::size_t stride_ = 0;  // the column count rounded up to whole vector blocks
  std::vector<uint32_t> below_;
};
