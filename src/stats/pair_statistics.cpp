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

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>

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
// Relative rounding error of a raw sum of squares, per term, that a corrected sum must exceed.
constexpr double kSpreadRounding = 4e-16;
// Fisher z given to a rank correlation of exactly +-1 in place of the infinite logarithm.
constexpr double kSpearmanBoundZ = 20.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double tCriticalFor(double df) {
  for (const TTableRow& row : kTTable) {
    if (row.df >= df) return row.t;
  }
  return kBeyondTable;
}

// A corrected sum that is not positive, or no larger than the rounding error of the raw
// sums it is the difference of, shows a column without spread among the kept pairs.
bool hasSpread(double correctedSum, double rawSquares, double n) {
  return correctedSum > kSpreadRounding * n * rawSquares;
}

// Fisher z of r; r <= -1 (which the -1e-10 offset reaches from a perfect negative relation)
// is the limit -inf, from which both limits come out as -1.
double fisherZ(double r) {
  if (1.0 + r <= 0.0) return -kInfinity;
  return 0.5 * std::log((1.0 + r) / (1.0 - r));
}

void correlationLimits(double z, double n, double& low, double& high) {
  const double halfWidth = kFisherQuantile / std::sqrt(n - 3.0);
  const double zLow = z - halfWidth;
  const double zHigh = z + halfWidth;
  low = (std::exp(2.0 * zLow) - 1.0) / (std::exp(2.0 * zLow) + 1.0);
  high = (std::exp(2.0 * zHigh) - 1.0) / (std::exp(2.0 * zHigh) + 1.0);
}

// t of Pearson's r; at r <= -1 the factor 1 + r + 1e-19 is no longer positive and the
// statistic is the limit -inf (p 0).
double pearsonT(double r, double n) {
  const double lowerFactor = 1.0 + r + kSumOffset;
  if (lowerFactor <= 0.0) return -kInfinity;
  return r * std::sqrt((n - 2.0) / ((1.0 - r + kSumOffset) * lowerFactor));
}

// Both work arrays with room for the pooled cells of two columns; false when the memory
// cannot be had.
bool sizeWorkspace(StatisticsWorkspace& workspace, int16_t rows) {
  const std::size_t entries = 2 * static_cast<std::size_t>(rows);
  try {
    if (workspace.workX.size() < entries) workspace.workX.assign(entries, 0.0);
    if (workspace.workY.size() < entries) workspace.workY.assign(entries, 0.0);
  } catch (const std::bad_alloc&) {
    workspace = StatisticsWorkspace{};
    return false;
  }
  return true;
}

void runRankTests(const Worksheet& sheet, const PairSample& sample, int16_t xColumn,
                  int16_t yColumn, ColumnSummaries& summaries, StatisticsWorkspace& workspace,
                  WorkArraySource source, PairResult& result, StatisticsOutcome& outcome) {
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
  pairedTTest(pointX, pointY, pointCount, result);
  wilcoxonSignedRank(pointX, pointY, pointCount, workX, workY, result);
  if (summaryX && summaryY) {
    mannWhitneyOfSorted(summaryX->sorted, summaryY->sorted, result);
    welchTTest(static_cast<int16_t>(summaryX->sorted.size()), summaryX->mean,
               summaryX->variance, static_cast<int16_t>(summaryY->sorted.size()),
               summaryY->mean, summaryY->variance, result);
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

StatisticsOutcome computePairStatistics(const Worksheet& sheet, const PairSample& sample,
                                        const AnalysisSettings& settings, PairResult& result,
                                        int16_t xColumn, int16_t yColumn,
                                        ColumnSummaries& summaries,
                                        StatisticsWorkspace& workspace,
                                        WorkArraySource source) {
  StatisticsOutcome outcome;
  result.spearmanP = 0.0;
  // The sums are held in locals while they run: the kept pairs could alias the result as far
  // as the compiler knows, which would make it store every partial sum. A count of at most
  // 32767 is exact in a double.
  const std::size_t count =
      sample.pointCount > 0 ? static_cast<std::size_t>(sample.pointCount) : 0;
  double sumX = 0.0, sumY = 0.0;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = sample.pointX[i];
    const double y = sample.pointY[i];
    sumX += x;
    sumY += y;
    squaresX += x * x;
    squaresY += y * y;
    products += x * y;
  }
  result.sumX = sumX;
  result.sumY = sumY;
  result.nPairs = static_cast<double>(count);
  const double n = result.nPairs;
  if (n < 4.0) return outcome;

  double correctedXY = products - result.sumX * result.sumY / n;
  double correctedXX = squaresX - result.sumX * result.sumX / n;
  double correctedYY = squaresY - result.sumY * result.sumY / n;
  const bool spreadX = hasSpread(correctedXX, squaresX, n);
  const bool spreadY = hasSpread(correctedYY, squaresY, n);
  // A column without spread has, exactly, zero corrected sum and zero co-variation; what the
  // subtraction left is rounding noise, which would otherwise pose as a correlation.
  if (!spreadX) correctedXX = 0.0;
  if (!spreadY) correctedYY = 0.0;
  if (!spreadX || !spreadY) correctedXY = 0.0;
  const double sxy = correctedXY + kSumOffset;
  const double sxx = correctedXX + kSumOffset;
  const double syy = correctedYY + kSumOffset;

  const double lambda = settings.varianceRatio;
  result.varX = sxx / (n - 1.0);
  const double varY = syy / (n - 1.0);
  const double d = (sxx - lambda * syy) * (sxx - lambda * syy) + 4.0 * lambda * sxy * sxy;
  // Without spread in a column there is no evidence of correlation: r 0, p 1 (the offsets
  // alone would give two constant columns r = 0.9999999999).
  result.pearsonR = spreadX && spreadY ? sxy / std::sqrt(sxx * syy) - kCorrelationOffset : 0.0;
  result.slope = (std::sqrt(d) + lambda * syy - sxx) / (2.0 * lambda * sxy);
  result.intercept = result.sumY / n - (result.sumX / n) * result.slope;
  result.pearsonP = studentTwoTailedP(pearsonT(result.pearsonR, n), n - 2.0);
  result.tCritical = tCriticalFor(n - 2.0);
  result.residualSd =
      std::sqrt(std::fabs((n - 1.0) * (varY - result.slope * result.slope * result.varX) /
                          (n - 2.0)));
  const double slopeSe = result.residualSd / std::sqrt((n - 1.0) * result.varX);
  const double meanX = result.sumX / n;
  const double interceptSe = result.residualSd * std::sqrt(meanX * meanX / sxx + 1.0 / n);
  result.slopeHigh = result.slope + result.tCritical * slopeSe;
  result.slopeLow = result.slope - result.tCritical * slopeSe;
  result.interceptHigh = result.intercept + result.tCritical * interceptSe;
  result.interceptLow = result.intercept - result.tCritical * interceptSe;
  correlationLimits(fisherZ(result.pearsonR), n, result.pearsonLow, result.pearsonHigh);

  // Without room for the rank tests they are not run, as when the rank correlation's first
  // work array is refused.
  if (!sizeWorkspace(workspace, sheet.rowCount)) {
    result.spearmanR = kNotComputedMarker;
    outcome.allocationFailure = 1;
    return outcome;
  }
  runRankTests(sheet, sample, xColumn, yColumn, summaries, workspace, source, result, outcome);
  if (result.spearmanR >= 9.0) return outcome;
  // |rs| = 1 (or a rounding step beyond) gets z = +-20 in place of the infinite logarithm.
  const double rs = result.spearmanR;
  const double z = std::fabs(rs) >= 1.0 ? std::copysign(kSpearmanBoundZ, rs) : fisherZ(rs);
  correlationLimits(z, n, result.spearmanLow, result.spearmanHigh);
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
