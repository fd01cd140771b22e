// A common power-of-two scale for two columns whose magnitudes lie so far from 1 that their
// squares would overflow or fall into the subnormals: scaling by a power of two is exact, and
// every figure of the agreement analyses is either unchanged by it or scales with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "stats/agreement/interval_estimate.h"

// The exponent e with which the values v·2^−e of x and y have their largest magnitude in
// [1, 2), or 0 when every square and product of them is safe (the largest magnitude lies
// within 2^±300) or there is none.
inline int agreementScaleExponent(std::span<const double> x, std::span<const double> y) {
  double largest = 0.0;
  // std::max passes over a NaN (a comparison with it is false) and is not a library call.
  for (const double v : x) largest = std::max(largest, std::fabs(v));
  for (const double v : y) largest = std::max(largest, std::fabs(v));
  if (!(largest > 0.0) || !std::isfinite(largest)) return 0;
  const int exponent = std::ilogb(largest);
  return exponent > 300 || exponent < -300 ? exponent : 0;
}

// v·2^−exponent.
inline std::vector<double> scaledByPowerOfTwo(std::span<const double> v, int exponent) {
  std::vector<double> out(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = std::ldexp(v[i], -exponent);
  return out;
}

// An estimate in the units of the data, from one computed on data scaled by 2^−exponent.
inline void scaleBack(IntervalEstimate& e, int exponent) {
  e.estimate = std::ldexp(e.estimate, exponent);
  e.low = std::ldexp(e.low, exponent);
  e.high = std::ldexp(e.high, exponent);
  e.standardError = std::ldexp(e.standardError, exponent);
}

inline void scaleBack(double& value, int exponent) { value = std::ldexp(value, exponent); }
