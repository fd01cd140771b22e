#include "stats/rank_orders.h"

#include <cstddef>

namespace {

// prefix[k] := how many of the rows at sorted positions before k are kept.
void countKeptBefore(const ColumnOrder& order, std::span<const uint8_t> kept,
                     std::span<int32_t> prefix) {
  int32_t count = 0;
  prefix[0] = 0;
  for (std::size_t k = 0; k < order.rows.size(); ++k) {
    count += kept[static_cast<std::size_t>(order.rows[k])];
    prefix[k + 1] = count;
  }
}

}  // namespace

void findEqualRuns(std::span<const double> sorted, std::span<int16_t> runStart,
                   std::span<int16_t> runEnd) {
  const std::size_t n = sorted.size();
  int16_t start = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && sorted[k] != sorted[k - 1]) start = static_cast<int16_t>(k);
    runStart[k] = start;
  }
  int16_t end = static_cast<int16_t>(n);
  for (std::size_t k = n; k-- > 0;) {
    if (k + 1 < n && sorted[k] != sorted[k + 1]) end = static_cast<int16_t>(k + 1);
    runEnd[k] = end;
  }
}

KeptRankSums keptRankSums(const ColumnOrder& x, const ColumnOrder& y,
                          std::span<const uint8_t> kept, std::span<int32_t> prefix,
                          std::span<int32_t> twiceRanks) {
  KeptRankSums sums;
  // Every kept member of a run of t adds t^2 - 1, so the run adds t^3 - t.
  countKeptBefore(x, kept, prefix);
  for (std::size_t k = 0; k < x.rows.size(); ++k) {
    const std::size_t row = static_cast<std::size_t>(x.rows[k]);
    const int32_t before = prefix[static_cast<std::size_t>(x.runStart[k])];
    const int32_t through = prefix[static_cast<std::size_t>(x.runEnd[k])];
    const int64_t t = through - before;
    twiceRanks[row] = before + through + 1;
    sums.tiesX += kept[row] * (t * t - 1);
  }
  countKeptBefore(y, kept, prefix);
  for (std::size_t k = 0; k < y.rows.size(); ++k) {
    const std::size_t row = static_cast<std::size_t>(y.rows[k]);
    const int32_t before = prefix[static_cast<std::size_t>(y.runStart[k])];
    const int32_t through = prefix[static_cast<std::size_t>(y.runEnd[k])];
    const int64_t t = through - before;
    // A row kept for the pair has numbers in both columns, so x ranked it above; any other
    // row's entry is left from an earlier pair and masked out.
    const int64_t difference = kept[row] * (twiceRanks[row] - (before + through + 1));
    sums.tiesY += kept[row] * (t * t - 1);
    sums.fourTimesSquaredDifferences += difference * difference;
  }
  return sums;
}
