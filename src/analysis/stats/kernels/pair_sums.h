// The raw sums of a pair's kept points, each added in the order of the points, and what the
// correlation and the paired t-test need to know of the points besides.
#pragma once

#include <cstdint>
#include <span>

struct PairSums {
  double sumX = 0.0, sumY = 0.0;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;
  int16_t pointCount = 0;
  // What the sums alone do not tell: a column is constant when all its kept values are equal
  // (compared, so -0 equals +0); finite when no kept value is infinite or NaN.
  bool constantX = true, constantY = true, finite = true;
  double largest = 0.0;           // the largest |x| or |y| (of finite points)
  bool equalDifferences = true;   // every x - y equals the first
};

// The sums of the kept pairs x[i], y[i], i < n, in order.
PairSums sumPairs(std::span<const double> x, std::span<const double> y, int16_t n);
