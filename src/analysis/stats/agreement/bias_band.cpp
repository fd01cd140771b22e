// DESCRIPTION
//   The bias of y against x at a level is linear in the line's coefficients, so its jackknife
//   variance at every level follows from the jackknife covariance matrix of (b0, b1): one pass
//   over the leave-one-out lines gives the whole band.
// REFERENCE
//   Linnet K (1990), Stat Med 9:1463-1473 (jackknife limits of the Deming line); Efron B (1982),
//   The Jackknife, the Bootstrap and Other Resampling Plans, SIAM, ch. 3 (jackknife covariance).
#include "stats/agreement/bias_band.h"

#include <algorithm>
#include <cmath>

#include "stats/agreement/exact_distributions.h"

double studentLimitFactor(double confidence, double df) {
  return studentQuantile(1.0 - (1.0 - confidence) / 2.0, df);
}

IntervalEstimate intervalAtConfidence(const IntervalEstimate& e, double confidence, double df) {
  IntervalEstimate out;
  out.estimate = e.estimate;
  out.standardError = e.standardError;
  if (!std::isfinite(e.standardError) || !std::isfinite(e.estimate)) return out;
  const double t = studentLimitFactor(confidence, df);
  out.low = e.estimate - t * e.standardError;
  out.high = e.estimate + t * e.standardError;
  return out;
}

LineCovariance jackknifeCovariance(const DemingJackknife& line) {
  LineCovariance out;
  const std::size_t count = line.leaveOneOut.size();
  if (count < 2) return out;
  const double n = static_cast<double>(count);
  // About the estimates on all points, as the jackknife interval takes its spread.
  const double a = line.intercept.estimate, b = line.slope.estimate;
  if (!std::isfinite(a) || !std::isfinite(b)) return out;
  double sumA = 0.0, sumB = 0.0;
  for (const LineFit& f : line.leaveOneOut) {
    if (!std::isfinite(f.intercept) || !std::isfinite(f.slope)) return out;
    sumA += f.intercept - a;
    sumB += f.slope - b;
  }
  const double meanA = sumA / n, meanB = sumB / n;
  double aa = 0.0, bb = 0.0, ab = 0.0;
  for (const LineFit& f : line.leaveOneOut) {
    const double da = (f.intercept - a) - meanA, db = (f.slope - b) - meanB;
    aa += da * da;
    bb += db * db;
    ab += da * db;
  }
  const double scale = (n - 1.0) / n;
  out.intercept = scale * aa;
  out.slope = scale * bb;
  out.both = scale * ab;
  return out;
}

BiasBand biasBand(const DemingJackknife& line, double low, double high, int count,
                  double confidence) {
  BiasBand band;
  band.confidence = confidence;
  const LineCovariance v = jackknifeCovariance(line);
  if (count < 2 || !std::isfinite(v.slope) || !std::isfinite(low) || !std::isfinite(high))
    return band;
  const double n = static_cast<double>(line.leaveOneOut.size());
  const double t = n >= 3.0 ? studentLimitFactor(confidence, n - 2.0) : IntervalEstimate::kNaN;
  const double b0 = line.intercept.estimate, b1 = line.slope.estimate;
  band.points.resize(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const double x = k == count - 1 ? high : low + (high - low) * k / (count - 1);
    BiasBandPoint& p = band.points[static_cast<std::size_t>(k)];
    p.x = x;
    p.bias.estimate = b0 + (b1 - 1.0) * x;
    const double variance = v.intercept + 2.0 * x * v.both + x * x * v.slope;
    p.bias.standardError = std::sqrt(std::max(variance, 0.0));
    p.bias.low = p.bias.estimate - t * p.bias.standardError;
    p.bias.high = p.bias.estimate + t * p.bias.standardError;
  }
  return band;
}
