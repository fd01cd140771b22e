// Bland-Altman analysis of agreement: the mean difference of two methods, the limits of
// agreement, their confidence intervals, and the trend of the differences with the magnitude.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "stats/agreement/interval_estimate.h"

// Differences y − x, or percentage differences 100·(y − x)/((x + y)/2).
enum class DifferenceScale { Absolute, Percent };

struct BlandAltman {
  int n = 0;             // the pairs analysed (on the percent scale, those with a positive mean)
  bool defined = false;  // false for n < 2
  // On the percent scale, the pairs (0-based, in their order) whose mean is 0 or negative: a
  // percentage of such a mean has no meaning (or the opposite sign), so they are left out.
  std::vector<int> leftOut;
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

// The means (x + y)/2 and the differences of the pairs on the given scale; on the percent
// scale the pairs whose mean is not positive are left out and, when leftOut is given, listed
// there (0-based).
void agreementDifferences(std::span<const double> x, std::span<const double> y,
                          DifferenceScale scale, std::vector<double>& means,
                          std::vector<double>& differences, std::vector<int>* leftOut = nullptr);

// The pairs of leftOut named for a message: "pair 2 (x -1, y 1)", "pairs 2 (x -1, y 1) and
// 5 (x -3, y 2)"; past eight pairs the rest are counted.
std::string leftOutPairsText(std::span<const double> x, std::span<const double> y,
                             const std::vector<int>& leftOut);

// Bland & Altman (1986, 1999) on the given scale. Values beyond about 2^±300 are scaled by a
// power of two first, which changes no digit.
BlandAltman blandAltman(std::span<const double> x, std::span<const double> y,
                        DifferenceScale scale);
