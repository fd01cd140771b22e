// The paired and the unpaired (Welch) t-test. Expected values: worked by hand from the
// definitions, or made by make_references.py (location_tests_reference_data.ipp, mpmath).
#include "stats/location_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>


namespace {

#include "location_tests_reference_data.ipp"

std::vector<double> ramp(int n, double first, double step) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(first + step * i);
  return v;
}

struct PairedCase {
  const char* name;
  std::vector<double> x, y;
  double t, p;
  double tolerance;
};

const PairedCase kPairedCases[] = {
    // Differences 1, -2, 3, 4: mean 1.5, variance 7 (sample), t = 1.5 / sqrt(7/4).
    {"differences 1 -2 3 4", {1, 0, 3, 4}, {0, 2, 0, 0}, kPaired1234_t, kPaired1234_p, 2e-7},
    // Equal pairs: v = 0, sd = 1e-10 and t = 0, p = 1.
    {"equal pairs", {1, 2, 3, 4}, {1, 2, 3, 4}, 0.0, 1.0, 0.0},
    // Constant differences of -1: v = 0, t = -1 / 1e-10.
    {"constant shift", {1, 2, 3, 4}, {2, 3, 4, 5}, -1e10, 0.0, 1e-3},
};

class PairedTTest : public ::testing::TestWithParam<PairedCase> {};

TEST_P(PairedTTest, StatisticAndP) {
  const PairedCase& c = GetParam();
  PairResult result;
  pairedTTest(c.x, c.y, static_cast<int16_t>(c.x.size()), result);
  EXPECT_NEAR(result.pairedT, c.t, c.tolerance * std::max(1.0, std::fabs(c.t))) << c.name;
  EXPECT_NEAR(result.pairedP, c.p, c.tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PairedTTest, ::testing::ValuesIn(kPairedCases));

TEST(UnpairedTTest, EqualVariancesGiveEighteenDegreesOfFreedom) {
  const std::vector<double> x = ramp(10, 1, 1);
  const std::vector<double> y = ramp(10, 3.5, 1);
  std::vector<double> workX(10);
  std::vector<double> workY(10);
  PairResult result;
  unpairedTTest(x, y, 10, workX, workY, result);
  EXPECT_NEAR(result.unpairedT, kWelchShifted_t, 1e-12);
  // On 17.9 or 18.1 degrees of freedom p would move by 9e-5.
  EXPECT_NEAR(result.unpairedP, kWelchShifted_p, 2e-7);
}

}  // namespace
