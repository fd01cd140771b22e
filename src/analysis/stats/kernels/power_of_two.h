// Multiplication by 2^e inline, with exactly the result of std::ldexp(v, e), for the loops
// that scale every value of a sample: the product with the power itself is exact wherever it
// is normal and, where it is subnormal, rounds once, to nearest, as ldexp rounds. Only a
// power beyond the doubles (e above 1023, met when subnormal values are scaled up, or below
// 2^-1074) goes to ldexp itself.
#pragma once

#include <cmath>

class PowerOfTwo {
 public:
  explicit PowerOfTwo(int e)
      : exponent_(e), outOfRange_(e > 1023 || e < -1074),
        factor_(outOfRange_ ? 1.0 : std::ldexp(1.0, e)) {}
  double operator()(double v) const {
    return outOfRange_ ? std::ldexp(v, exponent_) : v * factor_;
  }

 private:
  int exponent_;
  bool outOfRange_;
  double factor_;
};
