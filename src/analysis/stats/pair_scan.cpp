#include "stats/pair_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "stats/signed_ranks.h"
#include "worksheet/worksheet.h"
#include "stats/kernels/widest_vectors.h"

#ifdef VELMORA_WRITTEN_VECTORS
#include <immintrin.h>
#endif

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

#ifdef VELMORA_WRITTEN_VECTORS
// The untransformed rows on 512-bit vectors, eight at a time: the filter as masks of the
// comparisons (with the same handling of NaNs as RowFilter), kept[r] from the mask, the kept
// pairs and the keys of their nonzero differences packed to the front by compression and
// stored whole (the lanes past them are overwritten by the next store or left as room). The
// difference, its magnitude and sign are the scalar operations lane by lane, so every key has
// the same bits.
template <bool kPositiveX, bool kPositiveY>
VELMORA_WRITTEN_VECTORS_TARGET PairScan scanRowsOnVectors(
    const double* __restrict columnX, const double* __restrict columnY, std::size_t rows,
    RowFilter filter, std::span<double> pointsX, std::span<double> pointsY,
    int32_t* __restrict kept, uint64_t* __restrict keys) {
  double* __restrict pointX = pointsX.data();
  double* __restrict pointY = pointsY.data();
  const __m512d maxX = _mm512_set1_pd(filter.maxX);
  const __m512d maxY = _mm512_set1_pd(filter.maxY);
  const __m512d empty = _mm512_set1_pd(kEmptyCell);
  const __m512d zero = _mm512_setzero_pd();
  const __m512i magnitudeBits = _mm512_set1_epi64(0x7FFFFFFFFFFFFFFF);
  const __m512i one = _mm512_set1_epi64(1);
  const __m256i ones = _mm256_set1_epi32(1);
  std::size_t count = 0, differences = 0;
  for (std::size_t r = 0; r < rows; r += 8) {
    const std::size_t left = rows - r;
    const bool whole = left >= 8;
    const __mmask8 present = whole ? __mmask8{0xFF} : static_cast<__mmask8>((1u << left) - 1);
    const __m512d x =
        whole ? _mm512_loadu_pd(columnX + r) : _mm512_maskz_loadu_pd(present, columnX + r);
    const __m512d y =
        whole ? _mm512_loadu_pd(columnY + r) : _mm512_maskz_loadu_pd(present, columnY + r);
    __mmask8 keep = present & _mm512_cmp_pd_mask(x, maxX, _CMP_NGT_UQ) &
                    _mm512_cmp_pd_mask(y, maxY, _CMP_NGT_UQ) &
                    _mm512_cmp_pd_mask(x, empty, _CMP_NEQ_UQ) &
                    _mm512_cmp_pd_mask(y, empty, _CMP_NEQ_UQ);
    if constexpr (kPositiveX) keep &= _mm512_cmp_pd_mask(x, zero, _CMP_NLE_UQ);
    if constexpr (kPositiveY) keep &= _mm512_cmp_pd_mask(y, zero, _CMP_NLE_UQ);
    const __m256i keptHere = _mm256_maskz_mov_epi32(keep, ones);
    if (whole) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept + r), keptHere);
    } else {
      _mm256_mask_storeu_epi32(kept + r, present, keptHere);
    }
    _mm512_storeu_pd(pointX + count, _mm512_maskz_compress_pd(keep, x));
    _mm512_storeu_pd(pointY + count, _mm512_maskz_compress_pd(keep, y));
    count += static_cast<unsigned>(__builtin_popcount(keep));
    const __m512d difference = _mm512_sub_pd(x, y);
    const __mmask8 nonzero = keep & _mm512_cmp_pd_mask(difference, zero, _CMP_NEQ_UQ);
    const __mmask8 negative = _mm512_cmp_pd_mask(difference, zero, _CMP_LT_OQ);
    const __m512i magnitude =
        _mm512_and_si512(_mm512_castpd_si512(difference), magnitudeBits);
    const __m512i shifted = _mm512_add_epi64(magnitude, magnitude);  // moved up by one
    const __m512i key = _mm512_mask_or_epi64(shifted, negative, shifted, one);
    _mm512_storeu_si512(keys + differences, _mm512_maskz_compress_epi64(nonzero, key));
    differences += static_cast<unsigned>(__builtin_popcount(nonzero));
  }
  // The upper halves of the vector registers cleared before the baseline code runs, which
  // would otherwise pay for every scalar instruction.
  _mm256_zeroupper();
  PairScan scan;
  scan.sums.pointCount = static_cast<int16_t>(count);
  scan.differenceCount = static_cast<int>(differences);
  scan.summed = false;
  return scan;
}

#endif

}  // namespace

void finishPairScan(std::span<const double> pointX, std::span<const double> pointY,
                    const KeptPairSums& raw, PairScan& scan) {
  // A row left out adds +0.0 to the masked sums, which changes no sum (none is ever -0.0), so
  // the sums of the kept pairs alone have their bits.
  scan.sums.sumX = raw.sumX;
  scan.sums.sumY = raw.sumY;
  scan.sums.squaresX = raw.squaresX;
  scan.sums.squaresY = raw.squaresY;
  scan.sums.products = raw.products;
  notePointValues(pointX.data(), pointY.data(), static_cast<std::size_t>(scan.sums.pointCount),
                  scan.sums);
  scan.summed = true;
}

PairScan scanPair(std::span<const double> columnX, std::span<const double> columnY,
                  int16_t lastDataRow, const AnalysisSettings& settings,
                  std::span<double> pointX, std::span<double> pointY, std::span<int32_t> kept,
                  std::span<uint64_t> keys, KernelInstructions instructions) {
  PairScan scan = scanPairLeavingSums(columnX, columnY, lastDataRow, settings, pointX, pointY,
                                      kept, keys, instructions);
  if (!scan.summed) {
    KeptPairSums raw;
    const std::size_t count = static_cast<std::size_t>(scan.sums.pointCount);
    for (std::size_t i = 0; i < count; ++i) raw.add(pointX[i], pointY[i]);
    finishPairScan(pointX, pointY, raw, scan);
  }
  return scan;
}

PairScan scanPairLeavingSums(std::span<const double> columnX, std::span<const double> columnY,
                             int16_t lastDataRow, const AnalysisSettings& settings,
                             std::span<double> pointX, std::span<double> pointY,
                             std::span<int32_t> kept, std::span<uint64_t> keys,
                             KernelInstructions instructions) {
  const RowFilter filter{settings.maxX, settings.maxY,
                         settings.xAxisLog != 0 || settings.xDataLog != 0,
                         settings.yAxisLog != 0 || settings.yDataLog != 0};
  const std::size_t rows = lastDataRow < 0 ? 0 : static_cast<std::size_t>(lastDataRow) + 1;
  std::fill(kept.begin() + static_cast<std::ptrdiff_t>(rows), kept.end(), int32_t{0});
  const bool dataLog = settings.xDataLog || settings.yDataLog;
#ifdef VELMORA_WRITTEN_VECTORS
  const bool roomForVectors = pointX.size() >= rows + kScanRoom &&
                              pointY.size() >= rows + kScanRoom &&
                              keys.size() >= rows + kScanRoom;
  if (!dataLog && roomForVectors && instructions == KernelInstructions::kWidest &&
      processorHasWrittenVectors()) {
    const auto scan = filter.positiveX
                          ? (filter.positiveY ? scanRowsOnVectors<true, true>
                                              : scanRowsOnVectors<true, false>)
                          : (filter.positiveY ? scanRowsOnVectors<false, true>
                                              : scanRowsOnVectors<false, false>);
    return scan(columnX.data(), columnY.data(), rows, filter, pointX, pointY, kept.data(),
                keys.data());
  }
#else
  (void)instructions;
#endif
  markKeptRows(columnX.data(), columnY.data(), rows, filter, kept.data());
  if (dataLog)
    return scanRows<true>(columnX, columnY, rows, settings, pointX, pointY, kept, keys);
  return scanRows<false>(columnX, columnY, rows, settings, pointX, pointY, kept, keys);
}
