// Ranks with ties at their mean rank. Every rank and rank sum is a whole or half number far
// below 2^53, so the sums are exact in doubles and do not depend on the order a sort gives to
// equal keys.
#include "stats/ranking.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "stats/kernels/sorting.h"

namespace {

// Sums over the values v of first how many values of second come before v in the pooled
// order: those below v, and with kOrEqual those equal to it too. Both groups ascending and
// free of NaN. The merge selects instead of branching (which group leads changes at random in
// measured data), so a step costs the latency of its loads and compare; two such merges with
// different kOrEqual run side by side to overlap those latencies.
template <bool kOrEqual>
struct PrecedingCount {
  std::span<const double> first, second;
  std::size_t i = 0;
  std::size_t j = 0;
  int64_t total = 0;

  bool running() const { return i < first.size() && j < second.size(); }
  void step() {
    const bool secondLeads = kOrEqual ? second[j] <= first[i] : second[j] < first[i];
    total += static_cast<int64_t>(j) & (static_cast<int64_t>(secondLeads) - 1);
    j += secondLeads;
    i += !secondLeads;
  }
  // Once second is used up, every remaining value of first has all of second before it.
  int64_t finish() {
    while (running()) step();
    return total + static_cast<int64_t>((first.size() - i) * second.size());
  }
};

}  // namespace

double rankWithTies(std::span<double> sorted) {
  const int n = static_cast<int>(sorted.size());
  if (n < 1) return 0.0;
  double* const v = sorted.data();
  // Two passes without data-dependent branches (ties come and go at random in measured data),
  // selecting between integers: forward, each position k gets the index at which its run of
  // equal values starts; backward, the run's last index joins it for the mean rank, 1 more
  // than the mean index. Each of the t members of a run adds t^2 - 1 to the tie sum, t^3 - t
  // in all. Ranks and tie sums are whole or half numbers far below 2^53, exact in doubles
  // whatever the order of the sums.
  double previous = v[0];
  int start = 0;
  v[0] = 0.0;
  for (int k = 1; k < n; ++k) {
    const double value = v[k];
    const int newRun = -static_cast<int>(value != previous);  // all ones where a run starts
    start = (start & ~newRun) | (k & newRun);
    previous = value;
    v[k] = start;
  }
  int64_t tieSum = 0;
  int end = n - 1;
  int nextStart = n;
  for (int k = n - 1; k >= 0; --k) {
    const int runStart = static_cast<int>(v[k]);
    end = nextStart == k + 1 ? k : end;
    const int64_t t = end - runStart + 1;
    tieSum += t * t - 1;
    v[k] = 0.5 * (runStart + end + 2);
    nextStart = runStart;
  }
  return static_cast<double>(tieSum);
}

// Sum of the pooled ranks of the values of first, both groups sorted ascending: a merge walks
// the groups in pooled order, and each run of equal values (across both groups) takes the mean
// of the ranks it spans, as rankWithTies gives it. A NaN equals nothing and is a run of its own.
double pooledRankSum(std::span<const double> first, std::span<const double> second) {
  std::size_t i = 0;
  std::size_t j = 0;
  double placed = 0.0;
  double sum = 0.0;
  while (i < first.size() || j < second.size()) {
    const bool fromFirst =
        j == second.size() || (i < first.size() && orderKey(first[i]) <= orderKey(second[j]));
    const double value = fromFirst ? first[i] : second[j];
    double inFirst = 0.0;
    double inSecond = 0.0;
    for (; i < first.size() && first[i] == value; ++i) inFirst += 1.0;
    for (; j < second.size() && second[j] == value; ++j) inSecond += 1.0;
    if (inFirst + inSecond == 0.0) {
      if (fromFirst) {
        ++i;
        inFirst = 1.0;
      } else {
        ++j;
        inSecond = 1.0;
      }
    }
    const double runLength = inFirst + inSecond;
    sum += inFirst * (placed + (runLength + 1.0) / 2.0);
    placed += runLength;
  }
  return sum;
}

// pooledRankSum without NaN. A value of first has its rank within first plus the number of
// values of second below it, plus half the number equal to it (its share of the tied run's
// mean rank); the ranks within first add up to n(n + 1)/2. Every term is a whole number
// below 2^53 until the final halving, so the sum is exact and equals pooledRankSum's.
double rankSumByCounts(std::span<const double> first, std::span<const double> second) {
  PrecedingCount<false> below{first, second};
  PrecedingCount<true> upTo{first, second};
  while (below.running() && upTo.running()) {
    below.step();
    upTo.step();
  }
  const int64_t n = static_cast<int64_t>(first.size());
  const int64_t twiceSum = n * (n + 1) + below.finish() + upTo.finish();
  return static_cast<double>(twiceSum) / 2.0;
}

// The order keys put NaNs of either sign at the two ends of a sorted group.
bool holdsNaN(std::span<const double> sorted) {
  return !sorted.empty() && (std::isnan(sorted.front()) || std::isnan(sorted.back()));
}
