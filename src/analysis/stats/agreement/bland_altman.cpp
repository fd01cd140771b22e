// DESCRIPTION
//   The limits of agreement bias ± 1.96·s of the differences, the confidence interval of the
//   bias from Student's t, and that of each limit from the approximate variance of a limit,
//   s²·(1/n + 1.96²/(2(n−1))). Means and sums of squares are taken in two passes.
// REFERENCE
//   Bland JM, Altman DG (1986), Statistical methods for assessing agreement between two
//   methods of clinical measurement, Lancet i:307-310; Bland JM, Altman DG (1999), Measuring
//   agreement in method comparison studies, Stat Methods Med Res 8:135-160.
#include "stats/agreement/bland_altman.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/power_of_two_scale.h"

namespace {

constexpr double kLimitFactor = 1.96;

double mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (const double e : v) sum += e;
  return sum / static_cast<double>(v.size());
}

// The least-squares line of d on m, with its slope's limits and p.
void fitTrend(const std::vector<double>& m, const std::vector<double>& d, BlandAltman& out) {
  const double n = static_cast<double>(m.size());
  if (m.size() < 3) return;
  const double mm = mean(m), md = mean(d);
  double smm = 0.0, smd = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    smm += (m[i] - mm) * (m[i] - mm);
    smd += (m[i] - mm) * (d[i] - md);
  }
  if (!(smm > 0.0)) return;
  const double slope = smd / smm;
  out.trendIntercept = md - slope * mm;
  double residuals = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double r = d[i] - md - slope * (m[i] - mm);
    residuals += r * r;
  }
  const double se = std::sqrt(residuals / (n - 2.0) / smm);
  const double t = studentQuantile(0.975, n - 2.0);
  out.trendSlope.estimate = slope;
  out.trendSlope.standardError = se;
  out.trendSlope.low = slope - t * se;
  out.trendSlope.high = slope + t * se;
  // Differences exactly on a line: no spread, so the slope is certain (p 0) unless it is 0.
  if (se == 0.0)
    out.trendP = slope == 0.0 ? 1.0 : 0.0;
  else
    out.trendP = studentTwoTailedProbability(slope / se, n - 2.0);
}

}  // namespace

void agreementDifferences(std::span<const double> x, std::span<const double> y,
                          DifferenceScale scale, std::vector<double>& means,
                          std::vector<double>& differences, std::vector<int>* leftOut) {
  const std::size_t n = std::min(x.size(), y.size());
  means.clear();
  differences.clear();
  means.reserve(n);
  differences.reserve(n);
  if (leftOut != nullptr) leftOut->clear();
  for (std::size_t i = 0; i < n; ++i) {
    // Halves first: the sum of two values near the largest double would overflow.
    const double mean = x[i] / 2.0 + y[i] / 2.0;
    const double difference = y[i] - x[i];
    if (scale == DifferenceScale::Percent) {
      if (!(mean > 0.0)) {
        if (leftOut != nullptr) leftOut->push_back(static_cast<int>(i));
        continue;
      }
      means.push_back(mean);
      differences.push_back(100.0 * difference / mean);
      continue;
    }
    means.push_back(mean);
    differences.push_back(difference);
  }
}

std::string leftOutPairsText(std::span<const double> x, std::span<const double> y,
                             const std::vector<int>& leftOut) {
  constexpr std::size_t kNamed = 8;
  std::string text = leftOut.size() == 1 ? "pair " : "pairs ";
  const std::size_t named = std::min(leftOut.size(), kNamed);
  for (std::size_t k = 0; k < named; ++k) {
    const auto i = static_cast<std::size_t>(leftOut[k]);
    if (k > 0) text += k + 1 == named && leftOut.size() <= kNamed ? " and " : ", ";
    text += std::to_string(i + 1) + " (x " + shortestNumberText(x[i]) + ", y " +
            shortestNumberText(y[i]) + ")";
  }
  if (leftOut.size() > kNamed) text += " and " + std::to_string(leftOut.size() - kNamed) + " more";
  return text;
}

namespace {

BlandAltman unscaledBlandAltman(std::span<const double> x, std::span<const double> y,
                                DifferenceScale scale) {
  BlandAltman out;
  std::vector<double> m, d;
  agreementDifferences(x, y, scale, m, d, &out.leftOut);
  out.n = static_cast<int>(d.size());
  if (d.size() < 2 || !std::all_of(d.begin(), d.end(), [](double v) { return std::isfinite(v); }))
    return out;
  out.defined = true;
  const double n = static_cast<double>(d.size());
  const double bias = mean(d);
  double squares = 0.0;
  for (const double v : d) squares += (v - bias) * (v - bias);
  const double s = std::sqrt(squares / (n - 1.0));
  const double t = studentQuantile(0.975, n - 1.0);
  out.sd = s;
  out.tQuantile = t;
  out.bias = {bias, bias - t * s / std::sqrt(n), bias + t * s / std::sqrt(n), s / std::sqrt(n)};
  const double limitSe = s * std::sqrt(1.0 / n + kLimitFactor * kLimitFactor / (2.0 * (n - 1.0)));
  const double lower = bias - kLimitFactor * s, upper = bias + kLimitFactor * s;
  out.lowerLimit = {lower, lower - t * limitSe, lower + t * limitSe, limitSe};
  out.upperLimit = {upper, upper - t * limitSe, upper + t * limitSe, limitSe};
  fitTrend(m, d, out);
  return out;
}

}  // namespace

BlandAltman blandAltman(std::span<const double> x, std::span<const double> y,
                        DifferenceScale scale) {
  const std::size_t n = std::min(x.size(), y.size());
  x = x.first(n);
  y = y.first(n);
  const int e = agreementScaleExponent(x, y);
  if (e == 0) return unscaledBlandAltman(x, y, scale);
  const std::vector<double> sx = scaledByPowerOfTwo(x, e), sy = scaledByPowerOfTwo(y, e);
  BlandAltman out = unscaledBlandAltman(sx, sy, scale);
  // Percentages and the trend's slope and p do not depend on the scale.
  if (scale == DifferenceScale::Absolute) {
    scaleBack(out.bias, e);
    scaleBack(out.sd, e);
    scaleBack(out.lowerLimit, e);
    scaleBack(out.upperLimit, e);
    scaleBack(out.trendIntercept, e);
  }
  return out;
}
