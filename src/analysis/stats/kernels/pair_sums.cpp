#include "stats/kernels/pair_sums.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

PairSums sumPairs(std::span<const double> x, std::span<const double> y, int16_t n) {
  // The sums are held in a local record while they run: the kept pairs could alias a result
  // as far as the compiler knows, which would make it store every partial sum.
  PairSums sums;
  const std::size_t count = static_cast<std::size_t>(std::max<int16_t>(n, 0));
  for (std::size_t i = 0; i < count; ++i) {
    sums.sumX += x[i];
    sums.sumY += y[i];
    sums.squaresX += x[i] * x[i];
    sums.squaresY += y[i] * y[i];
    sums.products += x[i] * y[i];
    // A column is constant when all its kept values are equal (compared, so -0 equals +0).
    sums.constantX = sums.constantX && x[i] == x[0];
    sums.constantY = sums.constantY && y[i] == y[0];
    sums.finite = sums.finite && std::isfinite(x[i]) && std::isfinite(y[i]);
    sums.largest = std::max({sums.largest, std::fabs(x[i]), std::fabs(y[i])});
    sums.equalDifferences = sums.equalDifferences && x[i] - y[i] == x[0] - y[0];
  }
  sums.pointCount = static_cast<int16_t>(count);
  return sums;
}
