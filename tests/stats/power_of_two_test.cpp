// Scaling by a power of two as a product: the same double as std::ldexp, at the subnormal
// edge (where the product rounds) and beyond the largest power (where it cannot be formed).
#include "stats/kernels/power_of_two.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

struct ScaleCase {
  const char* name;
  double value;
  int exponent;
  double expected;  // worked by hand
};

const ScaleCase kScaleCases[] = {
    {"normal", 3.0, -2, 0.75},
    {"normal up", 0x1.8p-3, 5, 6.0},
    {"into the subnormals exactly", 0x1p-1000, -60, 0x1p-1060},
    // 1.5 units of the last place of the subnormals: the tie goes to the even 2 units.
    {"subnormal tie to even up", 0x3p-1074, -1, 0x1p-1073},
    // 2.5 units: the tie goes to the even 2 units.
    {"subnormal tie to even down", 0x5p-1074, -1, 0x1p-1073},
    // Half the smallest subnormal: the tie goes to 0.
    {"half the smallest to zero", 0x1p-1074, -1, 0.0},
    {"below half the smallest to zero", 0x1.8p-1060, -16, 0.0},
    {"above half the smallest to it", 0x1.8p-1060, -15, 0x1p-1074},
    {"a subnormal power itself", 1.5, -1074, 0x1p-1073},
    {"negative rounds alike", -0x3p-1074, -1, -0x1p-1073},
    // Powers beyond the largest double: subnormal values scaled up.
    {"up beyond 2^1023", 0x1p-1074, 1074, 1.0},
    {"up beyond 2^1023, not a power", 0x3p-1074, 1073, 1.5},
    {"zero", 0.0, 1074, 0.0},
};

class PowerOfTwoScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PowerOfTwoScale, EqualsTheWorkedValueAndLdexp) {
  const ScaleCase& c = GetParam();
  const double scaled = PowerOfTwo(c.exponent)(c.value);
  EXPECT_EQ(std::bit_cast<uint64_t>(scaled), std::bit_cast<uint64_t>(c.expected)) << c.name;
  EXPECT_EQ(std::bit_cast<uint64_t>(scaled),
            std::bit_cast<uint64_t>(std::ldexp(c.value, c.exponent)))
      << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerOfTwoScale, ::testing::ValuesIn(kScaleCases));

// Random doubles of every size, scaled by every exponent the scaled statistics use, give
// ldexp's bits: the subnormal results included.
TEST(PowerOfTwoSweep, EqualsLdexp) {
  std::mt19937_64 random(1729);
  std::uniform_int_distribution<int> exponent(-1074, 1074);
  int subnormal = 0;
  for (int i = 0; i < 200000; ++i) {
    double value = std::bit_cast<double>(random() & 0x7fffffffffffffffull);
    if (!std::isfinite(value)) continue;
    if (i % 2) value = -value;
    const int e = exponent(random);
    const double expected = std::ldexp(value, e);
    const double scaled = PowerOfTwo(e)(value);
    ASSERT_EQ(std::bit_cast<uint64_t>(scaled), std::bit_cast<uint64_t>(expected))
        << value << " * 2^" << e;
    if (expected != 0.0 && std::fpclassify(expected) == FP_SUBNORMAL) ++subnormal;
  }
  EXPECT_GT(subnormal, 1000);  // the edge was reached often
}

}  // namespace
