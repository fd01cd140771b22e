// DESCRIPTION
//   Three answers to differences that are not a constant normal spread. The regression-based
//   limits follow a bias and a spread that change with the level; the mean absolute residual
//   of a normal spread σ is σ·√(2/π), hence the factor √(π/2). The non-parametric limits need
//   no normal shape: the 2.5th and 97.5th percentiles with intervals from the binomial
//   distribution of the count below a percentile. The exact intervals of the normal limits
//   replace the approximate variance s²·(1/n + 1.96²/(2(n − 1))) by the distribution of
//   (θ − d̄)·√n/s, a non-central t.
// REFERENCE
//   Bland JM, Altman DG (1999), Measuring agreement in method comparison studies, Stat Methods
//   Med Res 8:135-160, sections 3.2 and 5.2; Carkeet A (2015), Exact parametric confidence
//   intervals for Bland-Altman limits of agreement, Optom Vis Sci 92:e71-e80; David HA,
//   Nagaraja HN (2003), Order Statistics, 3rd ed., Wiley, section 7.1 (distribution-free
//   intervals of quantiles); Hyndman RJ, Fan Y (1996), Sample quantiles in statistical
//   packages, Am Stat 50:361-365 (definition 6).
#include "stats/agreement/difference_limits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <vector>

#include "stats/agreement/answer_table.h"
#include "stats/agreement/exact_distributions.h"
#include "stats/kernels/key_sort.h"

namespace {

constexpr double kNaN = IntervalEstimate::kNaN;

struct Line {
  double intercept = kNaN, slope = kNaN;
};

// Least squares of v on m in two passes; NaN when the means do not differ.
Line leastSquares(const std::vector<double>& m, const std::vector<double>& v) {
  const double n = static_cast<double>(m.size());
  double sm = 0.0, sv = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    sm += m[i];
    sv += v[i];
  }
  const double mm = sm / n, mv = sv / n;
  double smm = 0.0, smv = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    smm += (m[i] - mm) * (m[i] - mm);
    smv += (m[i] - mm) * (v[i] - mv);
  }
  if (!(smm > 0.0)) return {};
  Line line;
  line.slope = smv / smm;
  line.intercept = mv - line.slope * mm;
  return line;
}

RegressionLimits regressionOf(const std::vector<double>& m, const std::vector<double>& d) {
  RegressionLimits out;
  if (m.size() < 3) return out;
  const Line bias = leastSquares(m, d);
  if (!std::isfinite(bias.slope)) return out;
  std::vector<double> residual(m.size());
  for (std::size_t i = 0; i < m.size(); ++i)
    residual[i] = std::fabs(d[i] - (bias.intercept + bias.slope * m[i]));
  const Line spread = leastSquares(m, residual);
  out.defined = true;
  out.biasIntercept = bias.intercept;
  out.biasSlope = bias.slope;
  out.spreadIntercept = spread.intercept;
  out.spreadSlope = spread.slope;
  out.factor = kAgreementLimitFactor * std::sqrt(std::numbers::pi / 2.0);
  const auto [low, high] = std::minmax_element(m.begin(), m.end());
  out.lowestMean = *low;
  out.highestMean = *high;
  return out;
}

// The ranks of the distribution-free interval of the p quantile of n values: l the largest
// rank with P(Bin(n, p) <= l − 1) <= tail, u the smallest with P(Bin(n, p) <= u − 1) >=
// 1 − tail (0 where none), and the coverage between them. They depend on n, p and the
// confidence only, so each thread keeps the last answers.
struct PercentileRanks {
  long long low = 0, high = 0;
  double coverage = kNaN;
};

PercentileRanks percentileRanks(long long n, double p, double confidence) {
  thread_local AnswerTable<PercentileRanks, 2048> answers;
  return answers(static_cast<double>(n), p, confidence, [&] {
    PercentileRanks out;
    const double tail = (1.0 - confidence) / 2.0;
    // The binomial distribution function rises with k.
    {
      long long lo = 1, hi = n;  // search the largest l in 1..n with F(l − 1) <= tail
      while (lo <= hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (binomialProbability(mid - 1, n, p) <= tail) {
          out.low = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
    }
    {
      long long lo = 1, hi = n;  // the smallest u in 1..n with F(u − 1) >= 1 − tail
      while (lo <= hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (binomialProbability(mid - 1, n, p) >= 1.0 - tail) {
          out.high = mid;
          hi = mid - 1;
        } else {
          lo = mid + 1;
        }
      }
    }
    if (out.low >= 1 && out.high >= 1)
      out.coverage =
          binomialProbability(out.high - 1, n, p) - binomialProbability(out.low - 1, n, p);
    return out;
  });
}

PercentileLimit percentileLimit(const std::vector<double>& sorted, double p, double confidence) {
  PercentileLimit out;
  out.fraction = p;
  const long long n = static_cast<long long>(sorted.size());
  out.value.estimate = percentileOf(sorted, p);
  const PercentileRanks ranks = percentileRanks(n, p, confidence);
  const long long l = ranks.low, u = ranks.high;
  if (l >= 1) {
    out.lowRank = static_cast<int>(l);
    out.value.low = sorted[static_cast<std::size_t>(l - 1)];
  }
  if (u >= 1) {
    out.highRank = static_cast<int>(u);
    out.value.high = sorted[static_cast<std::size_t>(u - 1)];
  }
  if (l >= 1 && u >= 1) out.coverage = ranks.coverage;
  return out;
}

}  // namespace

double regressionLimitAt(const RegressionLimits& limits, double mean, int side) {
  if (!limits.defined) return kNaN;
  return limits.biasIntercept + limits.biasSlope * mean +
         side * limits.factor * (limits.spreadIntercept + limits.spreadSlope * mean);
}

double percentileOf(std::span<const double> sorted, double p) {
  const double n = static_cast<double>(sorted.size());
  const double rank = p * (n + 1.0);
  if (sorted.empty() || !(rank >= 1.0) || !(rank <= n)) return kNaN;
  const double whole = std::floor(rank);
  const std::size_t k = static_cast<std::size_t>(whole);  // 1-based rank of the lower neighbour
  const double below = sorted[k - 1];
  if (rank == whole) return below;
  return below + (rank - whole) * (sorted[k] - below);
}

namespace {

// Sorts finite values ascending. Without a -0 among them values that compare equal have the
// same bits, so every sort leaves the same array: here the vectorized sort of their images
// under the order-preserving map of the bits. With a -0 (equal to +0, and either may come
// first) the comparison sort decides, as it always did.
void sortAscending(std::vector<double>& values) {
  if (std::any_of(values.begin(), values.end(),
                  [](double v) { return v == 0.0 && std::signbit(v); })) {
    std::sort(values.begin(), values.end());
    return;
  }
  constexpr uint64_t kSign = uint64_t{1} << 63;
  thread_local KeySorter sorter;
  thread_local std::vector<uint64_t> keys;
  keys.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto bits = std::bit_cast<uint64_t>(values[i]);
    keys[i] = (bits & kSign) != 0 ? ~bits : bits | kSign;
  }
  sorter.sort(keys);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = std::bit_cast<double>((keys[i] & kSign) != 0 ? keys[i] & ~kSign : ~keys[i]);
}

// The means and differences of the scale; false when fewer than two or one is not finite.
bool usableDifferences(std::span<const double> x, std::span<const double> y,
                       DifferenceScale scale, std::vector<double>& m, std::vector<double>& d) {
  agreementDifferences(x, y, scale, m, d);
  return d.size() >= 2 &&
         std::all_of(d.begin(), d.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

RegressionLimits regressionLimits(std::span<const double> x, std::span<const double> y,
                                  DifferenceScale scale) {
  std::vector<double> m, d;
  if (!usableDifferences(x, y, scale, m, d)) return {};
  return regressionOf(m, d);
}

NonparametricLimits nonparametricLimits(std::span<const double> x, std::span<const double> y,
                                        DifferenceScale scale, double confidence) {
  NonparametricLimits out;
  std::vector<double> m, d;
  if (!usableDifferences(x, y, scale, m, d) || !(confidence > 0.0 && confidence < 1.0))
    return out;
  sortAscending(d);
  out.defined = true;
  out.lower = percentileLimit(d, 0.025, confidence);
  out.upper = percentileLimit(d, 0.975, confidence);
  return out;
}

ExactLimitIntervals exactLimitIntervals(std::span<const double> x, std::span<const double> y,
                                        DifferenceScale scale, double confidence) {
  ExactLimitIntervals out;
  std::vector<double> m, d;
  if (!usableDifferences(x, y, scale, m, d) || !(confidence > 0.0 && confidence < 1.0))
    return out;
  const double n = static_cast<double>(d.size());
  double sum = 0.0;
  for (const double v : d) sum += v;
  const double bias = sum / n;
  double squares = 0.0;
  for (const double v : d) squares += (v - bias) * (v - bias);
  const double s = std::sqrt(squares / (n - 1.0));
  const double delta = kAgreementLimitFactor * std::sqrt(n);
  const double tail = (1.0 - confidence) / 2.0;
  const double qLow = noncentralStudentQuantile(tail, n - 1.0, delta);
  const double qHigh = noncentralStudentQuantile(1.0 - tail, n - 1.0, delta);
  const double root = std::sqrt(n);
  out.upper = {bias + kAgreementLimitFactor * s, bias + s * qLow / root, bias + s * qHigh / root,
               kNaN};
  out.lower = {bias - kAgreementLimitFactor * s, bias - s * qHigh / root, bias - s * qLow / root,
               kNaN};
  return out;
}

DifferenceLimits differenceLimits(std::span<const double> x, std::span<const double> y,
                                  DifferenceScale scale, double confidence) {
  DifferenceLimits out;
  out.confidence = confidence;
  out.regression = regressionLimits(x, y, scale);
  out.nonparametric = nonparametricLimits(x, y, scale, confidence);
  out.exact = exactLimitIntervals(x, y, scale, confidence);
  return out;
}
