// The raw sums of a pair's kept points, each added in the order of the points, and what the
// correlation needs to know of the points besides.
#pragma once

#include <cstdint>

struct PairSums {
  double sumX = 0.0, sumY = 0.0;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;
  int16_t pointCount = 0;
  // What the sums alone do not tell: a column is constant when all its kept values are equal
  // (compared, so -0 equals +0); finite when no kept value is infinite or NaN.
  bool constantX = true, constantY = true, finite = true;
};
