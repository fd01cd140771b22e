#include "stats/pair_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "stats/signed_ranks.h"
#include "worksheet/worksheet.h"
#include "stats/kernels/widest_vectors.h"

namespace {

// The filters of the untransformed values, as plain comparisons combined without branches
// (which rows pass changes at random). A NaN passes every comparison's negation as extractPair
// lets it pass.
struct RowFilter {
  double maxX, maxY;
  bool positiveX, positiveY;  // a logarithm (axis or data) needs the value above 0

  bool keeps(double x, double y) const {
    return !(x > maxX) & !(y > maxY) & (x != kEmptyCell) & (y != kEmptyCell) &
           !(positiveX & (x <= 0.0)) & !(positiveY & (y <= 0.0));
  }
};

// kept[r] := whether row r passes the filter. Plain comparisons of independent rows, built
// for the widest vector instructions the processor has.
VELMORA_WIDEST_VECTORS void markKeptRows(const double* __restrict columnX,
                                         const double* __restrict columnY, std::size_t rows,
                                         RowFilter filter, int32_t* __restrict kept) {
  for (std::size_t r = 0; r < rows; ++r) kept[r] = filter.keeps(columnX[r], columnY[r]);
}

// Whether each variable is constant over the kept pairs and every value finite: counts of
// comparisons of independent points, without a branch, vectorized.
VELMORA_WIDEST_VECTORS void notePointValues(const double* __restrict x,
                                            const double* __restrict y, std::size_t count,
                                            PairSums& sums) {
  if (count == 0) return;
  const double firstX = x[0], firstY = y[0], firstDifference = x[0] - y[0];
  constexpr double kLargest = std::numeric_limits<double>::max();
  uint64_t differentX = 0, differentY = 0, notFinite = 0, otherDifferences = 0;
  // Magnitudes order as their bits, so the largest is a maximum of whole numbers (it is read
  // only when every value is finite).
  uint64_t largest = 0;
  for (std::size_t i = 0; i < count; ++i) {
    differentX += x[i] != firstX;  // a NaN differs from everything, itself included
    differentY += y[i] != firstY;
    notFinite += !(std::fabs(x[i]) <= kLargest) | !(std::fabs(y[i]) <= kLargest);
    otherDifferences += x[i] - y[i] != firstDifference;
    const uint64_t magnitudeX = std::bit_cast<uint64_t>(std::fabs(x[i]));
    const uint64_t magnitudeY = std::bit_cast<uint64_t>(std::fabs(y[i]));
    largest = std::max(largest, std::max(magnitudeX, magnitudeY));
  }
  sums.constantX = differentX == 0;
  sums.constantY = differentY == 0;
  sums.finite = notFinite == 0;
  sums.equalDifferences = otherDifferences == 0;
  sums.largest = std::bit_cast<double>(largest);
}

// +0.0 in place of a value whose row is left out (mask 0), the value itself under mask ~0.
double masked(double value, uint64_t mask) {
  return std::bit_cast<double>(std::bit_cast<uint64_t>(value) & mask);
}

template <bool kDataLog>
PairScan scanRows(std::span<const double> columnX, std::span<const double> columnY,
                  std::size_t rows, const AnalysisSettings& settings, std::span<double> pointX,
                  std::span<double> pointY, std::span<const int32_t> kept,
                  std::span<uint64_t> keys) {
  double sumX = 0.0, sumY = 0.0, squaresX = 0.0, squaresY = 0.0, products = 0.0;
  std::size_t count = 0;
  std::size_t differences = 0;
  for (std::size_t r = 0; r < rows; ++r) {
    double x = columnX[r];
    double y = columnY[r];
    const int32_t keep = kept[r];
    if constexpr (kDataLog) {
      if (keep && settings.xDataLog) x = std::log10(x);
      if (keep && settings.yDataLog) y = std::log10(y);
    }
    // Every row writes at the next free place; only a kept row moves it on.
    pointX[count] = x;
    pointY[count] = y;
    count += keep;
    const uint64_t mask = -static_cast<uint64_t>(keep);
    const double keptX = masked(x, mask);
    const double keptY = masked(y, mask);
    sumX += keptX;
    sumY += keptY;
    squaresX += keptX * keptX;
    squaresY += keptY * keptY;
    products += keptX * keptY;
    const double difference = x - y;
    keys[differences] = signedRankKey(difference);
    differences += keep & (difference != 0.0);
  }
  PairScan scan;
  scan.sums.sumX = sumX;
  scan.sums.sumY = sumY;
  scan.sums.squaresX = squaresX;
  scan.sums.squaresY = squaresY;
  scan.sums.products = products;
  scan.sums.pointCount = static_cast<int16_t>(count);
  notePointValues(pointX.data(), pointY.data(), count, scan.sums);
  scan.differenceCount = static_cast<int>(differences);
  return scan;
}

}  // namespace

PairScan scanPair(std::span<const double> columnX, std::span<const double> columnY,
                  int16_t lastDataRow, const AnalysisSettings& settings,
                  std::span<double> pointX, std::span<double> pointY, std::span<int32_t> kept,
                  std::span<uint64_t> keys) {
  const RowFilter filter{settings.maxX, settings.maxY,
                         settings.xAxisLog != 0 || settings.xDataLog != 0,
                         settings.yAxisLog != 0 || settings.yDataLog != 0};
  const std::size_t rows = lastDataRow < 0 ? 0 : static_cast<std::size_t>(lastDataRow) + 1;
  markKeptRows(columnX.data(), columnY.data(), rows, filter, kept.data());
  std::fill(kept.begin() + static_cast<std::ptrdiff_t>(rows), kept.end(), int32_t{0});
  if (settings.xDataLog || settings.yDataLog)
    return scanRows<true>(columnX, columnY, rows, settings, pointX, pointY, kept, keys);
  return scanRows<false>(columnX, columnY, rows, settings, pointX, pointY, kept, keys);
}
