// DESCRIPTION
//   The generalized ESD procedure removes the most extreme value step by step and compares
//   each step's statistic with a critical value that allows for the steps before it, so that
//   a group of outliers masking each other is still found. The 4E screen is the simple rule of
//   method-comparison guidelines for a pair far off in both absolute and relative terms.
// NOTES
//   Each step takes the mean and the sum of squares of the values left in two passes of their
//   own: a downdate from the sums of all values would cancel the digits an outlier carried.
//   Ties for the farthest value go to the first in the order given. Differences of results
//   rounded alike (2.3 − 2.2 and 5.4 − 5.3) differ in their last bits only; a spread that small
//   beside the values is no spread, or the procedure would find "outliers" in the rounding.
// REFERENCE
//   Rosner B (1983), Percentage points for a generalized ESD many-outlier procedure,
//   Technometrics 25:165-172; NIST/SEMATECH e-Handbook of Statistical Methods, section
//   1.3.5.17.3, Generalized ESD test for outliers.
#include "stats/agreement/outliers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stats/agreement/exact_distributions.h"

namespace {

constexpr double kRoundingSpread = 64.0 * std::numeric_limits<double>::epsilon();

bool allFinite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
}

}  // namespace

OutlierTest generalizedEsd(std::span<const double> values, double alpha, int h) {
  OutlierTest out;
  out.method = OutlierMethod::GeneralizedEsd;
  out.alpha = alpha;
  out.suspected = h;
  const int n = static_cast<int>(values.size());
  if (n < kFewestOutlierPoints || h < 1 || h > n - 2 || !(alpha > 0.0 && alpha < 1.0) ||
      !allFinite(values))
    return out;
  out.defined = true;
  std::vector<bool> removed(static_cast<std::size_t>(n), false);
  int last = 0;
  for (int i = 1; i <= h; ++i) {
    const double left = n - i + 1;  // values before this step's removal
    double sum = 0.0;
    for (int j = 0; j < n; ++j)
      if (!removed[static_cast<std::size_t>(j)]) sum += values[static_cast<std::size_t>(j)];
    const double mean = sum / left;
    double squares = 0.0, largest = -1.0, size = 0.0;
    int farthest = -1;
    for (int j = 0; j < n; ++j) {
      if (removed[static_cast<std::size_t>(j)]) continue;
      size = std::max(size, std::fabs(values[static_cast<std::size_t>(j)]));
      const double deviation = std::fabs(values[static_cast<std::size_t>(j)] - mean);
      squares += deviation * deviation;
      if (deviation > largest) {
        largest = deviation;
        farthest = j;
      }
    }
    const double s = std::sqrt(squares / (left - 1.0));
    EsdStep step;
    step.point = farthest;
    // A spread at the rounding level of the values (differences of rounded results that are
    // equal in decimal) leaves nothing extreme: the statistic is 0 there.
    step.statistic = s > kRoundingSpread * size ? largest / s : 0.0;
    const double df = n - i - 1.0;
    const double t = studentQuantile(1.0 - alpha / (2.0 * left), df);
    step.critical = (n - i) * t / std::sqrt((df + t * t) * left);
    step.exceeds = step.statistic > step.critical;
    if (step.exceeds) last = i;
    out.steps.push_back(step);
    removed[static_cast<std::size_t>(farthest)] = true;
  }
  for (int i = 0; i < last; ++i) out.outliers.push_back(out.steps[static_cast<std::size_t>(i)].point);
  std::sort(out.outliers.begin(), out.outliers.end());
  return out;
}

std::vector<double> outlierDifferences(std::span<const double> x, std::span<const double> y,
                                       OutlierScale scale) {
  const std::size_t n = std::min(x.size(), y.size());
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i) {
    d[i] = y[i] - x[i];
    if (scale == OutlierScale::Relative) {
      const double mean = (x[i] + y[i]) / 2.0;
      d[i] = mean != 0.0 ? d[i] / mean : std::numeric_limits<double>::quiet_NaN();
    }
  }
  return d;
}

OutlierTest fourEScreen(std::span<const double> x, std::span<const double> y) {
  OutlierTest out;
  out.method = OutlierMethod::FourE;
  const std::vector<double> absolute = outlierDifferences(x, y, OutlierScale::Absolute);
  const std::vector<double> relative = outlierDifferences(x, y, OutlierScale::Relative);
  const std::size_t n = absolute.size();
  if (n < static_cast<std::size_t>(kFewestOutlierPoints) || !allFinite(absolute) ||
      !allFinite(relative))
    return out;
  out.defined = true;
  double sumAbsolute = 0.0, sumRelative = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sumAbsolute += std::fabs(absolute[i]);
    sumRelative += std::fabs(relative[i]);
  }
  out.absoluteLimit = 4.0 * sumAbsolute / static_cast<double>(n);
  out.relativeLimit = 4.0 * sumRelative / static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i)
    if (std::fabs(absolute[i]) > out.absoluteLimit && std::fabs(relative[i]) > out.relativeLimit)
      out.outliers.push_back(static_cast<int>(i));
  return out;
}

OutlierTest findOutliers(std::span<const double> x, std::span<const double> y,
                         const OutlierOptions& options) {
  switch (options.method) {
    case OutlierMethod::GeneralizedEsd: {
      const std::vector<double> d = outlierDifferences(x, y, options.scale);
      const int n = static_cast<int>(d.size());
      OutlierTest out = generalizedEsd(d, options.alpha, std::min(options.suspected, n - 2));
      out.scale = options.scale;
      return out;
    }
    case OutlierMethod::FourE:
      return fourEScreen(x, y);
    case OutlierMethod::None:
      break;
  }
  return {};
}
