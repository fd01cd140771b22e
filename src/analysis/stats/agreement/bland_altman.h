// Bland-Altman analysis of agreement: the mean difference of two methods, the limits of
// agreement, their confidence intervals, and the trend of the differences with the magnitude.
#pragma once

#include <span>
#include <vector>

#include "stats/agreement/interval_estimate.h"

// Differences y − x, or percentage differences 100·(y − x)/((x + y)/2).
enum class DifferenceScale { Absolute, Percent };

struct BlandAltman {
  int n = 0;
  bool defined = false;  // false for n < 2, or a percentage of a pair whose mean is 0
  IntervalEstimate bias;              // mean difference; CI bias ± t(0.975, n−1)·s/√n
  double sd = IntervalEstimate::kNaN; // s, the standard deviation of the differences
  // bias ∓ 1.96·s, each with the CI ± t(0.975, n−1)·s·√(1/n + 1.96²/(2(n−1))).
  IntervalEstimate lowerLimit, upperLimit;
  double tQuantile = IntervalEstimate::kNaN;  // t(0.975, n − 1)
  // Least-squares line of the differences on the means (a proportional bias shows as a slope):
  // the slope with its limits t(0.975, n−2)·SE and its two-tailed p, and the intercept.
  IntervalEstimate trendSlope;
  double trendIntercept = IntervalEstimate::kNaN;
  double trendP = IntervalEstimate::kNaN;
};

// The means (x + y)/2 and the differences of the pairs on the given scale.
void agreementDifferences(std::span<const double> x, std::span<const double> y,
                          DifferenceScale scale, std::vector<double>& means,
                          std::vector<double>& differences);

// Bland & Altman (1986, 1999) on the given scale.
BlandAltman blandAltman(std::span<const double> x, std::span<const double> y,
                        DifferenceScale scale);
