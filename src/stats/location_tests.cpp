// The paired t-test: the mean difference over its standard error, sqrt((vx + vy - 2 cov) / n)
// with the sample variances and covariance of the pairs, on n - 1 df. Welch's unequal-variance
// t-test (B. L. Welch, Biometrika 34 (1947) 28-35): t = (mx - my) / sqrt(vx/nx + vy/ny) on the
// Welch-Satterthwaite df (vx/nx + vy/ny)^2 / ((vx/nx)^2/(nx - 1) + (vy/ny)^2/(ny - 1)).
#include "stats/location_tests.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "stats/column_summary.h"
#include "stats/probability.h"

void pairedTTest(std::span<const double> x, std::span<const double> y, int16_t n,
                 PairResult& result) {
  // Each sum runs over the pairs in order, as meanAndVariance forms it; the sums of one pass
  // are independent, so they share the loop without changing a bit.
  const std::size_t count = static_cast<std::size_t>(n);
  const double size = static_cast<double>(count);
  double sumX = 0.0, sumY = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    sumX += x[i];
    sumY += y[i];
  }
  const double meanX = sumX / size;
  const double meanY = sumY / size;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    squaresX += (x[i] - meanX) * (x[i] - meanX);
    squaresY += (y[i] - meanY) * (y[i] - meanY);
    products += (x[i] - meanX) * (y[i] - meanY);
  }
  const double varianceX = squaresX / (size - 1.0);
  const double varianceY = squaresY / (size - 1.0);
  const double covariance = products / (n - 1);
  // Differences without spread: the tiny sd makes t large, or 0 when the means agree.
  const double v = (varianceX + varianceY - 2.0 * covariance) / n;
  const double sd = v > 0.0 ? std::sqrt(v) : 1e-10;
  result.pairedT = (meanX - meanY) / sd;
  result.pairedP = studentTwoTailedP(result.pairedT, n - 1);
}

void unpairedTTest(std::span<const double> columnX, std::span<const double> columnY,
                   int16_t rows, std::span<double> workX, std::span<double> workY,
                   PairResult& result) {
  const int16_t countX = nonEmptyCells(columnX, rows, workX);
  const int16_t countY = nonEmptyCells(columnY, rows, workY);
  double meanX = 0.0, varianceX = 0.0, meanY = 0.0, varianceY = 0.0;
  meanAndVariance(workX.first(static_cast<std::size_t>(countX)), meanX, varianceX);
  meanAndVariance(workY.first(static_cast<std::size_t>(countY)), meanY, varianceY);
  welchTTest(countX, meanX, varianceX, countY, meanY, varianceY, result);
}

void welchTTest(int16_t countX, double meanX, double varianceX, int16_t countY, double meanY,
                double varianceY, PairResult& result) {
  result.unpairedNx = countX;
  result.unpairedNy = countY;
  const double shareX = varianceX / countX;
  const double shareY = varianceY / countY;
  const double squaredError = shareX + shareY;
  // Two columns without spread: equal means are no evidence of a difference; different means
  // are the limit of an ever smaller error, t infinite and p 0 whatever the df.
  if (squaredError == 0.0) {
    const double difference = meanX - meanY;
    const double infinity = std::numeric_limits<double>::infinity();
    result.unpairedT = difference == 0.0 ? 0.0 : std::copysign(infinity, difference);
    result.unpairedP = difference == 0.0 ? 1.0 : 0.0;
    return;
  }
  result.unpairedT = (meanX - meanY) / std::sqrt(squaredError);
  const double df = squaredError * squaredError /
                    (shareX * shareX / (countX - 1) + shareY * shareY / (countY - 1));
  result.unpairedP = studentTwoTailedP(result.unpairedT, df);
}
