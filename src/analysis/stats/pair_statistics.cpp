// Every statistic of one pair.
//
// Pearson's r = Sxy / sqrt(Sxx Syy) from the corrected sums, tested by
// t = r sqrt((n - 2) / (1 - r^2)) on n - 2 df, its 95 % limits by Fisher's z = atanh r with
// standard error 1 / sqrt(n - 3) (R. A. Fisher, Biometrika 10 (1915) 507-521).
// The errors-in-both-variables line is Deming's (W. E. Deming, Statistical Adjustment of
// Data, 1943; for method comparison K. Linnet, Clin. Chem. 39 (1993) 424-432), with lambda
// the ratio of the error variances of x and y:
//   b = (lambda Syy - Sxx + sqrt((Sxx - lambda Syy)^2 + 4 lambda Sxy^2)) / (2 lambda Sxy),
// the least-squares line of y on x as lambda -> 0; a = mean y - b mean x. Its limits are
// b +- t95 se(b) and a +- t95 se(a) with the residual standard deviation of the line and the
// two-sided 95 % Student quantile of n - 2 df from the table below.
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
#include <span>
#include <tuple>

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

// An estimate plus or minus its half-width. A slope beyond the double range (the variables
// hundreds of decades apart in size) is infinite, and so are its limits, rather than the
// value-less inf - inf.
double limitOf(double estimate, double offset) {
  return std::isinf(estimate) ? estimate : estimate + offset;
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

struct StandardErrors {
  double slope, intercept;
};

// Pearson's r, the variance of x, the line and the residual standard deviation into result,
// and the standard errors of slope and intercept, once for either kind of sums. A line of
// scaled sums belongs to the ratio lambda·4^(ey - ex) in those units; its slope is brought
// back by 2^(ey - ex).
StandardErrors fitLine(const LineSums& s, double n, double lambda, bool spread,
                       PairResult& result) {
  const double varX = s.xx / (n - 1.0);
  const double varY = s.yy / (n - 1.0);
  result.varX = timesPowerOfTwo(varX, 2 * s.ex);
  // Without spread in a column there is no evidence of correlation: r 0, p 1 (the offsets
  // alone would give two constant columns r = 0.9999999999).
  result.pearsonR = spread ? s.xy / std::sqrt(s.xx * s.yy) - kCorrelationOffset : 0.0;
  const double slope =
      s.classicForms
          ? (std::sqrt(demingDiscriminant(s.xx, s.yy, s.xy, lambda)) + lambda * s.yy - s.xx) /
                (2.0 * lambda * s.xy)
          : demingSlope(s.xx, s.yy, s.xy, lambda, 2 * (s.ey - s.ex));
  result.slope = timesPowerOfTwo(slope, s.ey - s.ex);
  // A line through (0, mean y) has that intercept even when its slope is beyond the double
  // range (x hundreds of decades narrower than y).
  result.intercept = !s.classicForms && s.meanX == 0.0 ? s.meanY
                                                        : s.meanY - s.meanX * result.slope;
  const double residual =
      std::sqrt(std::fabs((n - 1.0) * (varY - slope * slope * varX) / (n - 2.0)));
  result.residualSd = timesPowerOfTwo(residual, s.ey);
  // sqrt(meanX^2/Sxx + 1/n); for scaled sums as a hypotenuse, whose square may overflow when
  // x is constant.
  const double interceptShare =
      s.classicForms ? std::sqrt(s.meanX * s.meanX / s.xx + 1.0 / n)
                     : std::hypot(std::fabs(timesPowerOfTwo(s.meanX, -s.ex)) / std::sqrt(s.xx),
                                  1.0 / std::sqrt(n));
  return {timesPowerOfTwo(residual / std::sqrt((n - 1.0) * varX), s.ey - s.ex),
          result.residualSd * interceptShare};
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
                         PairResult& result) {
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
  ScaledSums scaled;
  if (!onePass) {
    scaled = scaledSums(pointX, pointY, sums.constantX, sums.constantY);
    onePass = onePassRepresentable(plain, result.sumX, result.sumY, sums.products) &&
              onePassAgrees(plain, scaled);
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
  const StandardErrors se = fitLine(line, n, lambda, plain.spreadX && plain.spreadY, result);
  // Rounding can carry r a step beyond +-1, where t and the limits have no value.
  result.pearsonR = std::clamp(result.pearsonR, -1.0, 1.0);
  result.pearsonP = studentTwoTailedP(pearsonT(result.pearsonR, n), n - 2.0);
  result.tCritical = tCriticalFor(n - 2.0);
  result.slopeHigh = limitOf(result.slope, result.tCritical * se.slope);
  result.slopeLow = limitOf(result.slope, -(result.tCritical * se.slope));
  result.interceptHigh = limitOf(result.intercept, result.tCritical * se.intercept);
  result.interceptLow = limitOf(result.intercept, -(result.tCritical * se.intercept));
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
                                        WorkArraySource source) {
  StatisticsOutcome outcome;
  const std::span<const double> x(sample.pointX), y(sample.pointY);
  const PairSums sums = sumPairs(x, y, sample.pointCount);
  if (!correlateAndRegress(sums, x, y, settings, result)) return outcome;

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
  const double n = result.nPairs;
  const double offset = x - result.sumX / n;
  return result.tCritical * result.residualSd *
         std::sqrt(offset * offset / ((n - 1.0) * result.varX) + 1.0 / n);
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
