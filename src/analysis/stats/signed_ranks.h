// The Wilcoxon matched-pairs signed-rank test on one array of keys. Each nonzero difference d
// of a pair is one 64-bit key: the bits of |d| (a non-negative double orders as its bits)
// moved up by one, with d < 0 in the lowest bit. One ascending sort of the keys orders the
// differences by |d|, and a run of equal |d| is a run of keys equal above the lowest bit, so
// one pass gives every tied run its mean rank and the negatives' share of the ranks.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "stats/pair_result.h"

// The key of a nonzero difference. A NaN difference (from a NaN cell) counts as not below
// zero, whatever its sign bit, and sorts behind every number.
inline uint64_t signedRankKey(double difference) {
  const uint64_t magnitude = std::bit_cast<uint64_t>(std::fabs(difference));
  return (magnitude << 1) | static_cast<uint64_t>(difference < 0.0);
}

// Keys from here up hold a NaN magnitude: the bits of +inf moved up by one, plus 2.
inline constexpr uint64_t kFirstNaNKey = (uint64_t{0x7FF0000000000000} << 1) + 2;

// How many of the ascending keys are numbers (the NaNs come behind them).
std::size_t numberKeys(std::span<const uint64_t> sortedKeys);

// Twice the negative rank sum built up key by key: the ascending keys of numbers at positions
// 0, 1, 2, ... given in turn. Without ties the negative at position i has rank i + 1. A run of
// equal |d| at positions a .. b holds its p positives first (their keys are the lower), then
// its m negatives at a + p .. b, each of mean rank (a + b + 2)/2: against 2(i + 1) summed over
// them, twice their sum is short by exactly p·m. So twice the sum is the sum of 2(i + 1) over
// the negatives less, for each negative, the positives of its run before it. Whole numbers
// throughout; each step selects instead of branching (runs start and end at random).
class NegativeRankSum {
 public:
  explicit NegativeRankSum(uint64_t firstKey) : previous_(firstKey >> 1) {}

  void add(uint64_t key, int64_t position) {
    const uint64_t magnitude = key >> 1;
    const int64_t negative = static_cast<int64_t>(key & 1);
    const int64_t sameRun = -static_cast<int64_t>(magnitude == previous_);  // all ones or 0
    positivesInRun_ = (positivesInRun_ & sameRun) + (1 - negative);
    shortfall_ += positivesInRun_ & -negative;
    ranks_ += (2 * position + 2) & -negative;
    previous_ = magnitude;
  }
  // The sum once the keys of numbers have been added.
  int64_t twiceSum() const { return ranks_ - shortfall_; }

 private:
  int64_t ranks_ = 0;
  int64_t shortfall_ = 0;
  int64_t positivesInRun_ = 0;
  uint64_t previous_;
};

// Twice the sum of the ranks of the negative differences (ranks 1 .. m of the ascending
// keys, a run of equal |d| at its mean rank; each NaN is a run of its own). Whole numbers
// throughout, so the sum is exact.
int64_t twiceNegativeRankSum(std::span<const uint64_t> sortedKeys);

// wilcoxonZ (<= 0; no continuity or tie correction) and wilcoxonP from the ascending keys of
// the m nonzero differences; z = 0 when m <= 1.
void wilcoxonFromSortedKeys(std::span<const uint64_t> sortedKeys, PairResult& result);

// The same from the count of nonzero differences and twiceNegativeRankSum of their keys.
void wilcoxonFromRankSum(std::size_t count, int64_t twiceNegativeSum, PairResult& result);
