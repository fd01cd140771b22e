// DESCRIPTION
//   Knight's O(n log n) count: the pairs sorted by x then y (two stable radix passes), the ties counted along the runs,
//   and the discordant pairs as the exchanges of a merge sort by y.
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

// Exchanges of a stable merge sort of v (the pairs i < j with v[i] > v[j]).
int64_t exchanges(std::vector<double>& v, std::vector<double>& buffer) {
  const std::size_t n = v.size();
  buffer.resize(n);
  int64_t count = 0;
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (v[j] < v[i]) {
          count += static_cast<int64_t>(mid - i);
          buffer[k++] = v[j++];
        } else {
          buffer[k++] = v[i++];
        }
      }
      while (i < mid) buffer[k++] = v[i++];
      while (j < hi) buffer[k++] = v[j++];
    }
    v.swap(buffer);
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
  thread_local std::vector<double> ys, buffer;
  ys.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
  const int64_t swaps = exchanges(ys, buffer);  // ys is now sorted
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
