// Extraction of a pair in one pass that also forms what the statistics need of every row: the
// raw sums of the kept pairs, which rows were kept, and the Wilcoxon key of every nonzero
// difference. The rows are taken in order and each sum is added in that order, as the
// statistics would add them over the kept pairs, so every sum has the same bits; a row left
// out adds +0.0, which changes no sum (each starts at +0.0, so none is ever -0.0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/analysis_settings.h"
#include "stats/kernels/pair_sums.h"
#include "stats/kernels/widest_vectors.h"

struct PairScan {
  PairSums sums;
  int differenceCount = 0;  // keys written: the kept pairs whose difference is not 0
  // False when the scan left the raw sums to finishPairScan (sums then holds pointCount only).
  bool summed = true;
};

// The raw sums of kept pairs, added one pair after another in their order.
struct KeptPairSums {
  double sumX = 0.0, sumY = 0.0, squaresX = 0.0, squaresY = 0.0, products = 0.0;

  void add(double x, double y) {
    sumX += x;
    sumY += y;
    squaresX += x * x;
    squaresY += y * y;
    products += x * y;
  }
};

// Entries of pointX, pointY and keys beyond the rows scanned that let the scan store whole
// vectors (without them it takes the portable loop).
inline constexpr std::size_t kScanRoom = 8;

// The kept pairs of rows 0 .. lastDataRow of the two columns, as extractPair keeps them
// without the resampling perturbation, into pointX / pointY (lastDataRow + 1 entries each);
// kept[r] := 1 for a kept row, 0 for every other of the rows entries; keys (lastDataRow + 1
// entries) receive signedRankKey of each kept pair's nonzero difference x - y, in row order.
// With kWidest and kScanRoom more entries in pointX, pointY and keys, untransformed values are
// scanned on 512-bit vectors where the processor has them (the same results).
PairScan scanPair(std::span<const double> columnX, std::span<const double> columnY,
                  int16_t lastDataRow, const AnalysisSettings& settings,
                  std::span<double> pointX, std::span<double> pointY, std::span<int32_t> kept,
                  std::span<uint64_t> keys,
                  KernelInstructions instructions = KernelInstructions::kWidest);

// The same, except that where the rows were scanned on vectors the raw sums are left: the
// caller adds the kept pairs into a KeptPairSums in their order (with other work beside) and
// gives it to finishPairScan.
PairScan scanPairLeavingSums(std::span<const double> columnX, std::span<const double> columnY,
                             int16_t lastDataRow, const AnalysisSettings& settings,
                             std::span<double> pointX, std::span<double> pointY,
                             std::span<int32_t> kept, std::span<uint64_t> keys,
                             KernelInstructions instructions = KernelInstructions::kWidest);

// The scan completed from the raw sums of its kept pairs pointX, pointY (summed := true).
void finishPairScan(std::span<const double> pointX, std::span<const double> pointY,
                    const KeptPairSums& raw, PairScan& scan);
