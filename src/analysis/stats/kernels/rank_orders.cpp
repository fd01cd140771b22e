#include "stats/kernels/rank_orders.h"

#include <algorithm>
#include <cstddef>

#include "stats/kernels/widest_vectors.h"

namespace {

// prefix[k] := how many of the rows at sorted positions before k are kept.
void countKeptBefore(const int16_t* __restrict rows, std::size_t n,
                     const int32_t* __restrict kept, int32_t* __restrict prefix) {
  int32_t count = 0;
  prefix[0] = 0;
  for (std::size_t k = 0; k < n; ++k) {
    count += kept[rows[k]];
    prefix[k + 1] = count;
  }
}

// twiceRanks[k] := the doubled rank of x's sorted position k among the kept rows; returns x's
// tie sum. Every kept member of a run of t adds t^2 - 1, so the run adds t^3 - t.
// Independent positions, gathered on vectors.
VELMORA_WIDEST_VECTORS int64_t rankPositions(const int16_t* __restrict rows,
                                             const int16_t* __restrict runStart,
                                             const int16_t* __restrict runEnd, std::size_t n,
                                             const int32_t* __restrict prefix,
                                             const int32_t* __restrict kept,
                                             int32_t* __restrict twiceRanks) {
  int64_t ties = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const int32_t before = prefix[runStart[k]];
    const int32_t through = prefix[runEnd[k]];
    const int32_t t = through - before;  // at most 32767, so t^2 fits
    twiceRanks[k] = before + through + 1;
    ties += kept[rows[k]] * (t * t - 1);
  }
  return ties;
}

// y's tie sum and the sum of the squared differences of doubled ranks over the kept rows,
// x's rank of a row found through its sorted position in x. A row kept for the pair has
// numbers in both columns, so x ranked it; any other row is masked out.
VELMORA_WIDEST_VECTORS void compareRanks(const int16_t* __restrict rows,
                                         const int16_t* __restrict runStart,
                                         const int16_t* __restrict runEnd, std::size_t n,
                                         const int32_t* __restrict prefix,
                                         const int32_t* __restrict kept,
                                         const int16_t* __restrict positionsX,
                                         const int32_t* __restrict twiceRanksX, int64_t& ties,
                                         int64_t& squares) {
  int64_t tieSum = 0, squareSum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const int32_t before = prefix[runStart[k]];
    const int32_t through = prefix[runEnd[k]];
    const int32_t t = through - before;
    const int32_t keep = kept[rows[k]];
    const int32_t rankX = twiceRanksX[positionsX[rows[k]]];
    const int64_t difference = keep * (rankX - (before + through + 1));
    tieSum += keep * (t * t - 1);
    squareSum += difference * difference;
  }
  ties = tieSum;
  squares = squareSum;
}

}  // namespace

void findPositions(std::span<const int16_t> rows, std::span<int16_t> positions) {
  std::fill(positions.begin(), positions.end(), int16_t{0});
  for (std::size_t k = 0; k < rows.size(); ++k)
    positions[static_cast<std::size_t>(rows[k])] = static_cast<int16_t>(k);
}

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
                          std::span<const int32_t> kept, std::span<int32_t> prefix,
                          std::span<int32_t> twiceRanks) {
  KeptRankSums sums;
  countKeptBefore(x.rows.data(), x.rows.size(), kept.data(), prefix.data());
  sums.tiesX = rankPositions(x.rows.data(), x.runStart.data(), x.runEnd.data(), x.rows.size(),
                             prefix.data(), kept.data(), twiceRanks.data());
  countKeptBefore(y.rows.data(), y.rows.size(), kept.data(), prefix.data());
  compareRanks(y.rows.data(), y.runStart.data(), y.runEnd.data(), y.rows.size(), prefix.data(),
               kept.data(), x.positions.data(), twiceRanks.data(), sums.tiesY,
               sums.fourTimesSquaredDifferences);
  return sums;
}
