#include "stats/kernels/rank_orders.h"

#include <algorithm>
#include <cstddef>

#include "stats/kernels/widest_vectors.h"

namespace {

// prefixX[k] and prefixY[k] := how many of the rows at sorted positions before k are kept, for
// both columns in one loop: two chains of additions, each waiting on its gathered mark, which
// run side by side.
void countKeptBeforeBoth(const int16_t* __restrict rowsX, std::size_t nx,
                         const int16_t* __restrict rowsY, std::size_t ny,
                         const int32_t* __restrict kept, int32_t* __restrict prefixX,
                         int32_t* __restrict prefixY) {
  int32_t countX = 0, countY = 0;
  prefixX[0] = 0;
  prefixY[0] = 0;
  const std::size_t both = std::min(nx, ny);
  std::size_t k = 0;
  for (; k < both; ++k) {
    countX += kept[rowsX[k]];
    countY += kept[rowsY[k]];
    prefixX[k + 1] = countX;
    prefixY[k + 1] = countY;
  }
  for (std::size_t j = k; j < nx; ++j) {
    countX += kept[rowsX[j]];
    prefixX[j + 1] = countX;
  }
  for (std::size_t j = k; j < ny; ++j) {
    countY += kept[rowsY[j]];
    prefixY[j + 1] = countY;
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
  countKeptBeforeBoth(x.rows.data(), x.rows.size(), y.rows.data(), y.rows.size(), kept.data(),
                      prefixX.data(), prefixY.data());
  return keptRankSumsOfCounts(x, y, kept, prefixX, prefixY);
}

KeptRankSums keptRankSumsOfCounts(const ColumnOrder& x, const ColumnOrder& y,
                                  std::span<const int32_t> kept,
                                  std::span<const int32_t> prefixX,
                                  std::span<const int32_t> prefixY) {
  KeptRankSums sums;
  compareRowRanks(x.runStartOfRow.data(), x.runEndOfRow.data(), y.runStartOfRow.data(),
                  y.runEndOfRow.data(), kept.size(), prefixX.data(), prefixY.data(),
                  kept.data(), sums);
  return sums;
}
