// An estimate with its two-sided confidence limits, as the method-comparison analyses report
// them.
#pragma once

#include <limits>

struct IntervalEstimate {
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  double estimate = kNaN;
  double low = kNaN, high = kNaN;  // the limits; NaN where they do not exist
  double standardError = kNaN;     // NaN where the limits do not come from a standard error
};
