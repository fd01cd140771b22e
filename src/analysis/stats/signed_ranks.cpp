#include "stats/signed_ranks.h"

#include <algorithm>

#include "stats/probability.h"

std::size_t numberKeys(std::span<const uint64_t> sortedKeys) {
  return static_cast<std::size_t>(
      std::lower_bound(sortedKeys.begin(), sortedKeys.end(), kFirstNaNKey) - sortedKeys.begin());
}

int64_t twiceNegativeRankSum(std::span<const uint64_t> sortedKeys) {
  // NaNs are never below zero and rank behind every number: only the numbers can add to the
  // sum, and no run of numbers reaches into them.
  const std::size_t numbers = numberKeys(sortedKeys);
  if (numbers == 0) return 0;
  NegativeRankSum sum(sortedKeys[0]);
  for (std::size_t i = 0; i < numbers; ++i) sum.add(sortedKeys[i], static_cast<int64_t>(i));
  return sum.twiceSum();
}

void wilcoxonFromSortedKeys(std::span<const uint64_t> sortedKeys, PairResult& result) {
  wilcoxonFromRankSum(sortedKeys.size(),
                      sortedKeys.size() > 1 ? twiceNegativeRankSum(sortedKeys) : 0, result);
}

void wilcoxonFromRankSum(std::size_t count, int64_t twiceNegativeSum, PairResult& result) {
  result.wilcoxonZ = 0.0;
  if (count > 1) {
    const double m = static_cast<double>(count);
    // Every rank sum is a whole or half number far below 2^53: exact in doubles.
    const double negative = static_cast<double>(twiceNegativeSum) / 2.0;
    const double positive = m * (m + 1.0) / 2.0 - negative;
    const double smaller = positive <= negative ? positive : negative;
    result.wilcoxonZ = (smaller - m * (m + 1.0) / 4.0) /
                       std::sqrt(m * (m + 1.0) * (2.0 * m + 1.0) / 24.0);
  }
  result.wilcoxonP = normalTwoTailedP(result.wilcoxonZ);
}
