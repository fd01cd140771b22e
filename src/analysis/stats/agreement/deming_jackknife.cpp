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
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/jackknife.h"
#include "stats/agreement/power_of_two_scale.h"
#include "stats/kernels/widest_vectors.h"

#ifdef VELMORA_WRITTEN_VECTORS
#include <immintrin.h>
#endif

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

// The slope of demingSlope for one ratio and one count, its constants taken once.
class SlopeForm {
 public:
  SlopeForm(double lambda, double count)
      : lambda_(lambda),
        twoLambda_(2.0 * lambda),
        twoRootLambda_(2.0 * std::sqrt(lambda)),
        rounding_((count + 4.0) * std::numeric_limits<double>::epsilon()),
        halfRounding_(rounding_ * 0.5),
        count_(count) {}

  double lambda() const { return lambda_; }
  double twoLambda() const { return twoLambda_; }
  double twoRootLambda() const { return twoRootLambda_; }
  double halfRounding() const { return halfRounding_; }

  double operator()(double u, double q, double p) const {
    // √(u·q) <= (u + q)/2: the roots are taken only for a covariance that small.
    if (count_ > 0.0 && std::fabs(p) <= halfRounding_ * (u + q) &&
        std::fabs(p) <= rounding_ * std::sqrt(u) * std::sqrt(q))
      p = 0.0;
    const double a = lambda_ * q - u;
    const double b = twoRootLambda_ * p;
    // √(a² + b²); hypot only where a square could overflow or lose itself in the subnormals.
    const double larger = std::max(std::fabs(a), std::fabs(b));
    const double root = larger < 1e150 && larger > 1e-150 ? std::sqrt(a * a + b * b)
                                                           : std::hypot(a, b);
    if (a >= 0.0) {
      // p = 0 here leaves a vertical line (or none at all when a = 0 too).
      if (p == 0.0) return IntervalEstimate::kNaN;
      return (a + root) / (twoLambda_ * p);
    }
    return 2.0 * p / (root - a);
  }

 private:
  double lambda_, twoLambda_, twoRootLambda_, rounding_, halfRounding_, count_;
};

LineFit lineFromSums(const CentredSums& s, const SlopeForm& slope) {
  LineFit fit;
  fit.slope = slope(s.u, s.q, s.p);
  fit.meanX = s.meanX;
  fit.meanY = s.meanY;
  fit.meanXLow = s.sumX / s.n;
  fit.meanYLow = s.sumY / s.n;
  fit.intercept = s.meanY - fit.slope * s.meanX;
  return fit;
}

LineFit lineFromSums(const CentredSums& s, double lambda) {
  return lineFromSums(s, SlopeForm(lambda, s.n));
}

// scale <= 10^6·√w, decided without the root where the squares tell it with room to spare.
bool withinMillionRoots(double scale, double w) {
  if (scale >= 1e-90 && scale <= 1e90 && w >= 1e-200 && w <= 1e200) {
    // scale² and 10^12·w to within 2^-52 each: a ratio beyond 1 ± 2^-40 decides the
    // comparison of scale with the twice-rounded 10^6·√w.
    const double squared = scale * scale, bound = 1e12 * w;
    constexpr double kRoom = 0x1p-40;
    if (squared < bound * (1.0 - kRoom)) return true;
    if (squared > bound * (1.0 + kRoom)) return false;
  }
  return scale <= 1e6 * std::sqrt(w);
}

// The constants of the downdates of one set of sums.
struct Downdates {
  explicit Downdates(const CentredSums& sums)
      : all(sums),
        inverse(1.0 / (sums.n - 1.0)),
        ratio(sums.n / (sums.n - 1.0)),
        keptU(kKeptFraction * sums.u),
        keptQ(kKeptFraction * sums.q),
        absP(std::fabs(sums.p)) {}
  static constexpr double kKeptFraction = 1e-6;
  const CentredSums& all;
  double inverse, ratio, keptU, keptQ, absP;
};

// The sums without point i, from the full sums about the same rounded means (with e the
// deviation of point i and s the sum of all deviations, the sums less e, then corrected for
// s − e); false when the downdate cancels more than about six digits of u or q, or leaves p
// with less than about ten of its own. The shifts are those of the means from the full ones.
bool downdate(const Downdates& d, double xi, double yi, CentredSums& without) {
  const CentredSums& all = d.all;
  const double dx = xi - all.meanX, dy = yi - all.meanY;
  without.n = all.n - 1.0;
  without.sumX = all.sumX - dx;
  without.sumY = all.sumY - dy;
  without.squaresX = all.squaresX - dx * dx;
  without.squaresY = all.squaresY - dy * dy;
  without.products = all.products - dx * dy;
  // correct(without), its 1/(n − 1) taken once.
  without.u = without.squaresX - without.sumX * without.sumX * d.inverse;
  without.q = without.squaresY - without.sumY * without.sumY * d.inverse;
  without.p = without.products - without.sumX * without.sumY * d.inverse;
  without.shiftX = without.sumX * d.inverse;
  without.shiftY = without.sumY * d.inverse;
  without.meanX = all.meanX + without.shiftX;
  without.meanY = all.meanY + without.shiftY;
  if (!(without.u > d.keptU) || !(without.q > d.keptQ)) return false;
  const double pScale = d.absP + d.ratio * std::fabs(dx * dy);
  return withinMillionRoots(pScale, without.u * without.q);
}

// The leave-one-out lines of the points whose downdate is accepted, one point after the other.
// A point whose downdate is refused is left with a NaN meanXLow, for the sums again.
void downdatedLinesOneByOne(const Downdates& d, const SlopeForm& slopeOf, const double* x,
                            const double* y, std::size_t n, LineFit* lines) {
  for (std::size_t i = 0; i < n; ++i) {
    CentredSums s;
    if (!downdate(d, x[i], y[i], s)) {
      lines[i] = LineFit{};
      lines[i].meanXLow = IntervalEstimate::kNaN;
      continue;
    }
    lines[i] = lineFromSums(s, slopeOf);
    lines[i].shiftX = s.shiftX;
    lines[i].shiftY = s.shiftY;
  }
}

#ifdef VELMORA_WRITTEN_VECTORS
// GCC 12 takes the undefined first operand of its own _mm512_sqrt_pd for an uninitialized read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// downdatedLinesOneByOne eight points at a time in the lanes of 512-bit vectors: each lane
// takes the operations of downdate and lineFromSums in their order (no product is fused), so
// that its line is bit for bit theirs. A lane whose slope needs the covariance test near 0 or
// hypot takes the scalar slope, and one whose downdate the squares do not decide takes the
// scalar comparison with the root.
VELMORA_WRITTEN_VECTORS_TARGET void downdatedLinesOnVectors(const Downdates& d,
                                                            const SlopeForm& slopeOf,
                                                            const double* x, const double* y,
                                                            std::size_t n, LineFit* lines) {
  constexpr std::size_t kWidth = 8;
  constexpr double kRoom = 0x1p-40;
  const CentredSums& all = d.all;
  const __m512d allMeanX = _mm512_set1_pd(all.meanX), allMeanY = _mm512_set1_pd(all.meanY);
  const __m512d allSumX = _mm512_set1_pd(all.sumX), allSumY = _mm512_set1_pd(all.sumY);
  const __m512d allSquaresX = _mm512_set1_pd(all.squaresX);
  const __m512d allSquaresY = _mm512_set1_pd(all.squaresY);
  const __m512d allProducts = _mm512_set1_pd(all.products);
  const __m512d inverse = _mm512_set1_pd(d.inverse), ratio = _mm512_set1_pd(d.ratio);
  const __m512d keptU = _mm512_set1_pd(d.keptU), keptQ = _mm512_set1_pd(d.keptQ);
  const __m512d absP = _mm512_set1_pd(d.absP);
  const __m512d count = _mm512_set1_pd(all.n - 1.0);
  const __m512d lambda = _mm512_set1_pd(slopeOf.lambda());
  const __m512d twoLambda = _mm512_set1_pd(slopeOf.twoLambda());
  const __m512d twoRootLambda = _mm512_set1_pd(slopeOf.twoRootLambda());
  const __m512d halfRounding = _mm512_set1_pd(slopeOf.halfRounding());
  const __m512d zero = _mm512_setzero_pd(), two = _mm512_set1_pd(2.0);
  const __m512d notANumber = _mm512_set1_pd(IntervalEstimate::kNaN);
  alignas(64) double uOut[kWidth], qOut[kWidth], pOut[kWidth], scaleOut[kWidth], wOut[kWidth];
  alignas(64) double slopeOut[kWidth], meanXOut[kWidth], meanYOut[kWidth];
  alignas(64) double lowXOut[kWidth], lowYOut[kWidth], interceptOut[kWidth];
  alignas(64) double shiftXOut[kWidth], shiftYOut[kWidth];
  for (std::size_t start = 0; start < n; start += kWidth) {
    const std::size_t width = std::min(kWidth, n - start);
    const __mmask8 live = static_cast<__mmask8>((1u << width) - 1u);
    // Lanes past the end hold 0 and are not stored.
    const __m512d px = _mm512_maskz_loadu_pd(live, x + start);
    const __m512d py = _mm512_maskz_loadu_pd(live, y + start);
    // downdate.
    const __m512d dx = _mm512_sub_pd(px, allMeanX), dy = _mm512_sub_pd(py, allMeanY);
    const __m512d sumX = _mm512_sub_pd(allSumX, dx), sumY = _mm512_sub_pd(allSumY, dy);
    const __m512d squaresX = _mm512_sub_pd(allSquaresX, _mm512_mul_pd(dx, dx));
    const __m512d squaresY = _mm512_sub_pd(allSquaresY, _mm512_mul_pd(dy, dy));
    const __m512d dxdy = _mm512_mul_pd(dx, dy);
    const __m512d products = _mm512_sub_pd(allProducts, dxdy);
    const __m512d u = _mm512_sub_pd(squaresX, _mm512_mul_pd(_mm512_mul_pd(sumX, sumX), inverse));
    const __m512d q = _mm512_sub_pd(squaresY, _mm512_mul_pd(_mm512_mul_pd(sumY, sumY), inverse));
    const __m512d p = _mm512_sub_pd(products, _mm512_mul_pd(_mm512_mul_pd(sumX, sumY), inverse));
    const __m512d shiftX = _mm512_mul_pd(sumX, inverse), shiftY = _mm512_mul_pd(sumY, inverse);
    const __m512d meanX = _mm512_add_pd(allMeanX, shiftX);
    const __m512d meanY = _mm512_add_pd(allMeanY, shiftY);
    const __mmask8 kept = _mm512_cmp_pd_mask(u, keptU, _CMP_GT_OQ) &
                          _mm512_cmp_pd_mask(q, keptQ, _CMP_GT_OQ);
    const __m512d pScale = _mm512_add_pd(absP, _mm512_mul_pd(ratio, _mm512_abs_pd(dxdy)));
    const __m512d w = _mm512_mul_pd(u, q);
    // withinMillionRoots where the squares decide it.
    const __mmask8 inRange = _mm512_cmp_pd_mask(pScale, _mm512_set1_pd(1e-90), _CMP_GE_OQ) &
                             _mm512_cmp_pd_mask(pScale, _mm512_set1_pd(1e90), _CMP_LE_OQ) &
                             _mm512_cmp_pd_mask(w, _mm512_set1_pd(1e-200), _CMP_GE_OQ) &
                             _mm512_cmp_pd_mask(w, _mm512_set1_pd(1e200), _CMP_LE_OQ);
    const __m512d squared = _mm512_mul_pd(pScale, pScale);
    const __m512d bound = _mm512_mul_pd(_mm512_set1_pd(1e12), w);
    const __mmask8 accepted =
        kept & inRange &
        _mm512_cmp_pd_mask(squared, _mm512_mul_pd(bound, _mm512_set1_pd(1.0 - kRoom)), _CMP_LT_OQ);
    const __mmask8 refused =
        static_cast<__mmask8>(~kept) |
        (inRange &
         _mm512_cmp_pd_mask(squared, _mm512_mul_pd(bound, _mm512_set1_pd(1.0 + kRoom)), _CMP_GT_OQ));
    // SlopeForm, where p is clearly not within the rounding of 0 and the root is plain.
    const __mmask8 nearZero = _mm512_cmp_pd_mask(
        _mm512_abs_pd(p), _mm512_mul_pd(halfRounding, _mm512_add_pd(u, q)), _CMP_LE_OQ);
    const __m512d a = _mm512_sub_pd(_mm512_mul_pd(lambda, q), u);
    const __m512d b = _mm512_mul_pd(twoRootLambda, p);
    const __m512d fa = _mm512_abs_pd(a), fb = _mm512_abs_pd(b);
    // std::max(fa, fb): fb where fa < fb, else fa.
    const __m512d larger = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(fa, fb, _CMP_LT_OQ), fa, fb);
    const __mmask8 plainRoot = _mm512_cmp_pd_mask(larger, _mm512_set1_pd(1e150), _CMP_LT_OQ) &
                               _mm512_cmp_pd_mask(larger, _mm512_set1_pd(1e-150), _CMP_GT_OQ);
    const __m512d root =
        _mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(a, a), _mm512_mul_pd(b, b)));
    const __m512d upper = _mm512_div_pd(_mm512_add_pd(a, root), _mm512_mul_pd(twoLambda, p));
    const __m512d lower = _mm512_div_pd(_mm512_mul_pd(two, p), _mm512_sub_pd(root, a));
    const __mmask8 nonNegative = _mm512_cmp_pd_mask(a, zero, _CMP_GE_OQ);
    const __mmask8 vertical = nonNegative & _mm512_cmp_pd_mask(p, zero, _CMP_EQ_OQ);
    const __m512d slope = _mm512_mask_blend_pd(
        vertical, _mm512_mask_blend_pd(nonNegative, lower, upper), notANumber);
    _mm512_store_pd(uOut, u);
    _mm512_store_pd(qOut, q);
    _mm512_store_pd(pOut, p);
    _mm512_store_pd(scaleOut, pScale);
    _mm512_store_pd(wOut, w);
    _mm512_store_pd(slopeOut, slope);
    _mm512_store_pd(meanXOut, meanX);
    _mm512_store_pd(meanYOut, meanY);
    _mm512_store_pd(lowXOut, _mm512_div_pd(sumX, count));
    _mm512_store_pd(lowYOut, _mm512_div_pd(sumY, count));
    _mm512_store_pd(interceptOut, _mm512_sub_pd(meanY, _mm512_mul_pd(slope, meanX)));
    _mm512_store_pd(shiftXOut, shiftX);
    _mm512_store_pd(shiftYOut, shiftY);
    const unsigned scalarSlope = static_cast<unsigned>(nearZero | static_cast<__mmask8>(~plainRoot));
    for (std::size_t l = 0; l < width; ++l) {
      LineFit& fit = lines[start + l];
      bool use = ((accepted >> l) & 1u) != 0;
      if (!use && ((refused >> l) & 1u) == 0) use = scaleOut[l] <= 1e6 * std::sqrt(wOut[l]);
      if (!use) {
        fit = LineFit{};
        fit.meanXLow = IntervalEstimate::kNaN;
        continue;
      }
      fit.meanX = meanXOut[l];
      fit.meanY = meanYOut[l];
      fit.meanXLow = lowXOut[l];
      fit.meanYLow = lowYOut[l];
      fit.shiftX = shiftXOut[l];
      fit.shiftY = shiftYOut[l];
      if ((scalarSlope >> l) & 1u) {
        fit.slope = slopeOf(uOut[l], qOut[l], pOut[l]);
        fit.intercept = fit.meanY - fit.slope * fit.meanX;
      } else {
        fit.slope = slopeOut[l];
        fit.intercept = interceptOut[l];
      }
    }
  }
}
#pragma GCC diagnostic pop
#endif

// The leave-one-out lines of downdatedLinesOneByOne, on vectors where the processor has them.
void downdatedLines(const Downdates& d, const SlopeForm& slopeOf, const double* x,
                    const double* y, std::size_t n, LineFit* lines,
                    KernelInstructions instructions) {
#ifdef VELMORA_WRITTEN_VECTORS
  if (instructions == KernelInstructions::kWidest && processorHasWrittenVectors()) {
    downdatedLinesOnVectors(d, slopeOf, x, y, n, lines);
    return;
  }
#endif
  (void)instructions;
  downdatedLinesOneByOne(d, slopeOf, x, y, n, lines);
}

bool isLine(const LineFit& f) { return std::isfinite(f.slope) && std::isfinite(f.intercept); }

DemingJackknife limitsOfLines(const LineFit& full, std::span<const LineFit> leaveOneOut,
                              std::span<const double> decisionLevels);

// The largest magnitude of x and y that is not NaN (0 for none), in four running maxima: the
// maximum of values that are not NaN does not depend on their order.
double largestMagnitude(std::span<const double> x, std::span<const double> y) {
  double m[4] = {0.0, 0.0, 0.0, 0.0};
  for (const std::span<const double> v : {x, y}) {
    std::size_t i = 0;
    for (; i + 4 <= v.size(); i += 4)
      for (int k = 0; k < 4; ++k) m[k] = std::max(m[k], std::fabs(v[i + k]));
    for (; i < v.size(); ++i) m[0] = std::max(m[0], std::fabs(v[i]));
  }
  return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

// agreementScaleExponent from largestMagnitude.
int scaleExponent(std::span<const double> x, std::span<const double> y) {
  const double largest = largestMagnitude(x, y);
  if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
  const int exponent = std::ilogb(largest);
  return exponent > 300 || exponent < -300 ? exponent : 0;
}

DemingJackknife unscaledJackknife(std::span<const double> x, std::span<const double> y,
                                  double lambda, std::span<const double> decisionLevels,
                                  KernelInstructions instructions) {
  const std::size_t n = x.size();
  if (n < 3 || y.size() != n) {
    DemingJackknife out = jackknifeLineLimits(demingLine(x, y, lambda), {}, decisionLevels);
    out.missing = LimitsReason::TooFewPoints;
    return out;
  }
  const CentredSums all = centredSums(x, y);
  const Downdates downdates(all);
  // Every leave-one-out line has n − 1 points.
  const SlopeForm slope(lambda, all.n - 1.0);
  std::vector<LineFit> without(n);
  downdatedLines(downdates, slope, x.data(), y.data(), n, without.data(), instructions);
  for (std::size_t i = 0; i < n; ++i) {
    if (!std::isnan(without[i].meanXLow)) continue;
    // The downdate of this point was refused (or its sums are not numbers): the sums again.
    CentredSums s;
    if (!downdate(downdates, x[i], y[i], s)) s = centredSums(x, y, i, all.meanX, all.meanY);
    without[i] = lineFromSums(s, slope);
    without[i].shiftX = s.shiftX;
    without[i].shiftY = s.shiftY;
  }
  DemingJackknife out = limitsOfLines(lineFromSums(all, lambda), without, decisionLevels);
  out.leaveOneOut = std::move(without);
  return out;
}

// The limits of jackknifeLineLimits, without its copy of the lines.
DemingJackknife limitsOfLines(const LineFit& full, std::span<const LineFit> leaveOneOut,
                              std::span<const double> decisionLevels) {
  const std::size_t n = leaveOneOut.size();
  const double t = n >= 3 ? studentQuantile(0.975, static_cast<double>(n) - 2.0)
                          : IntervalEstimate::kNaN;
  DemingJackknife out;
  out.tQuantile = t;
  out.slope.estimate = full.slope;
  out.intercept.estimate = full.intercept;
  if (!isLine(full)) {
    out.missing = n < 3 ? LimitsReason::TooFewPoints : LimitsReason::LineNotDefined;
  } else if (n < 3) {
    for (std::size_t i = 0; i < n && out.undefinedWithout < 0; ++i)
      if (!isLine(leaveOneOut[i])) out.undefinedWithout = static_cast<int>(i);
    out.missing = LimitsReason::TooFewPoints;
  }
  const bool centred = !std::isnan(full.meanX) && !std::isnan(full.meanY);
  // The shifts of a leave-one-out line's means from the full line's.
  const auto shifts = [&](const LineFit& f, double& sx, double& sy) {
    sx = std::isnan(f.shiftX) ? f.meanX - full.meanX : f.shiftX;
    sy = std::isnan(f.shiftY) ? f.meanY - full.meanY : f.shiftY;
  };
  // The deviations' room, kept by the thread from one set of lines to the next.
  thread_local std::vector<double> slopeDeviations, otherDeviations;
  slopeDeviations.resize(n);
  otherDeviations.resize(n);
  if (out.missing == LimitsReason::None) {
    // The deviations, their sums and whether every line is defined, in one pass.
    DeviationSum slopeSum, interceptSum;
    bool allLines = true;
    for (std::size_t i = 0; i < n; ++i) {
      const LineFit& f = leaveOneOut[i];
      allLines = allLines & std::isfinite(f.slope) & std::isfinite(f.intercept);
      const double slopeDeviation = f.slope - full.slope;
      double interceptDeviation;
      if (!centred) {
        interceptDeviation = f.intercept - full.intercept;
      } else {
        double sx = 0.0, sy = 0.0;
        shifts(f, sx, sy);
        interceptDeviation = sy - (f.slope - full.slope) * f.meanX - full.slope * sx;
      }
      slopeDeviations[i] = slopeDeviation;
      otherDeviations[i] = interceptDeviation;
      slopeSum.finite = slopeSum.finite & std::isfinite(slopeDeviation);
      interceptSum.finite = interceptSum.finite & std::isfinite(interceptDeviation);
      slopeSum.sum += slopeDeviation;
      interceptSum.sum += interceptDeviation;
    }
    if (!allLines) {
      out.missing = LimitsReason::LeaveOneOutNotDefined;
      for (std::size_t i = 0; i < n && out.undefinedWithout < 0; ++i)
        if (!isLine(leaveOneOut[i])) out.undefinedWithout = static_cast<int>(i);
    } else {
      std::tie(out.slope, out.intercept) =
          jackknifeIntervalsFromSums(full.slope, slopeDeviations, slopeSum, full.intercept,
                                     otherDeviations, interceptSum, t);
    }
  }
  for (const double level : decisionLevels) {
    // B = (ȳ − x̄) + (b1 − 1)(Xc − x̄): ΔB = (Δȳ − Δx̄) + Δb1·(Xc − x̄₋ᵢ) − (b1 − 1)·Δx̄.
    IntervalEstimate e;
    e.estimate = lineBias(full, level);
    if (out.missing == LimitsReason::None) {
      for (std::size_t i = 0; i < n; ++i) {
        const LineFit& f = leaveOneOut[i];
        if (!centred) {
          otherDeviations[i] = lineBias(f, level) - lineBias(full, level);
        } else {
          double sx = 0.0, sy = 0.0;
          shifts(f, sx, sy);
          otherDeviations[i] = (sy - sx) + (f.slope - full.slope) * ((level - full.meanX) - sx) -
                               (full.slope - 1.0) * sx;
        }
      }
      e = jackknifeIntervalOfDeviations(e.estimate, otherDeviations, t);
    }
    out.bias.push_back({level, e});
  }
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
  return SlopeForm(lambda, count)(u, q, p);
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
  DemingJackknife out = limitsOfLines(full, leaveOneOut, decisionLevels);
  out.leaveOneOut.assign(leaveOneOut.begin(), leaveOneOut.end());
  return out;
}

DemingJackknife demingWithJackknife(std::span<const double> x, std::span<const double> y,
                                    double lambda, std::span<const double> decisionLevels,
                                    KernelInstructions instructions) {
  const int e = scaleExponent(x, y);
  if (e == 0) return unscaledJackknife(x, y, lambda, decisionLevels, instructions);
  const std::vector<double> sx = scaledByPowerOfTwo(x, e), sy = scaledByPowerOfTwo(y, e);
  const std::vector<double> levels = scaledByPowerOfTwo(decisionLevels, e);
  DemingJackknife out = unscaledJackknife(sx, sy, lambda, levels, instructions);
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
