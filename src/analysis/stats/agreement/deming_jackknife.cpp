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
#include <limits>
#include <utility>

#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/jackknife.h"
#include "stats/agreement/power_of_two_scale.h"

namespace {

// Centred sums of a set of points; the means also as shifts from a reference point.
struct CentredSums {
  double n = 0, meanX = 0, meanY = 0, u = 0, q = 0, p = 0;
  double shiftX = 0, shiftY = 0;  // the means less the reference point
  // The deviations from the rounded means do not sum to exactly 0: their sums, and the sums
  // of their squares and products, from which u, q and p are corrected (and downdated).
  double sumX = 0, sumY = 0, squaresX = 0, squaresY = 0, products = 0;
};

void correct(CentredSums& s) {
  const double inverse = 1.0 / s.n;
  s.u = s.squaresX - s.sumX * s.sumX * inverse;
  s.q = s.squaresY - s.sumY * s.sumY * inverse;
  s.p = s.products - s.sumX * s.sumY * inverse;
}

// Two passes: the means (about the reference point refX, refY), then the sums of products of
// deviations. skip is left out (or none when it is past the end).
CentredSums centredSums(std::span<const double> x, std::span<const double> y, std::size_t skip,
                        double refX, double refY) {
  CentredSums s;
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    sumX += x[i] - refX;
    sumY += y[i] - refY;
    s.n += 1.0;
  }
  s.shiftX = sumX / s.n;
  s.shiftY = sumY / s.n;
  s.meanX = refX + s.shiftX;
  s.meanY = refY + s.shiftY;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i == skip) continue;
    const double dx = x[i] - s.meanX, dy = y[i] - s.meanY;
    s.sumX += dx;
    s.sumY += dy;
    s.squaresX += dx * dx;
    s.squaresY += dy * dy;
    s.products += dx * dy;
  }
  correct(s);
  return s;
}

// The plain means of the points, as the reference of their sums.
CentredSums centredSums(std::span<const double> x, std::span<const double> y) {
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sumX += x[i];
    sumY += y[i];
  }
  const double n = static_cast<double>(x.size());
  return centredSums(x, y, x.size(), sumX / n, sumY / n);
}

LineFit lineFromSums(const CentredSums& s, double lambda) {
  LineFit fit;
  fit.slope = demingSlope(s.u, s.q, s.p, lambda, s.n);
  fit.meanX = s.meanX;
  fit.meanY = s.meanY;
  fit.meanXLow = s.sumX / s.n;
  fit.meanYLow = s.sumY / s.n;
  fit.intercept = s.meanY - fit.slope * s.meanX;
  return fit;
}

// The sums without point i, from the full sums about the same rounded means (with e the
// deviation of point i and s the sum of all deviations, the sums less e, then corrected for
// s − e); false when the downdate cancels more than about six digits of u or q, or leaves p
// with less than about ten of its own. The shifts are those of the means from the full ones.
bool downdate(const CentredSums& all, double xi, double yi, CentredSums& without) {
  const double n = all.n;
  const double dx = xi - all.meanX, dy = yi - all.meanY;
  without.n = n - 1.0;
  without.sumX = all.sumX - dx;
  without.sumY = all.sumY - dy;
  without.squaresX = all.squaresX - dx * dx;
  without.squaresY = all.squaresY - dy * dy;
  without.products = all.products - dx * dy;
  correct(without);
  const double inverse = 1.0 / (n - 1.0);
  without.shiftX = without.sumX * inverse;
  without.shiftY = without.sumY * inverse;
  without.meanX = all.meanX + without.shiftX;
  without.meanY = all.meanY + without.shiftY;
  constexpr double kKeptFraction = 1e-6;
  if (!(without.u > kKeptFraction * all.u) || !(without.q > kKeptFraction * all.q)) return false;
  const double pScale = std::fabs(all.p) + n / (n - 1.0) * std::fabs(dx * dy);
  return pScale <= 1e6 * std::sqrt(without.u * without.q);
}

bool isLine(const LineFit& f) { return std::isfinite(f.slope) && std::isfinite(f.intercept); }

DemingJackknife unscaledJackknife(std::span<const double> x, std::span<const double> y,
                                  double lambda, std::span<const double> decisionLevels) {
  const std::size_t n = x.size();
  if (n < 3 || y.size() != n) {
    DemingJackknife out = jackknifeLineLimits(demingLine(x, y, lambda), {}, decisionLevels);
    out.missing = LimitsReason::TooFewPoints;
    return out;
  }
  const CentredSums all = centredSums(x, y);
  std::vector<LineFit> without(n);
  for (std::size_t i = 0; i < n; ++i) {
    CentredSums s;
    if (!downdate(all, x[i], y[i], s)) s = centredSums(x, y, i, all.meanX, all.meanY);
    without[i] = lineFromSums(s, lambda);
    without[i].shiftX = s.shiftX;
    without[i].shiftY = s.shiftY;
  }
  DemingJackknife out = jackknifeLineLimits(lineFromSums(all, lambda), without, decisionLevels);
  out.leaveOneOut = std::move(without);
  return out;
}

}  // namespace

const char* limitsReasonText(LimitsReason reason) {
  switch (reason) {
    case LimitsReason::None: return "";
    case LimitsReason::TooFewPoints: return "fewer than three points";
    case LimitsReason::LineNotDefined: return "the line of all points is not defined";
    case LimitsReason::LeaveOneOutNotDefined:
      return "the line without one of the points is not defined (no covariance beyond rounding "
             "while y spreads at least as much as x, or no positive true values)";
  }
  return "";
}

double demingSlope(double u, double q, double p, double lambda, double count) {
  // √(u·q) <= (u + q)/2: the roots are taken only for a covariance that small.
  const double rounding = (count + 4.0) * std::numeric_limits<double>::epsilon();
  if (count > 0.0 && std::fabs(p) <= rounding * 0.5 * (u + q) &&
      std::fabs(p) <= rounding * std::sqrt(u) * std::sqrt(q))
    p = 0.0;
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
  return lineFromSums(centredSums(x, y), lambda);
}

double lineBias(const LineFit& line, double level) {
  if (std::isnan(line.meanX) || std::isnan(line.meanY))
    return line.intercept + (line.slope - 1.0) * level;
  return ((line.meanY - line.meanX) + (line.meanYLow - line.meanXLow)) +
         (line.slope - 1.0) * ((level - line.meanX) - line.meanXLow);
}

DemingJackknife jackknifeLineLimits(const LineFit& full, std::span<const LineFit> leaveOneOut,
                                    std::span<const double> decisionLevels) {
  const std::size_t n = leaveOneOut.size();
  const double t = n >= 3 ? studentQuantile(0.975, static_cast<double>(n) - 2.0)
                          : IntervalEstimate::kNaN;
  DemingJackknife out;
  out.tQuantile = t;
  out.leaveOneOut.assign(leaveOneOut.begin(), leaveOneOut.end());
  if (!isLine(full)) {
    out.missing = n < 3 ? LimitsReason::TooFewPoints : LimitsReason::LineNotDefined;
  } else {
    for (std::size_t i = 0; i < n && out.missing == LimitsReason::None; ++i)
      if (!isLine(leaveOneOut[i])) {
        out.missing = LimitsReason::LeaveOneOutNotDefined;
        out.undefinedWithout = static_cast<int>(i);
      }
    if (n < 3) out.missing = LimitsReason::TooFewPoints;
  }
  const bool centred = !std::isnan(full.meanX) && !std::isnan(full.meanY);
  // The shifts of a leave-one-out line's means from the full line's.
  const auto shifts = [&](const LineFit& f, double& sx, double& sy) {
    sx = std::isnan(f.shiftX) ? f.meanX - full.meanX : f.shiftX;
    sy = std::isnan(f.shiftY) ? f.meanY - full.meanY : f.shiftY;
  };
  std::vector<double> deviations(n);
  const auto limits = [&](double estimate, auto deviationOf) {
    IntervalEstimate e;
    e.estimate = estimate;
    if (out.missing != LimitsReason::None) return e;
    for (std::size_t i = 0; i < n; ++i) deviations[i] = deviationOf(leaveOneOut[i]);
    return jackknifeIntervalOfDeviations(estimate, deviations, t);
  };
  out.slope = limits(full.slope, [&](const LineFit& f) { return f.slope - full.slope; });
  // b0 = ȳ − b1·x̄: Δb0 = Δȳ − Δb1·x̄₋ᵢ − b1·Δx̄.
  out.intercept = limits(full.intercept, [&](const LineFit& f) {
    if (!centred) return f.intercept - full.intercept;
    double sx = 0.0, sy = 0.0;
    shifts(f, sx, sy);
    return sy - (f.slope - full.slope) * f.meanX - full.slope * sx;
  });
  for (const double level : decisionLevels) {
    // B = (ȳ − x̄) + (b1 − 1)(Xc − x̄): ΔB = (Δȳ − Δx̄) + Δb1·(Xc − x̄₋ᵢ) − (b1 − 1)·Δx̄.
    out.bias.push_back({level, limits(lineBias(full, level), [&](const LineFit& f) {
                          if (!centred) return lineBias(f, level) - lineBias(full, level);
                          double sx = 0.0, sy = 0.0;
                          shifts(f, sx, sy);
                          return (sy - sx) + (f.slope - full.slope) * ((level - full.meanX) - sx) -
                                 (full.slope - 1.0) * sx;
                        })});
  }
  return out;
}

DemingJackknife demingWithJackknife(std::span<const double> x, std::span<const double> y,
                                    double lambda, std::span<const double> decisionLevels) {
  const int e = agreementScaleExponent(x, y);
  if (e == 0) return unscaledJackknife(x, y, lambda, decisionLevels);
  const std::vector<double> sx = scaledByPowerOfTwo(x, e), sy = scaledByPowerOfTwo(y, e);
  const std::vector<double> levels = scaledByPowerOfTwo(decisionLevels, e);
  DemingJackknife out = unscaledJackknife(sx, sy, lambda, levels);
  scaleBack(out.intercept, e);
  for (std::size_t k = 0; k < out.bias.size(); ++k) {
    out.bias[k].level = decisionLevels[k];
    scaleBack(out.bias[k].bias, e);
  }
  for (LineFit& line : out.leaveOneOut) {
    line.intercept = std::ldexp(line.intercept, e);
    line.meanX = std::ldexp(line.meanX, e);
    line.meanY = std::ldexp(line.meanY, e);
  }
  return out;
}
