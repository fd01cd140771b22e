// The raw sums of a pair's kept points, each added in the order of the points.
#pragma once

#include <cstdint>

struct PairSums {
  double sumX = 0.0, sumY = 0.0;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;
  int16_t pointCount = 0;
};
