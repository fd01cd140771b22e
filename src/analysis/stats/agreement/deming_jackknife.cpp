// DESCRIPTION
//   Deming regression (errors in both variables, known ratio λ of their variances):
//   b1 = (λq − u + √((u − λq)² + 4λp²)) / (2λp), b0 = ȳ − b1·x̄, with jackknife limits.
// NOTES
//   When λq − u < 0 the numerator cancels; the algebraically equal form 2p / (√(...) − (λq − u))
//   (the conjugate) is used there, so that a nearly uncorrelated pair keeps its digits and
//   p = 0 gives the horizontal line instead of 0/0.
//   The n leave-one-out lines come from the full centred sums downdated by one point,
//   Σ_{j≠i}(xⱼ − x̄₋ᵢ)² = u − n/(n−1)·(xᵢ − x̄)² and likewise for q and p, so the jackknife costs
//   O(n). Where the downdate would cancel most digits (the point left out carries nearly all
//   of a sum) the sums are taken again without that point.
// REFERENCE
//   Linnet K (1990), Estimation of the linear relationship between the measurements of two
//   methods with proportional errors, Stat Med 9:1463-1473; Linnet K (1993), Evaluation of
//   regression procedures for methods comparison studies, Clin Chem 39:424-432.
#include "stats/agreement/deming_jackknife.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/jackknife.h"

namespace {

// Centred sums of a set of points.
struct CentredSums {
  double n = 0, meanX = 0, meanY = 0, u = 0, q = 0, p = 0;
};

// Two passes: the means, then the sums of products of deviations. skip is left out (or none
// when it is past the end).
CentredSums centredSums(std::span<const double> x, std::span<const double> y, std::size_t skip) {
  CentredSums s;
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    sumX += x[i];
    sumY += y[i];
    s.n += 1.0;
  }
  s.meanX = sumX / s.n;
  s.meanY = sumY / s.n;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    const double dx = x[i] - s.meanX, dy = y[i] - s.meanY;
    s.u += dx * dx;
    s.q += dy * dy;
    s.p += dx * dy;
  }
  return s;
}

LineFit lineFromSums(const CentredSums& s, double lambda) {
  LineFit fit;
  fit.slope = demingSlope(s.u, s.q, s.p, lambda);
  fit.intercept = s.meanY - fit.slope * s.meanX;
  return fit;
}

// The sums without point i, from the full sums; false when the downdate cancels more than
// about six digits of u or q, or leaves p with less than about ten of its own.
bool downdate(const CentredSums& all, double xi, double yi, CentredSums& without) {
  const double n = all.n;
  const double dx = xi - all.meanX, dy = yi - all.meanY;
  const double factor = n / (n - 1.0);
  without.n = n - 1.0;
  without.meanX = all.meanX - dx / (n - 1.0);
  without.meanY = all.meanY - dy / (n - 1.0);
  without.u = all.u - factor * dx * dx;
  without.q = all.q - factor * dy * dy;
  without.p = all.p - factor * dx * dy;
  constexpr double kKeptFraction = 1e-6;
  if (!(without.u > kKeptFraction * all.u) || !(without.q > kKeptFraction * all.q)) return false;
  const double pScale = std::fabs(all.p) + factor * std::fabs(dx * dy);
  return pScale <= 1e6 * std::sqrt(without.u * without.q);
}

}  // namespace

double demingSlope(double u, double q, double p, double lambda) {
  const double a = lambda * q - u;
  const double b = 2.0 * std::sqrt(lambda) * p;
  // √(a² + b²); hypot only where a square could overflow or lose itself in the subnormals.
  const double larger = std::max(std::fabs(a), std::fabs(b));
  const double root = larger < 1e150 && larger > 1e-150 ? std::sqrt(a * a + b * b)
                                                         : std::hypot(a, b);
  if (a >= 0.0) {
    // p = 0 here leaves a vertical line (or none at all when a = 0 too).
    if (p == 0.0) return IntervalEstimate::kNaN;
    return (a + root) / (2.0 * lambda * p);
  }
  return 2.0 * p / (root - a);
}

LineFit demingLine(std::span<const double> x, std::span<const double> y, double lambda) {
  if (x.size() < 2 || y.size() != x.size()) return {};
  return lineFromSums(centredSums(x, y, x.size()), lambda);
}

DemingJackknife jackknifeLineLimits(const LineFit& full, std::span<const LineFit> leaveOneOut,
                                    std::span<const double> decisionLevels) {
  const std::size_t n = leaveOneOut.size();
  const double t = n >= 3 ? studentQuantile(0.975, static_cast<double>(n) - 2.0)
                          : IntervalEstimate::kNaN;
  std::vector<double> values(n);
  const auto limits = [&](double estimate, auto valueWithout) {
    for (std::size_t i = 0; i < n; ++i) values[i] = valueWithout(leaveOneOut[i]);
    return jackknifeInterval(estimate, values, t);
  };
  DemingJackknife out;
  out.tQuantile = t;
  out.slope = limits(full.slope, [](const LineFit& f) { return f.slope; });
  out.intercept = limits(full.intercept, [](const LineFit& f) { return f.intercept; });
  for (const double level : decisionLevels) {
    const auto bias = [level](const LineFit& f) { return f.intercept + (f.slope - 1.0) * level; };
    out.bias.push_back({level, limits(bias(full), bias)});
  }
  return out;
}

DemingJackknife demingWithJackknife(std::span<const double> x, std::span<const double> y,
                                    double lambda, std::span<const double> decisionLevels) {
  const std::size_t n = x.size();
  if (n < 3 || y.size() != n)
    return jackknifeLineLimits(demingLine(x, y, lambda), {}, decisionLevels);
  const CentredSums all = centredSums(x, y, n);
  std::vector<LineFit> without(n);
  for (std::size_t i = 0; i < n; ++i) {
    CentredSums s;
    if (!downdate(all, x[i], y[i], s)) s = centredSums(x, y, i);
    without[i] = lineFromSums(s, lambda);
  }
  DemingJackknife out = jackknifeLineLimits(lineFromSums(all, lambda), without, decisionLevels);
  out.leaveOneOut = std::move(without);
  return out;
}
