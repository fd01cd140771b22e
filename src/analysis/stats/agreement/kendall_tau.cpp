// DESCRIPTION
//   Knight's O(n log n) count: the pairs sorted by x then y (two stable radix passes), the ties
//   counted along the runs, and the discordant pairs as the exchanges a sort by y makes (the
//   pairs a stable order by y puts against the x order, counted over a Fenwick tree).
// REFERENCE
//   Knight WR (1966), A computer method for calculating Kendall's tau with ungrouped data,
//   J Am Stat Assoc 61:436-439; Kendall MG (1970), Rank Correlation Methods, 4th ed., Griffin,
//   ch. 3-4.
#include "stats/agreement/kendall_tau.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "stats/agreement/exact_distributions.h"
#include "stats/kernels/radix_order.h"

namespace {

// Σ over the runs of equal values in sorted of t(t−1)/2, and the sums of the variance.
struct TieSums {
  int64_t pairs = 0;
  double a = 0.0;  // Σt(t−1)(2t+5)
  double b = 0.0;  // Σt(t−1)(t−2)
  double c = 0.0;  // Σt(t−1)
};

void addRun(TieSums& s, int64_t t) {
  const double d = static_cast<double>(t);
  s.pairs += t * (t - 1) / 2;
  s.a += d * (d - 1.0) * (2.0 * d + 5.0);
  s.b += d * (d - 1.0) * (d - 2.0);
  s.c += d * (d - 1.0);
}

// The pairs i < j with v[i] > v[j], and v sorted ascending into sorted: a stable order of v
// (equal values keep their places, so no pair of them is counted) and the pairs it puts
// against the given order, counted over a Fenwick tree of the places.
int64_t exchanges(std::span<const double> v, std::vector<double>& sorted) {
  const std::size_t n = v.size();
  thread_local RadixSpace space;
  thread_local std::vector<int32_t> order, places, tree;
  order.resize(n);
  std::iota(order.begin(), order.end(), int32_t{0});
  stableOrderByValue(v, order, space);
  places.resize(n);
  sorted.resize(n);
  for (std::size_t t = 0; t < n; ++t) {
    places[static_cast<std::size_t>(order[t])] = static_cast<int32_t>(t);
    sorted[t] = v[static_cast<std::size_t>(order[t])];
  }
  tree.assign(n + 1, 0);
  int64_t count = 0;
  const auto size = static_cast<int32_t>(n);
  for (int32_t i = 0; i < size; ++i) {
    const int32_t place = places[static_cast<std::size_t>(i)] + 1;
    int64_t before = 0;  // earlier values placed before this one
    for (int32_t k = place; k > 0; k -= k & -k) before += tree[static_cast<std::size_t>(k)];
    count += i - before;
    for (int32_t k = place; k <= size; k += k & -k) ++tree[static_cast<std::size_t>(k)];
  }
  return count;
}

}  // namespace

KendallTau kendallTau(std::span<const double> x, std::span<const double> y) {
  const std::size_t n = std::min(x.size(), y.size());
  if (n < 3) return kendallTauOfOrderedPoints(x.first(n), y.first(n));
  // By x, then y: stable orders by y, then by x (-0 and +0 are equal in both, as they are to
  // the comparisons of the count; points equal in both keep their place, and swapping such
  // points changes none of the counts).
  thread_local RadixSpace space;
  thread_local std::vector<int32_t> order;
  thread_local std::vector<double> xs, ys;
  order.resize(n);
  std::iota(order.begin(), order.end(), int32_t{0});
  stableOrderByValue(y.first(n), order, space);
  stableOrderByValue(x.first(n), order, space);
  xs.resize(n);
  ys.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    xs[i] = x[order[i]];
    ys[i] = y[order[i]];
  }
  return kendallTauOfOrderedPoints(xs, ys);
}

KendallTau kendallTauOfOrderedPoints(std::span<const double> x, std::span<const double> y) {
  KendallTau out;
  const std::size_t n = std::min(x.size(), y.size());
  out.n = static_cast<int>(n);
  if (n < 3) return out;
  TieSums tx, ty;
  int64_t tiedBoth = 0;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && x[j] == x[i]) ++j;
    addRun(tx, static_cast<int64_t>(j - i));
    for (std::size_t k = i; k < j;) {
      std::size_t m = k + 1;
      while (m < j && y[m] == y[k]) ++m;
      tiedBoth += static_cast<int64_t>((m - k) * (m - k - 1) / 2);
      k = m;
    }
    i = j;
  }
  thread_local std::vector<double> ys;
  const int64_t swaps = exchanges(y.first(n), ys);
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && ys[j] == ys[i]) ++j;
    addRun(ty, static_cast<int64_t>(j - i));
    i = j;
  }
  const int64_t total = static_cast<int64_t>(n) * static_cast<int64_t>(n - 1) / 2;
  out.tiedX = tx.pairs;
  out.tiedY = ty.pairs;
  out.discordant = swaps;
  out.concordant = total - tx.pairs - ty.pairs + tiedBoth - swaps;
  const double s = static_cast<double>(out.concordant - out.discordant);
  const double denominator = std::sqrt(static_cast<double>(total - tx.pairs)) *
                             std::sqrt(static_cast<double>(total - ty.pairs));
  if (denominator > 0.0) out.tau = s / denominator;
  const double d = static_cast<double>(n);
  const double variance = (d * (d - 1.0) * (2.0 * d + 5.0) - tx.a - ty.a) / 18.0 +
                          tx.b * ty.b / (9.0 * d * (d - 1.0) * (d - 2.0)) +
                          tx.c * ty.c / (2.0 * d * (d - 1.0));
  if (variance > 0.0 && denominator > 0.0) {
    out.z = s / std::sqrt(variance);
    out.p = std::min(1.0, 2.0 * normalProbability(-std::fabs(out.z)));
  }
  return out;
}
