// The Wilcoxon matched-pairs signed-rank test on one array of keys. Each nonzero difference d
// of a pair is one 64-bit key: the bits of |d| (a non-negative double orders as its bits)
// moved up by one, with d < 0 in the lowest bit. One ascending sort of the keys orders the
// differences by |d|, and a run of equal |d| is a run of keys equal above the lowest bit, so
// one pass gives every tied run its mean rank and the negatives' share of the ranks.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "stats/pair_result.h"

// The key of a nonzero difference. A NaN difference (from a NaN cell) counts as not below
// zero, whatever its sign bit, and sorts behind every number.
inline uint64_t signedRankKey(double difference) {
  const uint64_t magnitude = std::bit_cast<uint64_t>(std::fabs(difference));
  return (magnitude << 1) | static_cast<uint64_t>(difference < 0.0);
}

// Twice the sum of the ranks of the negative differences (ranks 1 .. m of the ascending
// keys, a run of equal |d| at its mean rank; each NaN is a run of its own). Whole numbers
// throughout, so the sum is exact.
int64_t twiceNegativeRankSum(std::span<const uint64_t> sortedKeys);

// wilcoxonZ (<= 0; no continuity or tie correction) and wilcoxonP from the ascending keys of
// the m nonzero differences; z = 0 when m <= 1.
void wilcoxonFromSortedKeys(std::span<const uint64_t> sortedKeys, PairResult& result);
