// DESCRIPTION
//   Under a linear relation the signs of the residuals are in random order along the line, so
//   the cumulative sum of the balanced scores (they total 0) behaves like a random-walk bridge
//   and its largest excursion follows the Kolmogorov-Smirnov distribution.
// REFERENCE
//   Passing H, Bablok W (1983), J Clin Chem Clin Biochem 21:709-720, section 2.4.
#include "stats/agreement/cusum_linearity.h"

#include "stats/kernels/radix_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kKolmogorov5Percent = 1.36;
// A point lies on the line when its residual is within this many units of rounding of the
// magnitudes that form it: a + b·x and y each carry a few roundings.
constexpr double kOnLineUlps = 4.0;

}  // namespace

CusumLinearity cusumLinearity(std::span<const double> x, std::span<const double> y,
                              double intercept, double slope) {
  CusumLinearity out;
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0 || !std::isfinite(intercept) || !std::isfinite(slope)) return out;
  std::vector<int> side(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double fitted = intercept + slope * x[i];
    const double residual = y[i] - fitted;
    const double tolerance =
        kOnLineUlps * std::numeric_limits<double>::epsilon() *
        (std::fabs(y[i]) + std::fabs(intercept) + std::fabs(slope * x[i]));
    side[i] = residual > tolerance ? 1 : (residual < -tolerance ? -1 : 0);
    if (side[i] > 0) ++out.above;
    if (side[i] < 0) ++out.below;
  }
  const double scoreAbove = out.above > 0 ? std::sqrt(double(out.below) / out.above) : 0.0;
  const double scoreBelow = out.below > 0 ? -std::sqrt(double(out.above) / out.below) : 0.0;

  std::vector<double> position(n);
  const double scale = std::sqrt(1.0 + 1.0 / (slope * slope));
  for (std::size_t i = 0; i < n; ++i)
    position[i] = slope == 0.0 ? x[i] : (y[i] + x[i] / slope - intercept) / scale;
  // Ordered by position, equal positions in the order given.
  std::vector<int32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(i);
  RadixSpace space;
  stableOrderByValue(position, order, space);

  double cusum = 0.0;
  out.largestCusum = 0.0;
  for (const int32_t i : order) {
    cusum += side[i] > 0 ? scoreAbove : (side[i] < 0 ? scoreBelow : 0.0);
    out.largestCusum = std::max(out.largestCusum, std::fabs(cusum));
  }
  out.criticalValue = kKolmogorov5Percent * std::sqrt(out.below + 1.0);
  out.linearityRejected = out.largestCusum > out.criticalValue;
  return out;
}
