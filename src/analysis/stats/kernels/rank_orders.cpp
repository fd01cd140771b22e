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

// Both columns' tie sums and the sum of the squared differences of doubled ranks over the
// kept rows, each row's doubled ranks P(s) + P(e) + 1 read through its run bounds in x and in
// y (the two + 1 cancel in the difference). Every member of a run of t kept values adds
// t^2 - 1, so the run adds t^3 - t. A row that is not kept (its bounds may be 0) is masked
// out. Independent rows, gathered on vectors.
VELMORA_WIDEST_VECTORS void compareRowRanks(const int16_t* __restrict startX,
                                            const int16_t* __restrict endX,
                                            const int16_t* __restrict startY,
                                            const int16_t* __restrict endY, std::size_t rows,
                                            const int32_t* __restrict prefixX,
                                            const int32_t* __restrict prefixY,
                                            const int32_t* __restrict kept, KeptRankSums& sums) {
  int64_t tiesX = 0, tiesY = 0, squares = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    const int32_t beforeX = prefixX[startX[r]];
    const int32_t throughX = prefixX[endX[r]];
    const int32_t beforeY = prefixY[startY[r]];
    const int32_t throughY = prefixY[endY[r]];
    const int32_t keep = kept[r];
    const int32_t tX = throughX - beforeX;  // at most 32767, so t^2 fits
    const int32_t tY = throughY - beforeY;
    const int64_t difference = keep * ((beforeX + throughX) - (beforeY + throughY));
    tiesX += keep * (tX * tX - 1);
    tiesY += keep * (tY * tY - 1);
    squares += difference * difference;
  }
  sums.tiesX = tiesX;
  sums.tiesY = tiesY;
  sums.fourTimesSquaredDifferences = squares;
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

void findRunsOfRows(std::span<const int16_t> rows, std::span<const int16_t> runStart,
                    std::span<const int16_t> runEnd, std::span<int16_t> startOfRow,
                    std::span<int16_t> endOfRow) {
  std::fill(startOfRow.begin(), startOfRow.end(), int16_t{0});
  std::fill(endOfRow.begin(), endOfRow.end(), int16_t{0});
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t row = static_cast<std::size_t>(rows[k]);
    startOfRow[row] = runStart[k];
    endOfRow[row] = runEnd[k];
  }
}

KeptRankSums keptRankSums(const ColumnOrder& x, const ColumnOrder& y,
                          std::span<const int32_t> kept, std::span<int32_t> prefixX,
                          std::span<int32_t> prefixY) {
  KeptRankSums sums;
  countKeptBefore(x.rows.data(), x.rows.size(), kept.data(), prefixX.data());
  countKeptBefore(y.rows.data(), y.rows.size(), kept.data(), prefixY.data());
  compareRowRanks(x.runStartOfRow.data(), x.runEndOfRow.data(), y.runStartOfRow.data(),
                  y.runEndOfRow.data(), kept.size(), prefixX.data(), prefixY.data(),
                  kept.data(), sums);
  return sums;
}
