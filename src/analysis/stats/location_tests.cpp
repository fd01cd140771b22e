// The paired t-test: the mean difference over its standard error, sqrt((vx + vy - 2 cov) / n)
// with the sample variances and covariance of the pairs, on n - 1 df. Welch's unequal-variance
// t-test (B. L. Welch, Biometrika 34 (1947) 28-35): t = (mx - my) / sqrt(vx/nx + vy/ny) on the
// Welch-Satterthwaite df (vx/nx + vy/ny)^2 / ((vx/nx)^2/(nx - 1) + (vy/ny)^2/(ny - 1)).
//
// Both keep their digits on any data. The paired t forms the variance of the differences as
// vx + vy - 2·cov, which cancels when x and y vary together far more than they differ; its
// squares overflow beyond about 1e154 and underflow below about 1e-154, and the Welch degrees
// of freedom hold fourth powers of the data. The plain formulas are used wherever they are
// accurate, so that ordinary sheets keep every bit; elsewhere the statistics come from the
// values scaled by powers of two (which is exact) and from two passes about the mean (Chan,
// Golub and LeVeque, Am. Stat. 37 (1983) 242-247), the deviations of the largest size brought
// into [1, 2).
#include "stats/location_tests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "stats/column_summary.h"
#include "stats/kernels/power_of_two.h"
#include "stats/probability.h"

namespace {

constexpr double kUnitRoundoff = 0x1p-53;
// A plain result is kept when it agrees with the stable one to 2^-30 (about 1e-9), far below
// every printed digit.
constexpr double kAgreement = 0x1p-30;
// Values within this range keep every square and product of the plain formulas normal.
constexpr double kSmallestPlainValue = 0x1p-400;
constexpr double kLargestPlainValue = 0x1p400;
// A sample variance below this has lost digits to underflow (2^54 above the smallest normal).
constexpr double kSmallestPlainVariance = 0x1p-968;
// Zero spread of the differences: the standard deviation of their mean put in its place.
constexpr double kZeroSpreadSd = 1e-10;

// The exponent e that brings the largest magnitude into [1, 2) by a factor 2^-e (0 for 0).
int magnitudeExponent(double largest) { return largest > 0.0 ? std::ilogb(largest) : 0; }

// What the first pass of the paired t learns about the pairs besides their sums.
struct PairedExtent {
  double largest = 0.0;           // the largest |x| or |y|
  bool equalDifferences = true;   // every x - y equals the first
  bool finiteCells = true;
};

struct PairedMoments {
  double meanX, meanY, varianceX, varianceY, covariance, v, t;
};

enum class PairedCheck {
  kPlain,   // the plain t is certainly accurate
  kCheck,   // it is to be checked against the first pass of the stable t (pairedTAgrees)
  kScaled,  // the stable t is to be formed
};

// Whether the plain paired t is certainly accurate: magnitudes whose squares stay normal, and
// a-priori bounds of the rounding (about 8·n·u of vx + vy + 2·|cov| in v, and n·u of the mean
// magnitudes in the mean difference) far below what t must agree to. Equal differences keep
// the sd of 1e-10 in data units. Cells holding infinities or NaNs leave nothing to repair.
//
// Both bounds grow with n: that of the mean difference as n^1.5 against the standard error,
// and it holds the magnitudes of the means, not of the differences, so that on values around
// a common level with a t below 1 it fails from some thousand rows on; that of v fails on
// columns that vary together far more than they differ. The plain t is then almost always
// right to its last bits all the same: kCheck has it checked a posteriori (pairedTAgrees).
PairedCheck pairedTIsPlain(const PairedMoments& m, const PairedExtent& e, double n) {
  if (!e.finiteCells) return PairedCheck::kPlain;
  if (e.largest > kLargestPlainValue || (e.largest < kSmallestPlainValue && e.largest != 0.0))
    return PairedCheck::kScaled;
  if (e.equalDifferences) return PairedCheck::kPlain;
  if (!(m.v > 0.0) || !std::isnormal(m.v) || !std::isfinite(m.t)) return PairedCheck::kScaled;
  const double spread = m.varianceX + m.varianceY + 2.0 * std::fabs(m.covariance);
  if (8.0 * n * kUnitRoundoff * spread > kAgreement * m.v * n) return PairedCheck::kCheck;
  const double magnitude = std::fabs(m.meanX) + std::fabs(m.meanY) +
                           std::sqrt(m.varianceX) + std::sqrt(m.varianceY);
  return n * kUnitRoundoff * magnitude <= kAgreement * std::sqrt(m.v) * std::max(std::fabs(m.t), 1.0)
             ? PairedCheck::kPlain
             : PairedCheck::kCheck;
}

// The first pass of the stable paired t: the differences d of the values scaled by 2^-s (s
// from the largest magnitude, so no difference overflows), their sum in order and whether
// they are all equal; besides, the sums of e = d - c, e^2 and |e| about c, the plain mean
// difference scaled alike, from which pairedTAgrees bounds the plain variance.
struct StableMean {
  int s = 0;
  double first = 0.0;  // the first scaled difference
  double mean = 0.0;   // the mean of the scaled differences
  bool equal = true;
  double centre = 0.0;
  double deviations = 0.0, squares = 0.0, absolute = 0.0;
};

StableMean stableMeanOfDifferences(std::span<const double> x, std::span<const double> y,
                                   const PairedExtent& extent, double plainDifference) {
  StableMean out;
  out.s = magnitudeExponent(extent.largest);
  const PowerOfTwo down(-out.s);
  const double n = static_cast<double>(x.size());
  const double c = down(plainDifference);
  double sum = 0.0, deviations = 0.0, squares = 0.0, absolute = 0.0;
  bool equal = true;
  const double first = down(x[0]) - down(y[0]);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = down(x[i]) - down(y[i]);
    sum += d;
    equal = equal && d == first;
    const double e = d - c;
    deviations += e;
    squares += e * e;
    absolute += std::fabs(e);
  }
  out.first = first;
  out.mean = sum / n;
  out.equal = equal;
  out.centre = c;
  out.deviations = deviations;
  out.squares = squares;
  out.absolute = absolute;
  return out;
}

// Whether the plain t certainly agrees with the stable t as closely as the plain t is kept,
// by bounds of the rounding of both taken at half the agreement. The stable mean of the
// differences is the very one stablePairedT divides; the variance of the differences about
// the plain mean difference c, (Σe^2 - (Σe)^2/n)/(n - 1) in the scaled units, is within
// (n + 5)·u·Σe^2 + 2·u·|c|·Σ|e| in Σe^2 and (n + 2)·u·Σ|e| + n·u·|c| in Σe of the exact one
// (each difference rounds once, by u of itself, each e again), which bounds the plain v a
// posteriori; the stable standard error is within about (n + 10)·u, plus 2·u·|t|/sqrt(n - 1)
// from the differences' own rounding, relative. The bounds are taken with room.
bool pairedTAgrees(const PairedMoments& m, const StableMean& stable, double n) {
  constexpr double u = kUnitRoundoff;
  // What a mean or variance at the subnormal edge may lose in the scalings, with room.
  constexpr double kSubnormalSlack = 0x1p-1000;
  const double q = stable.squares, r = stable.deviations, e1 = stable.absolute;
  const double c = std::fabs(stable.centre);
  const double errorQ = (n + 8.0) * u * q + 4.0 * u * c * e1 + n * kSubnormalSlack;
  const double errorR = (n + 4.0) * u * e1 + 2.0 * n * u * c + n * kSubnormalSlack;
  const double scaledSquares = q - r * r / n;  // (n - 1)·variance of the differences
  const double errorSquares = errorQ + (2.0 * std::fabs(r) + errorR) * errorR / n +
                              4.0 * u * (q + r * r / n);
  if (!(scaledSquares > 0x1p-900) || !(errorSquares < 0.25 * scaledSquares)) return false;
  // The plain v in the scaled units (exact while normal) against that variance: the
  // relative bound of the plain v.
  const double plainV = std::ldexp(m.v, -2 * stable.s);
  if (!std::isnormal(plainV)) return false;
  const double checkedV = scaledSquares / (n - 1.0) / n;
  const double plainVRounding =
      (std::fabs(plainV - checkedV) * 1.01 + errorSquares / (n - 1.0) / n * 1.01) /
      (checkedV * (1.0 - errorSquares / scaledSquares) * 0.99);
  if (!(plainVRounding <= kAgreement)) return false;
  const double plainSd = std::sqrt(m.v);
  const double stableMean = std::ldexp(stable.mean, stable.s);
  const double difference = (m.meanX - m.meanY) - stableMean;
  const double t = std::fabs(stableMean) / plainSd;
  const double plainSdRounding = plainVRounding + 4.0 * u;
  const double stableSdRounding = u * (n + 16.0 + 4.0 * (2.0 * t + 1.0) / std::sqrt(n - 1.0));
  const double bound = (std::fabs(difference) + std::fabs(stableMean) * 1.01 *
                                                    (plainSdRounding + stableSdRounding)) /
                           plainSd +
                       4.0 * u * (std::fabs(m.t) + t) + kSubnormalSlack / plainSd;
  return bound <= 0.5 * kAgreement * std::max(0.99 * t, 1.0);
}

// The paired t from the stable mean of the differences over the standard error of two
// passes, itself scaled by the largest deviation. Equal differences have the sd 1e-10 in
// units of their own size.
double stablePairedT(std::span<const double> x, std::span<const double> y,
                     const StableMean& stable) {
  const PowerOfTwo down(-stable.s);
  const auto difference = [&down](double a, double b) { return down(a) - down(b); };
  const double n = static_cast<double>(x.size());
  if (stable.equal) {
    const double first = stable.first;
    return first == 0.0 ? 0.0 : std::ldexp(first, -magnitudeExponent(std::fabs(first))) /
                                    kZeroSpreadSd;
  }
  const double mean = stable.mean;
  double deviation = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i)
    deviation = std::max(deviation, std::fabs(difference(x[i], y[i]) - mean));
  const int f = magnitudeExponent(deviation);
  const PowerOfTwo toUnit(-f);
  double sum1 = 0.0, sum2 = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double w = toUnit(difference(x[i], y[i]) - mean);
    sum1 += w;
    sum2 += w * w;
  }
  const double v = (sum2 - sum1 * sum1 / n) / (n - 1.0) / n;
  const double sd = v > 0.0 ? std::sqrt(v) : kZeroSpreadSd;
  return std::ldexp(mean, -f) / sd;
}

// Centred moments of values taken as v·2^-s - c: the mean of those, and the sample variance
// as scaledVariance·4^exponent in data units (0 when all values are equal).
struct ScaledVariance {
  double mean = 0.0;
  double scaledVariance = 0.0;
  int exponent = 0;
};

ScaledVariance centredMoments(std::span<const double> v, int s, double c) {
  ScaledVariance out;
  const PowerOfTwo down(-s);
  const auto centred = [&](double value) { return down(value) - c; };
  const double n = static_cast<double>(v.size());
  double sum = 0.0;
  bool equal = true;
  for (const double value : v) {
    sum += centred(value);
    equal = equal && value == v[0];
  }
  if (equal) {
    out.mean = centred(v[0]);
    return out;
  }
  out.mean = sum / n;
  double deviation = 0.0;
  for (const double value : v) deviation = std::max(deviation, std::fabs(centred(value) - out.mean));
  const int f = magnitudeExponent(deviation);
  const PowerOfTwo toUnit(-f);
  double sum1 = 0.0, sum2 = 0.0;
  for (const double value : v) {
    const double w = toUnit(centred(value) - out.mean);
    sum1 += w;
    sum2 += w * w;
  }
  out.scaledVariance = (sum2 - sum1 * sum1 / n) / (n - 1.0);
  out.exponent = s + f;
  return out;
}

// Welch's t and degrees of freedom from the squared standard errors shareX·4^k and
// shareY·4^k and the mean difference difference·2^d: t with both brought to the size of the
// larger share, the degrees of freedom in the ratio form
// (1 + q)^2 / (1/(nX - 1) + q^2/(nY - 1)) of the shares divided by the larger, which
// neither overflows nor underflows. Both shares 0 are met before.
void welchOfScaledShares(int16_t countX, double shareX, int16_t countY, double shareY, int k,
                         double difference, int d, PairResult& result) {
  const double larger = std::max(shareX, shareY);
  const int e = magnitudeExponent(larger) & ~1;  // even, so that its root is a power of two
  const double scaledX = std::ldexp(shareX, -e);
  const double scaledY = std::ldexp(shareY, -e);
  result.unpairedT = std::ldexp(difference, d - k - e / 2) / std::sqrt(scaledX + scaledY);
  const double qX = shareX / larger;
  const double qY = shareY / larger;
  const double df = (qX + qY) * (qX + qY) / (qX * qX / (countX - 1) + qY * qY / (countY - 1));
  result.unpairedP = studentTwoTailedP(result.unpairedT, df);
}

// Two columns without spread: equal means are no evidence of a difference; different means
// are the limit of an ever smaller error, t infinite and p 0 whatever the df.
void welchWithoutSpread(double difference, PairResult& result) {
  const double infinity = std::numeric_limits<double>::infinity();
  result.unpairedT = difference == 0.0 ? 0.0 : std::copysign(infinity, difference);
  result.unpairedP = difference == 0.0 ? 1.0 : 0.0;
}

// Welch's test from the values themselves, for moments that overflow, underflow or sit on an
// offset too large for the difference of the means: both samples scaled by the power of two
// of their largest magnitude and shifted by the first value of x (a kept value), so that the
// mean difference is formed between small numbers.
void scaledWelch(std::span<const double> x, std::span<const double> y, PairResult& result) {
  const int16_t countX = static_cast<int16_t>(x.size());
  const int16_t countY = static_cast<int16_t>(y.size());
  result.unpairedNx = countX;
  result.unpairedNy = countY;
  double largest = 0.0;
  for (const double v : x) largest = std::max(largest, std::fabs(v));
  for (const double v : y) largest = std::max(largest, std::fabs(v));
  const int s = magnitudeExponent(largest);
  const double shift = std::ldexp(x[0], -s);
  const ScaledVariance vx = centredMoments(x, s, shift);
  const ScaledVariance vy = centredMoments(y, s, shift);
  const double difference = vx.mean - vy.mean;
  if (vx.scaledVariance == 0.0 && vy.scaledVariance == 0.0) {
    welchWithoutSpread(difference, result);
    return;
  }
  const int k = vx.scaledVariance == 0.0   ? vy.exponent
                : vy.scaledVariance == 0.0 ? vx.exponent
                                           : std::max(vx.exponent, vy.exponent);
  const double shareX = std::ldexp(vx.scaledVariance / countX, 2 * (vx.exponent - k));
  const double shareY = std::ldexp(vy.scaledVariance / countY, 2 * (vy.exponent - k));
  welchOfScaledShares(countX, shareX, countY, shareY, k, difference, s, result);
}

// The moments of one sample as meanAndVariance gave them are accurate: no squared deviation
// overflowed or underflowed. Cells holding infinities or NaNs leave nothing to repair.
bool momentsArePlain(std::span<const double> values, double mean, double variance) {
  if (!std::isfinite(mean) || !std::isfinite(variance)) {
    return !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  }
  if (variance >= kSmallestPlainVariance) return true;
  // A variance of 0 is plain when the values are all equal, and a tiny one is lost.
  if (variance != 0.0) return false;
  return std::all_of(values.begin(), values.end(), [&](double v) { return v == values[0]; });
}

// A sample whose values are all equal has that value for its mean and no spread, whatever
// rounding the sums left in the moments (six cells of 0.1 sum to 0.6000000000000001): two
// such columns meet the rule of welchWithoutSpread, and one of them adds no error to t.
void exactWhenAllEqual(std::span<const double> values, double& mean, double& variance) {
  if (values.empty() || !std::isfinite(values[0])) return;
  if (!std::all_of(values.begin(), values.end(), [&](double v) { return v == values[0]; }))
    return;
  mean = values[0];
  variance = 0.0;
}

}  // namespace

bool welchMomentsArePlain(std::span<const double> valuesX, double meanX, double varianceX,
                          std::span<const double> valuesY, double meanY, double varianceY) {
  if (!momentsArePlain(valuesX, meanX, varianceX) || !momentsArePlain(valuesY, meanY, varianceY))
    return false;
  if (!std::isfinite(meanX) || !std::isfinite(meanY)) return true;  // cells not finite
  // Each mean carries up to about n·u·(|mean| + sd) of rounding (the error of its sum), which
  // must be far below what t must agree to.
  const double nX = static_cast<double>(valuesX.size());
  const double nY = static_cast<double>(valuesY.size());
  const double error = std::sqrt(varianceX / nX + varianceY / nY);
  const double t = (meanX - meanY) / error;
  const double rounding = kUnitRoundoff * (nX * (std::fabs(meanX) + std::sqrt(varianceX)) +
                                           nY * (std::fabs(meanY) + std::sqrt(varianceY)));
  return error == 0.0 || rounding <= kAgreement * error * std::max(std::fabs(t), 1.0);
}

void pairedTTest(std::span<const double> x, std::span<const double> y, int16_t n,
                 PairResult& result) {
  pairedTTest(x, y, sumPairs(x, y, n), result);
}

void pairedTTest(std::span<const double> x, std::span<const double> y, const PairSums& sums,
                 PairResult& result) {
  // Each sum runs over the pairs in order, as meanAndVariance forms it: the first pass is the
  // one that made the sums of the pairs.
  PairedCorrectedSums corrected(sums);
  const std::size_t count = static_cast<std::size_t>(sums.pointCount);
  for (std::size_t i = 0; i < count; ++i) corrected.add(x[i], y[i]);
  pairedTTest(x, y, sums, corrected, result);
}

void pairedTTest(std::span<const double> x, std::span<const double> y, const PairSums& sums,
                 const PairedCorrectedSums& corrected, PairResult& result) {
  const int16_t n = sums.pointCount;
  const std::size_t count = static_cast<std::size_t>(n);
  const double size = static_cast<double>(count);
  PairedExtent extent;
  extent.largest = sums.largest;
  extent.equalDifferences = sums.equalDifferences;
  extent.finiteCells = sums.finite;
  const double meanX = corrected.meanX;
  const double meanY = corrected.meanY;
  const double squaresX = corrected.squaresX, squaresY = corrected.squaresY,
               products = corrected.products;
  const double varianceX = squaresX / (size - 1.0);
  const double varianceY = squaresY / (size - 1.0);
  const double covariance = products / (n - 1);
  // Differences without spread (all equal, whatever rounding noise v holds then): the tiny
  // sd makes t large, or 0 when the means agree.
  const double v = (varianceX + varianceY - 2.0 * covariance) / n;
  const bool noSpread = !(v > 0.0) || (extent.equalDifferences && extent.finiteCells);
  const double sd = noSpread ? kZeroSpreadSd : std::sqrt(v);
  result.pairedT = (meanX - meanY) / sd;
  const PairedMoments plain{meanX, meanY, varianceX, varianceY, covariance, v, result.pairedT};
  const PairedCheck check = pairedTIsPlain(plain, extent, size);
  if (check != PairedCheck::kPlain) {
    const std::span<const double> keptX = x.first(count), keptY = y.first(count);
    const StableMean mean = stableMeanOfDifferences(keptX, keptY, extent, meanX - meanY);
    if (check == PairedCheck::kCheck && !mean.equal && pairedTAgrees(plain, mean, size)) {
      result.pairedP = studentTwoTailedP(result.pairedT, n - 1);
      return;
    }
    const double stable = stablePairedT(keptX, keptY, mean);
    if (!(std::fabs(result.pairedT - stable) <=
          kAgreement * std::max(std::fabs(stable), 1.0))) {
      result.pairedT = stable;
    }
  }
  result.pairedP = studentTwoTailedP(result.pairedT, n - 1);
}

void unpairedTTest(std::span<const double> columnX, std::span<const double> columnY,
                   int16_t rows, std::span<double> workX, std::span<double> workY,
                   PairResult& result) {
  const int16_t countX = nonEmptyCells(columnX, rows, workX);
  const int16_t countY = nonEmptyCells(columnY, rows, workY);
  const std::span<const double> valuesX = workX.first(static_cast<std::size_t>(countX));
  const std::span<const double> valuesY = workY.first(static_cast<std::size_t>(countY));
  double meanX = 0.0, varianceX = 0.0, meanY = 0.0, varianceY = 0.0;
  meanAndVariance(valuesX, meanX, varianceX);
  meanAndVariance(valuesY, meanY, varianceY);
  exactWhenAllEqual(valuesX, meanX, varianceX);
  exactWhenAllEqual(valuesY, meanY, varianceY);
  if (welchMomentsArePlain(valuesX, meanX, varianceX, valuesY, meanY, varianceY)) {
    welchTTest(countX, meanX, varianceX, countY, meanY, varianceY, result);
  } else {
    scaledWelch(valuesX, valuesY, result);
  }
}

void unpairedTTestOfKnownCells(std::span<const double> sortedX, double meanX, double varianceX,
                               std::span<const double> sortedY, double meanY, double varianceY,
                               std::span<const double> columnX, std::span<const double> columnY,
                               int16_t rows, std::span<double> workX, std::span<double> workY,
                               PairResult& result) {
  exactWhenAllEqual(sortedX, meanX, varianceX);
  exactWhenAllEqual(sortedY, meanY, varianceY);
  // Moments that overflowed or underflowed are taken again from the cells themselves.
  if (welchMomentsArePlain(sortedX, meanX, varianceX, sortedY, meanY, varianceY)) {
    welchTTest(static_cast<int16_t>(sortedX.size()), meanX, varianceX,
               static_cast<int16_t>(sortedY.size()), meanY, varianceY, result);
  } else {
    unpairedTTest(columnX, columnY, rows, workX, workY, result);
  }
}

void welchTTest(int16_t countX, double meanX, double varianceX, int16_t countY, double meanY,
                double varianceY, PairResult& result) {
  result.unpairedNx = countX;
  result.unpairedNy = countY;
  const double shareX = varianceX / countX;
  const double shareY = varianceY / countY;
  const double squaredError = shareX + shareY;
  if (squaredError == 0.0) {
    welchWithoutSpread(meanX - meanY, result);
    return;
  }
  result.unpairedT = (meanX - meanY) / std::sqrt(squaredError);
  // The degrees of freedom hold the squares of the shares, fourth powers of the data, which
  // overflow or underflow far sooner than the shares themselves: then the ratio form.
  const double numerator = squaredError * squaredError;
  const double denominator = shareX * shareX / (countX - 1) + shareY * shareY / (countY - 1);
  const auto plain = [](double v) { return std::isfinite(v) && v >= kSmallestPlainVariance; };
  if (plain(squaredError) && plain(numerator) && plain(denominator)) {
    result.unpairedP = studentTwoTailedP(result.unpairedT, numerator / denominator);
    return;
  }
  welchOfScaledShares(countX, shareX, countY, shareY, 0, meanX - meanY, 0, result);
}
