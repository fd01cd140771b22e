// The cumulative-sum test of linearity of a method-comparison line.
#pragma once

#include <span>

#include "stats/agreement/interval_estimate.h"

struct CusumLinearity {
  int above = 0, below = 0;                        // points above and below the line
  double largestCusum = IntervalEstimate::kNaN;    // max |cusum|
  double criticalValue = IntervalEstimate::kNaN;   // 1.36·√(below + 1), the 5 % level
  bool linearityRejected = false;                  // largestCusum > criticalValue
};

// Passing & Bablok's test (1983, section 2.4) against the line y = intercept + slope·x: each
// point scores √(below/above) when it lies above the line, −√(above/below) below it and 0 on it
// (a residual within a few units of rounding of |y| + |a| + |b·x| is on it);
// the scores are summed in the order of the points' positions along the line,
// D = (y + x/b − a)/√(1 + 1/b²) (x itself when b = 0), ties in the order given. Linearity is
// rejected at 5 % when the largest |cumulative sum| exceeds h·√(below + 1), h = 1.36 (the
// Kolmogorov-Smirnov critical value).
CusumLinearity cusumLinearity(std::span<const double> x, std::span<const double> y,
                              double intercept, double slope);
