// DESCRIPTION
//   Deming regression with weights for a constant coefficient of variation: each point is
//   weighted by the inverse square of its estimated true value, the weighted mean of its
//   projections x̂, ŷ on the current line; the line is refitted until it settles.
// NOTES
//   The estimated true value is (x̂ + λŷ)/(1 + λ) = P·(x + θ1·y + θ0)/(1 + λ) with
//   P = (1 + λb1)/(1 + λb1²), θ1 = λb1, θ0 = −λ(b1 − 1)·b0/(1 + λb1): a weight family of two
//   parameters, up to the factor common to all points, which the Deming line does not see.
//   The jackknife's leave-one-out iterations start at the line of all points, so their first
//   round is the full sums less one point and their later rounds lie within O(1/n) of it,
//   where the series of weighted_moment_series.h gives the full sums in O(1). A point that
//   carries nearly all of a sum is left out by summing the others directly.
// REFERENCE
//   Linnet K (1990), Estimation of the linear relationship between the measurements of two
//   methods with proportional errors, Stat Med 9:1463-1473; Linnet K (1993), Clin Chem
//   39:424-432.
#include "stats/agreement/weighted_deming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "stats/agreement/power_of_two_scale.h"
#include "stats/agreement/weighted_moment_series.h"
#include "stats/kernels/widest_vectors.h"

namespace {

constexpr int kMostRounds = 30;
// The line has settled when a refit moves its fitted values at both ends of the x range by at
// most this share of the largest |y|: some thousands of units of rounding, the precision the
// weighted sums themselves carry, whatever the scale or offset of the data.
constexpr double kSettled = 1e-12;
// Below this many points the direct leave-one-out sums are as cheap as a series.
constexpr std::size_t kFewestForSeries = 64;
// A point whose term is more than this share of a positive sum is left out directly.
constexpr double kLargestShare = 0.999;

// Where the points lie: the ends of the x range, the largest |y|, and the plain means, which
// every line's weighted means are taken from.
struct DataScale {
  double xLow = 0, xHigh = 0, yLargest = 0;
  double refX = 0, refY = 0;
};

DataScale dataScale(std::span<const double> x, std::span<const double> y) {
  DataScale d;
  if (x.empty()) return d;
  d.xLow = d.xHigh = x[0];
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    d.xLow = std::min(d.xLow, x[i]);
    d.xHigh = std::max(d.xHigh, x[i]);
    d.yLargest = std::max(d.yLargest, std::fabs(y[i]));
    sumX += x[i];
    sumY += y[i];
  }
  d.refX = sumX / static_cast<double>(x.size());
  d.refY = sumY / static_cast<double>(y.size());
  return d;
}

// The Deming line of the weighted sums about (cx, cy); shiftX and shiftY hold its weighted
// means less the plain means (cx − refX is exact: the two are close).
LineFit lineFromSums(const WeightedSums& s, double cx, double cy, double lambda,
                     const DataScale& d) {
  LineFit fit;
  const double u = s.xx - s.x * s.x / s.w;
  const double q = s.yy - s.y * s.y / s.w;
  const double p = s.xy - s.x * s.y / s.w;
  fit.slope = demingSlope(u, q, p, lambda);
  fit.meanX = cx + s.x / s.w;
  fit.meanY = cy + s.y / s.w;
  fit.shiftX = (cx - d.refX) + s.x / s.w;
  fit.shiftY = (cy - d.refY) + s.y / s.w;
  fit.intercept = fit.meanY - fit.slope * fit.meanX;
  return fit;
}

// lineFromSums of the sums less one point's term (pointSums at its parameters), for several
// lanes at once, kSeriesLanes in one vector: every lane's operations are those of the scalar
// forms, in their order, so each line is bit for bit theirs (a lane whose slope needs hypot
// takes the scalar demingSlope; of the slope's two quotients only the one taken is divided).
VELMORA_WIDEST_VECTORS void linesWithoutPoints(std::size_t count, const SumColumns& all,
                                               const double* pointX, const double* pointY,
                                               const WeightParameters* to, double cx, double cy,
                                               double lambda, const DataScale& d,
                                               LineFit* lines) {
  using Lanes = double __attribute__((vector_size(8 * kSeriesLanes)));
  using Mask = int64_t __attribute__((vector_size(8 * kSeriesLanes)));
  constexpr std::size_t kWidth = kSeriesLanes;
  const double rootLambda = std::sqrt(lambda);
  if (count == 0) return;
  Lanes sw, sx, sy, sxx, syy, sxy, px, py, t0, t1;
  const std::size_t width = std::min(kWidth, count);
  std::memcpy(&sw, all.w, sizeof sw);
  std::memcpy(&sx, all.x, sizeof sx);
  std::memcpy(&sy, all.y, sizeof sy);
  std::memcpy(&sxx, all.xx, sizeof sxx);
  std::memcpy(&syy, all.yy, sizeof syy);
  std::memcpy(&sxy, all.xy, sizeof sxy);
  for (std::size_t l = 0; l < kWidth; ++l) {
    // Unused lanes repeat the first, so that they compute nothing out of range.
    const std::size_t a = l < width ? l : 0;
    if (a != l) {
      sw[l] = sw[0];
      sx[l] = sx[0];
      sy[l] = sy[0];
      sxx[l] = sxx[0];
      syy[l] = syy[0];
      sxy[l] = sxy[0];
    }
    px[l] = pointX[a];
    py[l] = pointY[a];
    t0[l] = to[a].theta0;
    t1[l] = to[a].theta1;
  }
  // pointSums: w = 1/(a·a) with a = x + θ1·y + θ0, and the products with the deviations.
  const Lanes level = px + t1 * py + t0;
  const Lanes w = 1.0 / (level * level);
  const Lanes dx = px - cx, dy = py - cy;
  // minus: the sums less the term.
  sw -= w;
  sx -= w * dx;
  sy -= w * dy;
  sxx -= w * dx * dx;
  syy -= w * dy * dy;
  sxy -= w * dx * dy;
  // lineFromSums.
  const Lanes u = sxx - sx * sx / sw;
  const Lanes q = syy - sy * sy / sw;
  const Lanes p = sxy - sx * sy / sw;
  // demingSlope without a count.
  const Lanes a = lambda * q - u;
  const Lanes b = 2.0 * rootLambda * p;
  const Lanes fa = a < 0.0 ? -a : a, fb = b < 0.0 ? -b : b;
  const Lanes larger = fa < fb ? fb : fa;
  const Mask plainRoot = (larger < 1e150) & (larger > 1e-150);
  const Lanes squares = a * a + b * b;
  Lanes root;
  for (std::size_t l = 0; l < kWidth; ++l) root[l] = std::sqrt(squares[l]);
  // (a + root)/(2λp) for a >= 0, else 2p/(root − a).
  const Mask upper = a >= 0.0;
  const Lanes numerator = upper ? a + root : 2.0 * p;
  const Lanes denominator = upper ? 2.0 * lambda * p : root - a;
  Lanes slope = numerator / denominator;
  const Lanes meanX = cx + sx / sw, meanY = cy + sy / sw;
  const Lanes shiftX = (cx - d.refX) + sx / sw, shiftY = (cy - d.refY) + sy / sw;
  for (std::size_t l = 0; l < width; ++l) {
    if (!plainRoot[l]) {
      slope[l] = demingSlope(u[l], q[l], p[l], lambda);
    } else if (a[l] >= 0.0 && p[l] == 0.0) {
      slope[l] = IntervalEstimate::kNaN;
    }
    LineFit& fit = lines[l];
    fit = LineFit{};
    fit.slope = slope[l];
    fit.meanX = meanX[l];
    fit.meanY = meanY[l];
    fit.shiftX = shiftX[l];
    fit.shiftY = shiftY[l];
    fit.intercept = fit.meanY - fit.slope * fit.meanX;
  }
}

bool settled(const LineFit& before, const LineFit& after, const DataScale& d) {
  const double b0 = after.intercept - before.intercept, b1 = after.slope - before.slope;
  const double allowed = kSettled * d.yLargest;
  // Both ends are taken (no branch between them: the outcome is hard to foresee).
  return (std::fabs(b0 + b1 * d.xLow) <= allowed) & (std::fabs(b0 + b1 * d.xHigh) <= allowed);
}

bool isLine(const LineFit& f) { return std::isfinite(f.slope) && std::isfinite(f.intercept); }

// The weight of every point but skip for the line b0 + b1·x: the inverse square of its
// estimated true value, in vector lanes (each lane's operations those of one point, in their
// order); false when a true value is not positive. w[skip] is left undefined.
VELMORA_WIDEST_VECTORS bool weightsOfLine(std::span<const double> x, std::span<const double> y,
                                          double lambda, std::size_t skip, double b0, double b1,
                                          double* w) {
  const double shrink = 1.0 + lambda * b1 * b1;
  const std::size_t n = x.size();
  using Lanes = double __attribute__((vector_size(32)));
  using Mask = int64_t __attribute__((vector_size(32)));
  constexpr std::size_t kWidth = 4;
  Mask positive = Mask{} - 1;
  std::size_t j = 0;
  for (; j + kWidth <= n; j += kWidth) {
    Lanes xv, yv;
    std::memcpy(&xv, x.data() + j, sizeof xv);
    std::memcpy(&yv, y.data() + j, sizeof yv);
    const Lanes d = yv - (b0 + b1 * xv);
    const Lanes xHat = xv + lambda * b1 * d / shrink;
    const Lanes yHat = yv - d / shrink;
    const Lanes level = (xHat + lambda * yHat) / (1.0 + lambda);
    const Lanes weight = 1.0 / (level * level);
    std::memcpy(w + j, &weight, sizeof weight);
    const Mask index = Mask{0, 1, 2, 3} + static_cast<int64_t>(j);
    positive &= (level > 0.0) | (index == static_cast<int64_t>(skip));
  }
  bool all = true;
  for (std::size_t l = 0; l < kWidth; ++l) all &= positive[l] != 0;
  for (; j < n; ++j) {
    if (j == skip) continue;
    const double d = y[j] - (b0 + b1 * x[j]);
    const double xHat = x[j] + lambda * b1 * d / shrink;
    const double yHat = y[j] - d / shrink;
    const double level = (xHat + lambda * yHat) / (1.0 + lambda);
    all &= level > 0.0;
    w[j] = 1.0 / (level * level);
  }
  return all;
}

// One refit: the weights of the line, then the weighted Deming line; false when a weight is
// not defined (an estimated true value that is not positive).
bool refit(std::span<const double> x, std::span<const double> y, double lambda,
           std::size_t skip, const DataScale& scale, LineFit& line, std::vector<double>& w) {
  const std::size_t n = x.size();
  w.resize(n);
  if (!weightsOfLine(x, y, lambda, skip, line.intercept, line.slope, w.data())) return false;
  double sw = 0.0, swx = 0.0, swy = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    if (j == skip) continue;
    sw += w[j];
    swx += w[j] * (x[j] - scale.refX);
    swy += w[j] * (y[j] - scale.refY);
  }
  // The weighted means as shifts from the plain ones.
  const double sx = swx / sw, sy = swy / sw;
  double u = 0.0, q = 0.0, p = 0.0, count = 0.0;
  for (std::size_t j = 0; j < n; ++j) {
    if (j == skip) continue;
    const double dx = (x[j] - scale.refX) - sx, dy = (y[j] - scale.refY) - sy;
    u += w[j] * dx * dx;
    q += w[j] * dy * dy;
    p += w[j] * dx * dy;
    count += 1.0;
  }
  line.slope = demingSlope(u, q, p, lambda, count);
  line.shiftX = sx;
  line.shiftY = sy;
  line.meanX = scale.refX + sx;
  line.meanY = scale.refY + sy;
  line.intercept = line.meanY - line.slope * line.meanX;
  return isLine(line);
}

WeightParameters parametersOf(const LineFit& line, double lambda) {
  return {-lambda * (line.slope - 1.0) * line.intercept / (1.0 + lambda * line.slope),
          lambda * line.slope};
}

// The common factor P of the weight family; its sign must stay that of the line of all points
// (together with the unchanged sign of every x + θ1·y + θ0 it keeps every true value positive).
double familyFactor(const LineFit& line, double lambda) {
  return (1.0 + lambda * line.slope) / (1.0 + lambda * line.slope * line.slope);
}

WeightedSums minus(WeightedSums a, const WeightedSums& b) {
  a.w -= b.w;
  a.x -= b.x;
  a.y -= b.y;
  a.xx -= b.xx;
  a.yy -= b.yy;
  a.xy -= b.xy;
  return a;
}

// The leave-one-out iterations through the weight family about the line of all points.
class ExpandedLeaveOneOut {
 public:
  ExpandedLeaveOneOut(std::span<const double> x, std::span<const double> y, double lambda,
                      const LineFit& full, const DataScale& scale)
      : x_(x), y_(y), lambda_(lambda), full_(full), scale_(scale), at_(parametersOf(full, lambda)),
        factor_(familyFactor(full, lambda)) {
    usable_ = std::isfinite(at_.theta0) && std::isfinite(at_.theta1) && factor_ != 0.0 &&
              std::isfinite(factor_);
    if (!usable_) return;
    // The sums at the full line itself, about the weighted means there.
    const WeightedSums raw = directSums(x, y, at_, scale.refX, scale.refY);
    centreX_ = scale.refX + raw.x / raw.w;
    centreY_ = scale.refY + raw.y / raw.w;
    atFull_ = directSums(x, y, at_, centreX_, centreY_);
    for (std::size_t j = 0; j < x.size() && usable_; ++j) {
      const double a = x[j] + at_.theta1 * y[j] + at_.theta0;
      usable_ = a != 0.0 && (a > 0.0) == (factor_ > 0.0);
    }
  }

  bool usable() const { return usable_; }

  // The term of point i in the sums at the full line.
  WeightedSums termAtFull(std::size_t i) const {
    return pointSums(x_[i], y_[i], at_, centreX_, centreY_);
  }

  // Whether a point of that term can be left out by subtracting it without cancelling the sums.
  bool canSubtract(const WeightedSums& term) const {
    return term.w <= kLargestShare * atFull_.w && term.xx <= kLargestShare * atFull_.xx &&
           term.yy <= kLargestShare * atFull_.yy;
  }

  // The first refit of every leave-one-out iteration: the sums at the full line less one
  // point's term.
  LineFit firstRefit(const WeightedSums& term) const {
    return lineFromSums(minus(atFull_, term), centreX_, centreY_, lambda_, scale_);
  }

  // The same for the points of places (at most kSeriesLanes) into firsts (by point), in
  // vector lanes: bit for bit the lines of firstRefit.
  void firstRefits(std::span<const std::size_t> places, std::span<LineFit> firsts) const {
    const std::size_t count = std::min(places.size(), kSeriesLanes);
    SumColumns all;
    double pointX[kSeriesLanes], pointY[kSeriesLanes];
    WeightParameters at[kSeriesLanes];
    LineFit lines[kSeriesLanes];
    for (std::size_t l = 0; l < count; ++l) {
      all.set(l, atFull_);
      pointX[l] = x_[places[l]];
      pointY[l] = y_[places[l]];
      at[l] = at_;
    }
    linesWithoutPoints(count, all, pointX, pointY, at, centreX_, centreY_, lambda_, scale_,
                       lines);
    for (std::size_t l = 0; l < count; ++l) firsts[places[l]] = lines[l];
  }

  // Builds the series for later rounds, of the order their farthest first refit needs.
  void prepareSeries(double farthestChange) {
    const int order = seriesOrderFor(1.5 * farthestChange);
    series_ = buildMomentSeries(x_, y_, at_, centreX_, centreY_, order < 0 ? 12 : order);
  }

  // The relative change of every x + θ1·y + θ0 from the full line to line, with the scales
  // the series will have.
  double changeTo(const LineFit& line, double scaleEta, double scaleZeta) const {
    const WeightParameters to = parametersOf(line, lambda_);
    return std::fabs(to.theta1 - at_.theta1) * scaleEta +
           std::fabs(to.theta0 - at_.theta0) * scaleZeta;
  }

  // The iterations without each point of points, whose first refits are in firsts (by
  // point), into out (by place in points), kSeriesLanes side by side: a round of each in turn,
  // the series evaluated for all of them at once, so that their independent chains of
  // divisions and sums overlap; a lane whose iteration ends takes the next point. Each
  // iteration is the one it would be alone.
  void iterate(std::span<const std::size_t> points, std::span<const LineFit> firsts,
               std::span<WeightedDemingIteration> out) const {
    std::size_t next = 0;
    // The next place whose iteration needs rounds beyond its first refit (the others end
    // here), or points.size().
    const auto nextToRun = [&]() {
      while (next < points.size()) {
        const std::size_t k = next++;
        WeightedDemingIteration& it = out[k];
        it = {};
        it.line = firsts[points[k]];
        it.rounds = 1;
        if (!isLine(it.line)) continue;
        it.converged = settled(full_, it.line, scale_);
        if (!it.converged && it.rounds < kMostRounds) return k;
        it.defined = true;
      }
      return points.size();
    };
    std::size_t lane[kSeriesLanes];  // the places the lanes iterate
    std::size_t lanes = 0;
    for (; lanes < kSeriesLanes; ++lanes)
      if ((lane[lanes] = nextToRun()) == points.size()) break;
    WeightParameters to[kSeriesLanes];
    SumColumns all;
    bool evaluated[kSeriesLanes];
    double pointX[kSeriesLanes], pointY[kSeriesLanes];
    LineFit lines[kSeriesLanes];
    while (lanes > 0) {
      // The lanes whose true values could change sign end: not defined there.
      std::size_t count = 0;
      for (std::size_t l = 0; l < lanes; ++l) {
        const WeightedDemingIteration& it = out[lane[l]];
        const WeightParameters p = parametersOf(it.line, lambda_);
        if (!std::isfinite(p.theta0) || !std::isfinite(p.theta1) ||
            (familyFactor(it.line, lambda_) > 0.0) != (factor_ > 0.0))
          continue;
        to[count] = p;
        lane[count++] = lane[l];
      }
      evaluateMomentSeries(series_, std::span<const WeightParameters>(to, count), all,
                           std::span<bool>(evaluated, count));
      // Where the series refused, the direct sums; their true values must stay positive.
      std::size_t usable = 0;
      for (std::size_t a = 0; a < count; ++a) {
        if (!evaluated[a]) {
          all.set(a, directSums(x_, y_, to[a], centreX_, centreY_));
          if (!positiveLevels(to[a])) continue;
        }
        const std::size_t i = points[lane[a]];
        if (usable != a) {
          lane[usable] = lane[a];
          to[usable] = to[a];
          all.set(usable, all.get(a));
        }
        pointX[usable] = x_[i];
        pointY[usable] = y_[i];
        ++usable;
      }
      linesWithoutPoints(usable, all, pointX, pointY, to, centreX_, centreY_, lambda_, scale_,
                         lines);
      std::size_t kept = 0;
      for (std::size_t a = 0; a < usable; ++a) {
        WeightedDemingIteration& it = out[lane[a]];
        const LineFit& line = lines[a];
        ++it.rounds;
        if (!isLine(line)) continue;
        it.converged = settled(it.line, line, scale_);
        it.line = line;
        const bool done = it.converged | (it.rounds >= kMostRounds);
        it.defined = done;
        lane[kept] = lane[a];
        kept += !done;
      }
      lanes = kept;
      for (; lanes < kSeriesLanes; ++lanes)
        if ((lane[lanes] = nextToRun()) == points.size()) break;
    }
  }

  // The largest |y/a| and |1/a| over the points at the full line.
  void scales(double& eta, double& zeta) const {
    eta = zeta = 0.0;
    for (std::size_t j = 0; j < x_.size(); ++j) {
      const double a = x_[j] + at_.theta1 * y_[j] + at_.theta0;
      eta = std::max(eta, std::fabs(y_[j] / a));
      zeta = std::max(zeta, std::fabs(1.0 / a));
    }
    if (eta == 0.0) eta = 1.0;
    if (zeta == 0.0) zeta = 1.0;
  }

 private:
  bool positiveLevels(const WeightParameters& to) const {
    for (std::size_t j = 0; j < x_.size(); ++j) {
      const double a = x_[j] + to.theta1 * y_[j] + to.theta0;
      if (a == 0.0 || (a > 0.0) != (factor_ > 0.0)) return false;
    }
    return true;
  }

  std::span<const double> x_, y_;
  double lambda_;
  LineFit full_;
  DataScale scale_;
  WeightParameters at_;
  double factor_;
  bool usable_ = false;
  double centreX_ = 0.0, centreY_ = 0.0;
  WeightedSums atFull_;
  MomentSeries series_;
};

}  // namespace

namespace {

WeightedDemingIteration iterate(std::span<const double> x, std::span<const double> y,
                                double lambda, LineFit start, std::size_t skip,
                                const DataScale& d) {
  WeightedDemingIteration it;
  it.line = start;
  if (!isLine(start)) return it;
  std::vector<double> w;
  while (it.rounds < kMostRounds) {
    LineFit next = it.line;
    if (!refit(x, y, lambda, skip, d, next, w)) return it;
    ++it.rounds;
    it.converged = settled(it.line, next, d);
    it.line = next;
    if (it.converged) break;
  }
  it.defined = true;
  return it;
}

WeightedDeming unscaledWeightedDeming(std::span<const double> x, std::span<const double> y,
                                      double lambda, std::span<const double> decisionLevels,
                                      LeaveOneOutSums sums) {
  WeightedDeming out;
  const std::size_t n = x.size();
  const DataScale scale = dataScale(x, y);
  if (n >= 3) out.fit = iterate(x, y, lambda, demingLine(x, y, lambda), n, scale);
  if (!out.fit.defined) {
    out.limits = jackknifeLineLimits({}, {}, decisionLevels);
    out.limits.missing = n < 3 ? LimitsReason::TooFewPoints : LimitsReason::LineNotDefined;
    return out;
  }
  std::vector<LineFit> without(n);
  std::vector<bool> done(n, false);
  const auto note = [&](std::size_t i, const WeightedDemingIteration& it) {
    without[i] = it.defined ? it.line : LineFit{};
    if (it.defined && !it.converged) ++out.leaveOneOutNotConverged;
    if (!it.defined) ++out.leaveOneOutNotDefined;
    done[i] = true;
  };
  if (sums == LeaveOneOutSums::Expanded && n >= kFewestForSeries) {
    ExpandedLeaveOneOut expanded(x, y, lambda, out.fit.line, scale);
    if (expanded.usable()) {
      double scaleEta = 0.0, scaleZeta = 0.0;
      expanded.scales(scaleEta, scaleZeta);
      std::vector<LineFit> first(n);
      std::vector<bool> subtract(n);
      double farthest = 0.0;
      std::size_t batch[kSeriesLanes];
      std::size_t batched = 0;
      const auto refitBatch = [&] {
        expanded.firstRefits(std::span<const std::size_t>(batch, batched), first);
        for (std::size_t b = 0; b < batched; ++b) {
          const LineFit& f = first[batch[b]];
          if (isLine(f)) farthest = std::max(farthest, expanded.changeTo(f, scaleEta, scaleZeta));
        }
        batched = 0;
      };
      for (std::size_t i = 0; i < n; ++i) {
        subtract[i] = expanded.canSubtract(expanded.termAtFull(i));
        if (!subtract[i]) continue;
        batch[batched++] = i;
        if (batched == kSeriesLanes) refitBatch();
      }
      refitBatch();
      expanded.prepareSeries(farthest);
      // Where the series gives up (the weight family's factor changes sign on the way), the
      // direct iteration below decides whether the line without the point is defined.
      std::vector<std::size_t> points;
      for (std::size_t i = 0; i < n; ++i)
        if (subtract[i]) points.push_back(i);
      std::vector<WeightedDemingIteration> its(points.size());
      expanded.iterate(points, first, its);
      for (std::size_t k = 0; k < points.size(); ++k)
        if (its[k].defined) note(points[k], its[k]);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (!done[i]) note(i, iterate(x, y, lambda, out.fit.line, i, scale));
  // The leave-one-out means as shifts from those of the line of all points.
  for (LineFit& f : without) {
    f.shiftX -= out.fit.line.shiftX;
    f.shiftY -= out.fit.line.shiftY;
  }
  LineFit full = out.fit.line;
  full.shiftX = full.shiftY = IntervalEstimate::kNaN;
  out.limits = jackknifeLineLimits(full, without, decisionLevels);
  return out;
}

}  // namespace

WeightedDemingIteration iterateWeightedDeming(std::span<const double> x,
                                              std::span<const double> y, double lambda,
                                              LineFit start, std::size_t skip) {
  return iterate(x, y, lambda, start, skip, dataScale(x, y));
}

WeightedDeming weightedDeming(std::span<const double> x, std::span<const double> y,
                              double lambda, std::span<const double> decisionLevels,
                              LeaveOneOutSums sums) {
  const std::size_t n = std::min(x.size(), y.size());
  x = x.first(n);
  y = y.first(n);
  const int e = agreementScaleExponent(x, y);
  if (e == 0) return unscaledWeightedDeming(x, y, lambda, decisionLevels, sums);
  const std::vector<double> sx = scaledByPowerOfTwo(x, e), sy = scaledByPowerOfTwo(y, e);
  const std::vector<double> levels = scaledByPowerOfTwo(decisionLevels, e);
  WeightedDeming out = unscaledWeightedDeming(sx, sy, lambda, levels, sums);
  scaleBack(out.fit.line.intercept, e);
  scaleBack(out.fit.line.meanX, e);
  scaleBack(out.fit.line.meanY, e);
  scaleBack(out.fit.line.shiftX, e);
  scaleBack(out.fit.line.shiftY, e);
  scaleBack(out.limits.intercept, e);
  for (std::size_t k = 0; k < out.limits.bias.size(); ++k) {
    out.limits.bias[k].level = decisionLevels[k];
    scaleBack(out.limits.bias[k].bias, e);
  }
  return out;
}
