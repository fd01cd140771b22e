// Every statistic of one pair.
//
// Pearson's r = Sxy / sqrt(Sxx Syy) from the corrected sums, tested by
// t = r sqrt((n - 2) / (1 - r^2)) on n - 2 df, its 95 % limits by Fisher's z = atanh r with
// standard error 1 / sqrt(n - 3) (R. A. Fisher, Biometrika 10 (1915) 507-521).
// The errors-in-both-variables line is Deming's (W. E. Deming, Statistical Adjustment of
// Data, 1943; for method comparison K. Linnet, Clin. Chem. 39 (1993) 424-432), with lambda
// the ratio of the error variances of x and y:
//   b = (lambda Syy - Sxx + sqrt((Sxx - lambda Syy)^2 + 4 lambda Sxy^2)) / (2 lambda Sxy),
// the least-squares line of y on x as lambda -> 0; a = mean y - b mean x. The limits of b and
// a and the 95 % band of the line come from the delete-one jackknife of the Deming line (K.
// Linnet, Stat. Med. 9 (1990) 1463-1473), the same figures as the method-comparison analyses
// give: the estimate +- t(0.975, n - 2)·SE, the band at x the same of the line's height
// b0 + b1·x there. The residual standard deviation and the two-sided 95 % Student quantile of
// n - 2 df from the table below are kept as figures of the pair.
// Then the rank and location tests. Corrected sums carry a 1e-19 offset and r a -1e-10 offset
// so that the formulas stay finite on exact data; the few limits they still cannot reach are
// taken here.
#include "stats/pair_statistics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "stats/agreement/deming_jackknife.h"
#include "stats/location_tests.h"
#include "stats/probability.h"

namespace {

struct TTableRow {
  double df;
  double t;
};

// Two-sided 95 % Student t values; beyond the last row the normal quantile 1.96 serves.
constexpr TTableRow kTTable[] = {
    {1, 12.706},  {2, 4.303},  {3, 3.182},  {4, 2.776},  {5, 2.571},   {6, 2.447},
    {7, 2.365},   {8, 2.306},  {9, 2.262},  {10, 2.228}, {11, 2.201},  {12, 2.179},
    {13, 2.160},  {14, 2.145}, {15, 2.131}, {16, 2.120}, {17, 2.110},  {18, 2.101},
    {19, 2.093},  {20, 2.086}, {21, 2.080}, {22, 2.074}, {23, 2.069},  {24, 2.064},
    {25, 2.060},  {26, 2.056}, {27, 2.052}, {28, 2.048}, {29, 2.045},  {30, 2.042},
    {40, 2.021},  {60, 2.000}, {120, 1.980}, {1000, 1.960}};
constexpr double kBeyondTable = 1.96;
constexpr double kFisherQuantile = 1.96;
constexpr double kSumOffset = 1e-19;
constexpr double kCorrelationOffset = 1e-10;
// Fisher z given to a rank correlation of exactly +-1 in place of the infinite logarithm.
constexpr double kSpearmanBoundZ = 20.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double tCriticalFor(double df) {
  for (const TTableRow& row : kTTable) {
    if (row.df >= df) return row.t;
  }
  return kBeyondTable;
}

// Fisher z of r; r = -1 and r = 1 (to which r is held) are the limits -inf and +inf, from
// which both limits come out as -1 and 1.
double fisherZ(double r) {
  if (1.0 + r <= 0.0) return -kInfinity;
  if (r >= 1.0) return kInfinity;
  return 0.5 * std::log((1.0 + r) / (1.0 - r));
}

// tanh(z) as (e^2z - 1)/(e^2z + 1); where e^2z overflows the quotient is 1.
double fisherLimit(double z) {
  const double e = std::exp(2.0 * z);
  return std::isinf(e) ? 1.0 : (e - 1.0) / (e + 1.0);
}

void correlationLimits(double z, double n, double& low, double& high) {
  const double halfWidth = kFisherQuantile / std::sqrt(n - 3.0);
  low = fisherLimit(z - halfWidth);
  high = fisherLimit(z + halfWidth);
}

// t of Pearson's r; at r = -1 and r = 1 one of the factors (1 -+ r + 1e-19) is down to the
// offset alone, and the statistic is the limit -inf or +inf (p 0).
double pearsonT(double r, double n) {
  if (r <= -1.0) return -kInfinity;
  if (r >= 1.0) return kInfinity;
  const double lowerFactor = 1.0 + r + kSumOffset;
  return r * std::sqrt((n - 2.0) / ((1.0 - r + kSumOffset) * lowerFactor));
}

// ---- Corrected sums that keep their digits.
//
// The one-pass corrected sum C = Sum x^2 - (Sum x)^2 / n carries a rounding error of up to
// about 3·n·u·Sum x^2 (u = 2^-53; Higham, Accuracy and Stability of Numerical Algorithms,
// 2nd ed., sections 1.9 and 4.2): when the values sit on an offset that is large against their
// spread, Sum x^2 / C is large and the difference keeps few of its digits, or none; and the
// squares overflow beyond about 1e154 and underflow below about 1e-154, the quantities built
// from two corrected sums (D, Sxx·Syy) beyond about 1e77 and 1e-77. The one-pass sums are
// used wherever they are accurate, so that ordinary sheets keep every bit; elsewhere the sums
// come from a second pass about the mean (the corrected two-pass algorithm of Chan, Golub and
// LeVeque, Am. Stat. 37 (1983) 242-247) over the values scaled by powers of two, which is
// exact and leaves the deviations of each variable within [1, 2) at their largest.

constexpr double kUnitRoundoff = 0x1p-53;
// A one-pass result is kept when it agrees with the stable one to 2^-30 (about 1e-9) of its
// size: far below every printed digit.
constexpr double kAgreement = 0x1p-30;
// Near r = +-1 the p value and the limits depend on 1 - |r| + 1e-10 rather than on r, which
// must then agree to 2^-12 of that distance.
constexpr double kNearUnitAgreement = 0x1p-12;
// Values within this range keep every square and product of the jackknife's sums normal.
constexpr double kSmallestPlainValue = 0x1p-400;
constexpr double kLargestPlainValue = 0x1p400;
// The variance ratio of values brought to unit size is held within this range.
constexpr double kSmallestRatio = 0x1p-500;
constexpr double kLargestRatio = 0x1p500;
// Values whose magnitude exceeds their range by this factor are shifted for the jackknife.
constexpr double kOffsetRatio = 0x1p16;
// Corrected sums within this range leave D and Sxx·Syy far from overflow and underflow.
constexpr double kSmallestPlainSum = 0x1p-300;
constexpr double kLargestPlainSum = 0x1p300;

// The exponent e that brings the largest magnitude into [1, 2) by a factor 2^-e (0 for 0).
int magnitudeExponent(double largest) { return largest > 0.0 ? std::ilogb(largest) : 0; }

// Corrected sums of the kept pairs about their means, each variable scaled: the deviations
// of x by 2^-ex and those of y by 2^-ey, so that Sxx = xx·4^ex, Syy = yy·4^ey and
// Sxy = xy·2^(ex + ey); no offsets. A constant column has sums 0 and takes the exponent of
// the other column, so that its offset 1e-19 is in the same units; two constant columns keep
// their data units, in which the formulas give what they give at any scale.
struct ScaledSums {
  double xx = 0.0, yy = 0.0, xy = 0.0;
  int ex = 0, ey = 0;
  double meanX = 0.0, meanY = 0.0;
};

// The mean of the values scaled by 2^-s, and the exponent of their largest deviation from it.
struct ScaledCentre {
  int s = 0;
  double mean = 0.0;
  int f = 0;
};

ScaledCentre scaledCentre(std::span<const double> v, bool constant) {
  ScaledCentre c;
  double largest = 0.0;
  for (const double value : v) largest = std::max(largest, std::fabs(value));
  c.s = magnitudeExponent(largest);
  if (constant) return c;
  double sum = 0.0;
  for (const double value : v) sum += std::ldexp(value, -c.s);
  c.mean = sum / static_cast<double>(v.size());
  double deviation = 0.0;
  for (const double value : v)
    deviation = std::max(deviation, std::fabs(std::ldexp(value, -c.s) - c.mean));
  c.f = magnitudeExponent(deviation);
  return c;
}

double scaledDeviation(double value, const ScaledCentre& c) {
  return std::ldexp(std::ldexp(value, -c.s) - c.mean, -c.f);
}

ScaledSums scaledSums(std::span<const double> x, std::span<const double> y, bool constantX,
                      bool constantY) {
  const ScaledCentre cx = scaledCentre(x, constantX);
  const ScaledCentre cy = scaledCentre(y, constantY);
  ScaledSums s;
  s.ex = constantX ? (constantY ? 0 : cy.s + cy.f) : cx.s + cx.f;
  s.ey = constantY ? (constantX ? 0 : cx.s + cx.f) : cy.s + cy.f;
  s.meanX = constantX ? x[0] : std::ldexp(cx.mean, cx.s);
  s.meanY = constantY ? y[0] : std::ldexp(cy.mean, cy.s);
  double dx = 0.0, dy = 0.0, xx = 0.0, yy = 0.0, xy = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double u = constantX ? 0.0 : scaledDeviation(x[i], cx);
    const double w = constantY ? 0.0 : scaledDeviation(y[i], cy);
    dx += u;
    dy += w;
    xx += u * u;
    yy += w * w;
    xy += u * w;
  }
  const double n = static_cast<double>(x.size());
  // The deviations from a rounded mean sum to a small remainder, whose share is taken out.
  s.xx = xx - dx * dx / n;
  s.yy = yy - dy * dy / n;
  s.xy = xy - dx * dy / n;
  return s;
}

// The one-pass corrected sums, their raw sums and what follows from them, as the one-pass
// formulas give them.
struct OnePass {
  double xx, yy, xy;        // corrected sums, no offsets
  double rawX, rawY;        // Sum x^2, Sum y^2
  double d;                 // D of the slope
  double r;                 // Sxy / sqrt(Sxx·Syy), with the offsets, before the -1e-10
  bool spreadX, spreadY;
};

// What r must agree to.
double correlationTolerance(double r) {
  return std::min(kAgreement, kNearUnitAgreement * (1.0 - std::fabs(r) + kCorrelationOffset));
}

bool plainRange(double corrected) {
  return corrected >= kSmallestPlainSum && corrected <= kLargestPlainSum;
}

// Overflow or underflow anywhere in the one-pass results, or a column with spread whose sum
// is out of the safe range: the one-pass formulas cannot be used.
bool onePassRepresentable(const OnePass& p, double sumX, double sumY, double products) {
  if (!std::isfinite(sumX) || !std::isfinite(sumY) || !std::isfinite(p.rawX) ||
      !std::isfinite(p.rawY) || !std::isfinite(products))
    return false;
  if (p.spreadX && !plainRange(p.xx)) return false;
  if (p.spreadY && !plainRange(p.yy)) return false;
  return std::isnormal(p.d) && std::isfinite(p.d) && std::isfinite(p.r);
}

// The a-priori bounds already show the one-pass sums accurate (most sheets stop here): the
// rounding error of each corrected sum, and the share of the 1e-19 offsets, which the stable
// sums take in their own units, are far below what r and the sums must agree to.
bool onePassSurelyAccurate(const OnePass& p, double n) {
  double ratios = 0.0;
  double offsetShare = 0.0;
  for (const auto& [spread, corrected, raw] :
       {std::tuple{p.spreadX, p.xx, p.rawX}, std::tuple{p.spreadY, p.yy, p.rawY}}) {
    if (!spread) continue;
    const double ratio = raw / corrected;
    if (3.0 * n * kUnitRoundoff * ratio > kAgreement) return false;
    ratios += ratio;
    offsetShare += kSumOffset / corrected;
  }
  if (!(p.spreadX && p.spreadY)) return true;
  return 8.0 * n * kUnitRoundoff * ratios + 2.0 * offsetShare <= correlationTolerance(p.r);
}

// The one-pass slope's numerator N = sqrt(D) + L·Syy - Sxx cancels where L·Syy - Sxx is
// negative and large against L·Sxy (a line much nearer the least-squares line of y on x than
// the orthogonal one, or x far wider than y): N is then 2·L·Sxy^2 / (sqrt(D) + Sxx - L·Syy),
// a small difference of large terms. Its a-priori error bound, from the errors of the sums
// (3·n·u of their raw sums) carried through L·Syy - Sxx and sqrt(D) and the rounding of the
// terms themselves, must be far below N.
bool slopeNumeratorSurelyAccurate(const OnePass& p, double n, double lambda, double sxx,
                                  double syy) {
  const double a = lambda * syy - sxx;
  const double root = std::sqrt(p.d);
  const double numerator = root + a;
  const double sumError = 3.0 * n * kUnitRoundoff;
  const double errorOfA = sumError * (p.rawX + lambda * p.rawY);
  const double errorOfXy = sumError * std::sqrt(p.rawX * p.rawY);
  const double error = 2.0 * errorOfA + 2.0 * std::sqrt(lambda) * errorOfXy +
                       4.0 * kUnitRoundoff * (root + std::fabs(a));
  return std::isfinite(error) && error <= kAgreement * std::fabs(numerator);
}

// The one-pass sums agree with the stable ones, offsets included, to the tolerances above.
bool onePassAgrees(const OnePass& p, const ScaledSums& s) {
  const auto sumAgrees = [](double onePass, int exponent, double stable) {
    const double scaled = std::ldexp(onePass + kSumOffset, -2 * exponent);
    const double reference = stable + kSumOffset;
    return std::fabs(scaled - reference) <= kAgreement * reference;
  };
  if (p.spreadX && !sumAgrees(p.xx, s.ex, s.xx)) return false;
  if (p.spreadY && !sumAgrees(p.yy, s.ey, s.yy)) return false;
  if (!(p.spreadX && p.spreadY)) return true;
  const double r = (s.xy + kSumOffset) / std::sqrt((s.xx + kSumOffset) * (s.yy + kSumOffset));
  return std::fabs(p.r - r) <= correlationTolerance(r);
}

// The Deming slope (sqrt(D) + L·Syy - Sxx) / (2·L·Sxy), D = (Sxx - L·Syy)^2 + 4·L·Sxy^2, in
// the forms without cancellation: with u = Sxx - L·Syy, 2·Sxy / (sqrt(D) + u) for u > 0 and
// (sqrt(D) - u) / (2·L·Sxy) otherwise. L = lambda·2^k may be far outside the double range
// (variables of very different size); beyond 1 everything is divided by L, which tends to
// the limit Syy/Sxy, below it L·Syy tends to 0 and the slope to Sxy/Sxx.
double demingSlope(double sxx, double syy, double sxy, double lambda, int k) {
  const double l = std::ldexp(lambda, k);
  if (l <= 1.0) {
    const double u = sxx - l * syy;
    const double root = std::sqrt(u * u + 4.0 * l * sxy * sxy);
    return u > 0.0 ? 2.0 * sxy / (root + u) : (root - u) / (2.0 * l * sxy);
  }
  const double m = std::ldexp(1.0 / lambda, -k);
  const double u = m * sxx - syy;
  const double root = std::sqrt(u * u + 4.0 * m * sxy * sxy);
  return u > 0.0 ? 2.0 * sxy * m / (root + u) : (root - u) / (2.0 * sxy);
}

// The jackknife variances and covariance of the line's height h at x = at and its slope b
// from the lines without each point: (n - 1)/n · Sum (h_i - mean h)(b_i - mean b) and so on,
// taken as differences from the estimates on all points (as the jackknife's limits take
// them). NaN when a value is not finite.
struct HeightAndSlope {
  double heightVariance, covariance, slopeVariance;
};

HeightAndSlope jackknifeMoments(double height, double slope, std::span<const LineFit> without,
                                double at) {
  const double n = static_cast<double>(without.size());
  double sumH = 0.0, sumB = 0.0;
  for (const LineFit& fit : without) {
    sumH += (fit.intercept + fit.slope * at) - height;
    sumB += fit.slope - slope;
  }
  const double meanH = sumH / n, meanB = sumB / n;
  double hh = 0.0, hb = 0.0, bb = 0.0;
  for (const LineFit& fit : without) {
    const double h = ((fit.intercept + fit.slope * at) - height) - meanH;
    const double b = (fit.slope - slope) - meanB;
    hh += h * h;
    hb += h * b;
    bb += b * b;
  }
  const double factor = (n - 1.0) / n;
  if (!std::isfinite(hh) || !std::isfinite(hb) || !std::isfinite(bb)) {
    const double none = std::nan("");
    return {none, none, none};
  }
  return {factor * hh, factor * hb, factor * bb};
}

// The exponent that brings values of this largest magnitude to unit size, where their squares
// would overflow or lose digits below the normal range (0 within it).
int unitExponent(std::span<const double> values) {
  double largest = 0.0;
  for (const double v : values)
    if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
  return largest > kLargestPlainValue || (largest < kSmallestPlainValue && largest > 0.0)
             ? std::ilogb(largest)
             : 0;
}

// A value to take from every value first where they sit on an offset of more than 16 bits
// against their range (readings near 1e6 that differ in the last digits): the first value,
// which the differences keep exactly or nearly so. 0 for values without such an offset.
double offsetOf(std::span<const double> values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  const double largest = std::max(std::fabs(*low), std::fabs(*high));
  return std::isfinite(*high - *low) && largest > kOffsetRatio * (*high - *low) ? values[0] : 0.0;
}

// The limits of the slope and the intercept and the terms of the band from the jackknife of
// the Deming line of the n >= 4 kept pairs; the band is taken about centre (the mean of x),
// where the line's height is least correlated with its slope. The jackknife takes the
// values as they are wherever it keeps its digits (so that its figures are those of the
// agreement analyses bit for bit); values on a large offset are shifted by it first, cx and
// cy, and values near the ends of the double range scaled by powers of two (exactly), by
// 2^-ex and 2^-ey. The line of X = (x - cx)·2^-ex and Y = (y - cy)·2^-ey is that of the ratio
// lambda·4^(ey - ex), with slope B1 = b1·2^(ex - ey) and an intercept
// b0 = cy + 2^ey·(B0 - B1·L) with L = cx·2^-ex: the bias of the shifted line at the level
// -L, plus the constant cy - cx·2^(ey - ex), whose limits are the jackknife's of that bias.
void jackknifeLimits(std::span<const double> x, std::span<const double> y, double lambda,
                     double centre, PairResult& result) {
  const double cx = offsetOf(x), cy = offsetOf(y);
  std::vector<double> workX, workY;
  const auto shifted = [](std::span<const double> v, double c, std::vector<double>& work) {
    for (const double value : v) work.push_back(value - c);
    return std::span<const double>(work);
  };
  if (cx != 0.0) x = shifted(x, cx, workX);
  if (cy != 0.0) y = shifted(y, cy, workY);
  const int ex = unitExponent(x), ey = unitExponent(y);
  const auto scale = [](std::span<const double> v, int e, std::vector<double>& work) {
    work.assign(v.begin(), v.end());
    for (double& value : work) value = std::ldexp(value, -e);
    return std::span<const double>(work);
  };
  if (ex != 0) x = scale(x, ex, workX);
  if (ey != 0) y = scale(y, ey, workY);
  // Variables hundreds of decades apart in size give a ratio beyond the double range, whose
  // line is its limit (Syy/Sxy or Sxy/Sxx) to far below a rounding step from 2^+-500 on.
  const double ratio =
      std::clamp(std::ldexp(lambda, 2 * (ey - ex)), kSmallestRatio, kLargestRatio);
  const double level = -std::ldexp(cx, -ex);
  const std::vector<double> levels = cx != 0.0 ? std::vector<double>{level} : std::vector<double>{};
  const DemingJackknife jackknife = demingWithJackknife(x, y, ratio, levels);
  const auto back = [](double value, int exponent) { return std::ldexp(value, exponent); };
  result.slopeLow = back(jackknife.slope.low, ey - ex);
  result.slopeHigh = back(jackknife.slope.high, ey - ex);
  if (cx == 0.0) {
    result.interceptLow = cy + back(jackknife.intercept.low, ey);
    result.interceptHigh = cy + back(jackknife.intercept.high, ey);
  } else {
    const IntervalEstimate& bias = jackknife.bias[0].bias;
    result.interceptLow = cy + back(bias.low - level, ey);
    result.interceptHigh = cy + back(bias.high - level, ey);
  }
  LineBand& band = result.band;
  band.quantile = jackknife.tQuantile;
  band.xExponent = ex;
  band.yExponent = ey;
  band.centre = centre;
  // The band's terms in the working units, about the centre there.
  const double at = std::ldexp(centre - cx, -ex);
  const double fullSlope = jackknife.slope.estimate;
  const double fullHeight = jackknife.intercept.estimate + fullSlope * at;
  const bool defined = jackknife.leaveOneOut.size() == x.size() && std::isfinite(fullHeight);
  const double none = std::nan("");
  const HeightAndSlope moments = defined ? jackknifeMoments(fullHeight, fullSlope,
                                                            jackknife.leaveOneOut, at)
                                         : HeightAndSlope{none, none, none};
  band.heightVariance = moments.heightVariance;
  band.covariance = moments.covariance;
  band.slopeVariance = moments.slopeVariance;
}

// The intercept mean y - mean x · slope; where the product overflows (values near the double
// limit) it is formed in units of a power of two, and is infinite only when the intercept
// itself lies beyond the double range.
double lineIntercept(double meanY, double meanX, double slope) {
  const double plain = meanY - meanX * slope;
  if (std::isfinite(plain) || !std::isfinite(meanX) || !std::isfinite(meanY) ||
      !std::isfinite(slope) || meanX == 0.0 || slope == 0.0)
    return plain;
  const int ex = std::ilogb(meanX), eb = std::ilogb(slope);
  const int k = ex + eb + 2;
  const double scaled =
      std::ldexp(meanY, -k) - std::ldexp(meanX, -ex) * std::ldexp(slope, -eb - 2);
  return std::ldexp(scaled, k);
}

// The slope from the scaled sums (offsets in the scaled units), in data units: the slope in
// scaled units belongs to the ratio lambda·4^(ey - ex) and is brought back by 2^(ey - ex).
double stableSlope(const ScaledSums& s, double lambda) {
  const double slope = demingSlope(s.xx + kSumOffset, s.yy + kSumOffset, s.xy + kSumOffset,
                                   lambda, 2 * (s.ey - s.ex));
  return std::ldexp(slope, s.ey - s.ex);
}

// The one-pass slope agrees with the stable one to 2^-30 of its size.
bool slopeAgrees(double onePass, const ScaledSums& s, double lambda) {
  const double stable = stableSlope(s, lambda);
  return std::fabs(onePass - stable) <= kAgreement * std::fabs(stable);
}

// The sums a correlation and a line are computed from: the corrected sums with their 1e-19
// offsets in units of 2^ex for x and 2^ey for y (the one-pass sums are in data units,
// ex = ey = 0), and the means in data units. The one-pass sums keep the classic forms of the
// slope and of the intercept's standard error, from which the digits of every ordinary sheet
// come; the scaled sums take the forms that neither cancel nor overflow.
struct LineSums {
  double xx, yy, xy;
  int ex, ey;
  double meanX, meanY;
  bool classicForms;
};

// value·2^exponent; the one-pass sums (exponent 0) skip the call.
double timesPowerOfTwo(double value, int exponent) {
  return exponent == 0 ? value : std::ldexp(value, exponent);
}

// D = (Sxx - L·Syy)^2 + 4·L·Sxy^2 of the Deming slope.
double demingDiscriminant(double sxx, double syy, double sxy, double lambda) {
  return (sxx - lambda * syy) * (sxx - lambda * syy) + 4.0 * lambda * sxy * sxy;
}

// The slope by the classic formula (sqrt(D) + L·Syy - Sxx) / (2·L·Sxy), which the one-pass
// sums keep wherever its numerator keeps its digits.
double classicDemingSlope(double sxx, double syy, double sxy, double lambda) {
  return (std::sqrt(demingDiscriminant(sxx, syy, sxy, lambda)) + lambda * syy - sxx) /
         (2.0 * lambda * sxy);
}

// Pearson's r, the variance of x, the line and the residual standard deviation into result,
// once for either kind of sums. A line of scaled sums belongs to the ratio lambda·4^(ey - ex)
// in those units; its slope is brought back by 2^(ey - ex). slopeInPlace, when given, is the
// slope in data units from the scaled sums, for one-pass sums whose slope numerator cancels.
void fitLine(const LineSums& s, double n, double lambda, bool spread,
             std::optional<double> slopeInPlace, PairResult& result) {
  const double varX = s.xx / (n - 1.0);
  const double varY = s.yy / (n - 1.0);
  result.varX = timesPowerOfTwo(varX, 2 * s.ex);
  // Without spread in a column there is no evidence of correlation: r 0, p 1 (the offsets
  // alone would give two constant columns r = 0.9999999999).
  result.pearsonR = spread ? s.xy / std::sqrt(s.xx * s.yy) - kCorrelationOffset : 0.0;
  const double slope =
      slopeInPlace ? *slopeInPlace
      : s.classicForms
          ? classicDemingSlope(s.xx, s.yy, s.xy, lambda)
          : demingSlope(s.xx, s.yy, s.xy, lambda, 2 * (s.ey - s.ex));
  result.slope = timesPowerOfTwo(slope, s.ey - s.ex);
  // A line through (0, mean y) has that intercept even when its slope is beyond the double
  // range (x hundreds of decades narrower than y).
  result.intercept = !s.classicForms && s.meanX == 0.0
                         ? s.meanY
                         : lineIntercept(s.meanY, s.meanX, result.slope);
  const double residual =
      std::sqrt(std::fabs((n - 1.0) * (varY - slope * slope * varX) / (n - 2.0)));
  result.residualSd = timesPowerOfTwo(residual, s.ey);
}

// Both work arrays with room for the pooled cells of two columns; false when the memory
// cannot be had.
bool sizeWorkspace(StatisticsWorkspace& workspace, int16_t rows) {
  const std::size_t entries = 2 * static_cast<std::size_t>(rows);
  try {
    if (workspace.workX.size() < entries) workspace.workX.assign(entries, 0.0);
    if (workspace.workY.size() < entries) workspace.workY.assign(entries, 0.0);
    if (workspace.keys.size() < entries / 2) workspace.keys.assign(entries / 2, 0);
  } catch (const std::bad_alloc&) {
    workspace = StatisticsWorkspace{};
    return false;
  }
  return true;
}

// Mann-Whitney and Welch from the two columns' summaries.
void twoSampleTests(const Worksheet& sheet, const ColumnSummary& summaryX,
                    const ColumnSummary& summaryY, int16_t xColumn, int16_t yColumn,
                    std::span<double> workX, std::span<double> workY, PairResult& result) {
  mannWhitneyOfSorted(summaryX.sorted, summaryY.sorted, result);
  unpairedTTestOfKnownCells(summaryX.sorted, summaryX.mean, summaryX.variance, summaryY.sorted,
                            summaryY.mean, summaryY.variance,
                            sheet.values[static_cast<std::size_t>(xColumn)],
                            sheet.values[static_cast<std::size_t>(yColumn)], sheet.rowCount,
                            workX, workY, result);
}

void runRankTests(const Worksheet& sheet, const PairSample& sample, const PairSums& sums,
                  int16_t xColumn, int16_t yColumn, ColumnSummaries& summaries,
                  StatisticsWorkspace& workspace, WorkArraySource source, PairResult& result,
                  StatisticsOutcome& outcome) {
  const int16_t pointCount = sample.pointCount;
  const std::span<const double> pointX(sample.pointX);
  const std::span<const double> pointY(sample.pointY);
  const std::span<double> workX(workspace.workX);
  const std::span<double> workY(workspace.workY);
  // The two-sample tests read only whole columns, which a Calc All meets again in every pair
  // they are part of: their sorted cells and moments come from the columns' summaries. When
  // the kept pairs are the untouched cells of some rows, the summaries' orders also rank
  // them for the rank correlation.
  const ColumnSummary* summaryX = currentSummary(sheet, summaries, xColumn);
  const ColumnSummary* summaryY = summaryX ? currentSummary(sheet, summaries, yColumn) : nullptr;
  const std::size_t rows = static_cast<std::size_t>(sheet.rowCount);
  const std::span<const double> columnX(sheet.values[static_cast<std::size_t>(xColumn)]);
  const std::span<const double> columnY(sheet.values[static_cast<std::size_t>(yColumn)]);
  const KeptRows kept{summaryX, summaryY, workX.first(rows), workY.first(rows)};
  const bool keptAsRows = summaryX && summaryY &&
                          markKeptRows(columnX, columnY, sheet.rowCount, pointX, pointY,
                                       pointCount, kept.rowRanksX);
  outcome.allocationFailure = spearmanCorrelation(pointX, pointY, pointCount, source, workX,
                                                  workY, result, keptAsRows ? &kept : nullptr);
  pairedTTest(pointX, pointY, sums, result);
  wilcoxonSignedRank(pointX, pointY, pointCount, workspace.keys, workspace.sorter, result);
  if (summaryX && summaryY) {
    // A pair taken again (each iteration of a resampling run) has the results of last time.
    TwoSampleResults& last = summaries.lastPair;
    if (last.valid && last.xColumn == xColumn && last.yColumn == yColumn &&
        last.generation == summaries.generation) {
      result.mannWhitneyZ = last.mannWhitneyZ;
      result.mannWhitneyP = last.mannWhitneyP;
      result.unpairedT = last.unpairedT;
      result.unpairedP = last.unpairedP;
      result.unpairedNx = last.unpairedNx;
      result.unpairedNy = last.unpairedNy;
      return;
    }
    twoSampleTests(sheet, *summaryX, *summaryY, xColumn, yColumn, workX, workY, result);
    last = TwoSampleResults{true,
                            xColumn,
                            yColumn,
                            summaries.generation,
                            result.mannWhitneyZ,
                            result.mannWhitneyP,
                            result.unpairedT,
                            result.unpairedP,
                            result.unpairedNx,
                            result.unpairedNy};
    return;
  }
  mannWhitney(columnX, columnY, sheet.rowCount, workX, workY, result);
  unpairedTTest(columnX, columnY, sheet.rowCount, workX, workY, result);
}

}  // namespace

StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn) {
  ColumnSummaries summaries;
  StatisticsWorkspace workspace;
  return computePairStatistics(sheet, sample, settings, result, xColumn, yColumn, summaries,
                               workspace);
}

bool correlateAndRegress(const PairSums& sums, std::span<const double> x,
                         std::span<const double> y, const AnalysisSettings& settings,
                         PairResult& result, bool lineLimits) {
  result.spearmanP = 0.0;
  // A count of at most 32767 is exact in a double.
  const std::size_t count = static_cast<std::size_t>(std::max<int16_t>(sums.pointCount, 0));
  const std::span<const double> pointX = x.first(count);
  const std::span<const double> pointY = y.first(count);
  result.sumX = sums.sumX;
  result.sumY = sums.sumY;
  result.nPairs = static_cast<double>(count);
  const double n = result.nPairs;
  if (!pairStatisticsComputed(result)) return false;

  OnePass plain;
  plain.spreadX = !sums.constantX;
  plain.spreadY = !sums.constantY;
  plain.rawX = sums.squaresX;
  plain.rawY = sums.squaresY;
  plain.xy = sums.products - result.sumX * result.sumY / n;
  plain.xx = sums.squaresX - result.sumX * result.sumX / n;
  plain.yy = sums.squaresY - result.sumY * result.sumY / n;
  // A column without spread has, exactly, zero corrected sum and zero co-variation; what the
  // subtraction left is rounding noise, which would otherwise pose as a correlation.
  if (sums.constantX) plain.xx = 0.0;
  if (sums.constantY) plain.yy = 0.0;
  if (sums.constantX || sums.constantY) plain.xy = 0.0;
  const double sxy = plain.xy + kSumOffset;
  const double sxx = plain.xx + kSumOffset;
  const double syy = plain.yy + kSumOffset;
  const double lambda = settings.varianceRatio;
  plain.d = demingDiscriminant(sxx, syy, sxy, lambda);
  plain.r = plain.spreadX && plain.spreadY ? sxy / std::sqrt(sxx * syy) : 0.0;

  // Cells holding infinities or NaNs leave nothing to repair; finite ones are checked for
  // lost digits.
  bool onePass =
      !sums.finite ||
      (onePassRepresentable(plain, result.sumX, result.sumY, sums.products) &&
       onePassSurelyAccurate(plain, n));
  // The slope's own numerator may cancel where the sums keep their digits: then only the
  // slope (and the intercept and residual sd built on it) comes from the stable sums. A
  // column without spread has its slope from the offsets alone (y constant: the numerator
  // cancels to the exact 0 of a horizontal line), which stays as it is.
  bool onePassSlopeKept = !sums.finite || sums.constantX || sums.constantY ||
                          slopeNumeratorSurelyAccurate(plain, n, lambda, sxx, syy);
  ScaledSums scaled;
  if (!onePass || !onePassSlopeKept) {
    scaled = scaledSums(pointX, pointY, sums.constantX, sums.constantY);
    onePass = onePass || (onePassRepresentable(plain, result.sumX, result.sumY, sums.products) &&
                          onePassAgrees(plain, scaled));
    onePassSlopeKept = onePassSlopeKept ||
                       slopeAgrees(classicDemingSlope(sxx, syy, sxy, lambda), scaled, lambda);
  }

  const double meanX = result.sumX / n;
  const double meanY = result.sumY / n;
  // The scaled sums take their offsets in the scaled units, so that they stay as negligible
  // as they are for data of unit size.
  const LineSums line =
      onePass ? LineSums{sxx, syy, sxy, 0, 0, meanX, meanY, true}
              : LineSums{scaled.xx + kSumOffset, scaled.yy + kSumOffset, scaled.xy + kSumOffset,
                         scaled.ex, scaled.ey,
                         std::isfinite(result.sumX) ? meanX : scaled.meanX,
                         std::isfinite(result.sumY) ? meanY : scaled.meanY, false};
  const std::optional<double> slopeInPlace =
      onePass && !onePassSlopeKept ? std::optional<double>(stableSlope(scaled, lambda))
                                   : std::nullopt;
  fitLine(line, n, lambda, plain.spreadX && plain.spreadY, slopeInPlace, result);
  // Rounding can carry r a step beyond +-1, where t and the limits have no value.
  result.pearsonR = std::clamp(result.pearsonR, -1.0, 1.0);
  result.pearsonP = studentTwoTailedP(pearsonT(result.pearsonR, n), n - 2.0);
  result.tCritical = tCriticalFor(n - 2.0);
  if (lineLimits) {
    jackknifeLimits(pointX, pointY, lambda, line.meanX, result);
  } else {
    const double none = std::nan("");
    result.slopeLow = result.slopeHigh = result.interceptLow = result.interceptHigh = none;
    result.band = LineBand{none, none, none, none, none, 0, 0};
  }
  correlationLimits(fisherZ(result.pearsonR), n, result.pearsonLow, result.pearsonHigh);

  return true;
}

void rankCorrelationLimits(PairResult& result) {
  if (result.spearmanR >= 9.0) return;
  // |rs| = 1 (or a rounding step beyond) gets z = +-20 in place of the infinite logarithm.
  const double rs = result.spearmanR;
  const double z = std::fabs(rs) >= 1.0 ? std::copysign(kSpearmanBoundZ, rs) : fisherZ(rs);
  correlationLimits(z, result.nPairs, result.spearmanLow, result.spearmanHigh);
}

StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn,
                                        ColumnSummaries& summaries,
                                        StatisticsWorkspace& workspace,
                                        WorkArraySource source, bool lineLimits) {
  StatisticsOutcome outcome;
  const std::span<const double> x(sample.pointX), y(sample.pointY);
  const PairSums sums = sumPairs(x, y, sample.pointCount);
  if (!correlateAndRegress(sums, x, y, settings, result, lineLimits)) return outcome;

  // Without room for the rank tests they are not run, as when the rank correlation's first
  // work array is refused.
  if (!sizeWorkspace(workspace, sheet.rowCount)) {
    result.spearmanR = kNotComputedMarker;
    outcome.allocationFailure = 1;
    return outcome;
  }
  runRankTests(sheet, sample, sums, xColumn, yColumn, summaries, workspace, source, result,
               outcome);
  rankCorrelationLimits(result);
  return outcome;
}

double confidenceHalfWidth(const PairResult& result, double x) {
  const LineBand& band = result.band;
  const double offset = std::ldexp(x, -band.xExponent) - std::ldexp(band.centre, -band.xExponent);
  // A sum of squares in exact arithmetic; rounding may leave it a step below 0 at its least.
  const double variance = band.heightVariance + 2.0 * offset * band.covariance +
                          offset * offset * band.slopeVariance;
  return std::ldexp(band.quantile * std::sqrt(std::max(variance, 0.0)), band.yExponent);
}

const char* allocationErrorTitle(const StatisticsOutcome& outcome) {
  switch (outcome.allocationFailure) {
    case 1:
      return "ALLOCATION ERROR (wksp1)";
    case 2:
      return "ALLOCATION ERROR (wksp2)";
    default:
      return nullptr;
  }
}
