#include "stats/signed_ranks.h"

#include <algorithm>

#include "stats/probability.h"

namespace {

// Keys from here up hold a NaN magnitude: the bits of +inf moved up by one, plus 2.
constexpr uint64_t kFirstNaNKey = (uint64_t{0x7FF0000000000000} << 1) + 2;

}  // namespace

int64_t twiceNegativeRankSum(std::span<const uint64_t> sortedKeys) {
  // NaNs are never below zero and rank behind every number: only the numbers can add to the
  // sum, and no run of numbers reaches into them.
  const std::size_t numbers = static_cast<std::size_t>(
      std::lower_bound(sortedKeys.begin(), sortedKeys.end(), kFirstNaNKey) - sortedKeys.begin());
  if (numbers == 0) return 0;
  // A run of positions a .. b (0-based) has ranks a + 1 .. b + 1 and mean rank (a + b + 2)/2,
  // so each of its negatives adds a + b + 2 to twice the sum. Runs start and end at random in
  // measured data: the pass selects instead of branching.
  int64_t twiceSum = 0;
  int64_t negativesInRun = 0;
  int64_t runStart = 0;
  uint64_t previous = sortedKeys[0] >> 1;
  for (std::size_t i = 0; i < numbers; ++i) {
    const uint64_t key = sortedKeys[i];
    const int64_t position = static_cast<int64_t>(i);
    const int64_t startsRun = -static_cast<int64_t>((key >> 1) != previous);  // all ones or 0
    twiceSum += (negativesInRun * (runStart + position + 1)) & startsRun;
    negativesInRun &= ~startsRun;
    runStart = (runStart & ~startsRun) | (position & startsRun);
    negativesInRun += static_cast<int64_t>(key & 1);
    previous = key >> 1;
  }
  return twiceSum + negativesInRun * (runStart + static_cast<int64_t>(numbers) + 1);
}

void wilcoxonFromSortedKeys(std::span<const uint64_t> sortedKeys, PairResult& result) {
  result.wilcoxonZ = 0.0;
  if (sortedKeys.size() > 1) {
    const double count = static_cast<double>(sortedKeys.size());
    // Every rank sum is a whole or half number far below 2^53: exact in doubles.
    const double negative = static_cast<double>(twiceNegativeRankSum(sortedKeys)) / 2.0;
    const double positive = count * (count + 1.0) / 2.0 - negative;
    const double smaller = positive <= negative ? positive : negative;
    result.wilcoxonZ = (smaller - count * (count + 1.0) / 4.0) /
                       std::sqrt(count * (count + 1.0) * (2.0 * count + 1.0) / 24.0);
  }
  result.wilcoxonP = normalTwoTailedP(result.wilcoxonZ);
}
