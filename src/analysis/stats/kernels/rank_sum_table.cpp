#include "stats/kernels/rank_sum_table.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "stats/kernels/key_sort.h"
#include "stats/kernels/sorting.h"
#include "stats/kernels/widest_vectors.h"

namespace {

// Counters are added in blocks of this many, which the compiler turns into vector additions.
constexpr std::size_t kBlock = 16;
// Sample values per column from which the parts' bounds are chosen.
constexpr std::size_t kSamplesPerColumn = 64;

// An unsigned key in the numeric order of the value, -0 taken as +0 (they compare equal, and
// a run of equal values must be one run of keys).
uint64_t comparisonKey(double value) { return orderKey(value == 0.0 ? 0.0 : value); }

// Bounds between the parts: values of a sample of every column at even quantiles, so that the
// parts hold about as many cells each. Correct for any bounds; only the balance depends on them.
std::vector<double> partBounds(std::span<const std::span<const double>> columns, int parts) {
  std::vector<double> sample;
  for (const std::span<const double> column : columns) {
    const std::size_t n = column.size();
    const std::size_t taken = std::min(n, kSamplesPerColumn);
    for (std::size_t s = 0; s < taken; ++s) sample.push_back(column[s * n / taken]);
  }
  std::sort(sample.begin(), sample.end());
  std::vector<double> bounds;
  for (int t = 1; t < parts && !sample.empty(); ++t)
    bounds.push_back(
        sample[static_cast<std::size_t>(t) * sample.size() / static_cast<std::size_t>(parts)]);
  return bounds;
}

// First position of an ascending column whose value is not below bound.
std::size_t firstNotBelow(std::span<const double> column, double bound) {
  return static_cast<std::size_t>(
      std::lower_bound(column.begin(), column.end(), bound) - column.begin());
}

// The sweep's whole cost: one vector of counters added per cell; whole numbers, so every
// build adds the same.
VELMORA_WIDEST_VECTORS void addBlocks(uint32_t* __restrict row,
                                      const uint32_t* __restrict counts, std::size_t stride) {
  for (std::size_t b = 0; b < stride; b += kBlock)
    for (std::size_t l = 0; l < kBlock; ++l) row[b + l] += counts[b + l];
}

}  // namespace

void runTasksInOrder(int count, const std::function<void(int task)>& task) {
  for (int t = 0; t < count; ++t) task(t);
}

bool RankSumTable::build(std::span<const std::span<const double>> columns, int parts,
                         const TaskRunner& run) {
  const std::size_t k = columns.size();
  parts = std::max(parts, 1);
  sizes_.clear();
  below_.clear();
  stride_ = (k + kBlock - 1) / kBlock * kBlock;
  std::vector<std::vector<uint32_t>> partial;
  std::vector<double> bounds;
  try {
    for (const std::span<const double> column : columns) sizes_.push_back(column.size());
    bounds = partBounds(columns, parts);
    partial.resize(bounds.size() + 1);
  } catch (const std::bad_alloc&) {
    sizes_.clear();
    return false;
  }
  std::atomic<bool> failed{false};
  const int partCount = static_cast<int>(partial.size());
  run(partCount, [&](int part) {
    const std::size_t p = static_cast<std::size_t>(part);
    try {
      std::vector<uint32_t>& below = partial[p];
      below.assign(k * stride_, 0);
      std::vector<uint32_t> counts(stride_, 0);
      // The part holds the values v with bounds[p - 1] <= v < bounds[p].
      std::vector<std::size_t> ends(k);
      std::size_t total = 0;
      for (std::size_t j = 0; j < k; ++j) {
        const std::span<const double> column = columns[j];
        const std::size_t begin = p == 0 ? 0 : firstNotBelow(column, bounds[p - 1]);
        ends[j] = p == bounds.size() ? column.size() : firstNotBelow(column, bounds[p]);
        counts[j] = static_cast<uint32_t>(begin);
        total += ends[j] - begin;
      }
      std::vector<KeyWithPayload> cells(total);
      std::size_t next = 0;
      for (std::size_t j = 0; j < k; ++j) {
        const std::span<const double> column = columns[j];
        for (std::size_t i = counts[j]; i < ends[j]; ++i)
          cells[next++] = {j, comparisonKey(column[i])};
      }
      KeySorter().sort(cells);
      for (std::size_t first = 0; first < cells.size();) {
        std::size_t last = first;
        while (last < cells.size() && cells[last].key == cells[first].key) ++last;
        for (std::size_t c = first; c < last; ++c)
          addBlocks(below.data() + cells[c].payload * stride_, counts.data(), stride_);
        for (std::size_t c = first; c < last; ++c) ++counts[cells[c].payload];
        first = last;
      }
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  });
  if (failed) {
    sizes_.clear();
    return false;
  }
  try {
    below_ = std::move(partial[0]);
  } catch (const std::bad_alloc&) {
    sizes_.clear();
    return false;
  }
  for (std::size_t p = 1; p < partial.size(); ++p)
    for (std::size_t e = 0; e < below_.size(); ++e) below_[e] += partial[p][e];
  return true;
}
