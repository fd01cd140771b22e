#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "agreement_reference.h"
#include "stats/agreement/cusum_linearity.h"
#include "stats/agreement/passing_bablok.h"

namespace {

struct CusumCase {
  const char* name;
  const std::vector<double>* x;
  const std::vector<double>* y;
  CusumExpected expected;
  const char* source;
};

const CusumCase kCases[] = {
    {"published example, least-squares line", &kCusumX, &kCusumY, kCusumLeastSquares,
     "published: largest |cusum| 2; mpmath"},
    {"lab data, Passing-Bablok line", &kLabX, &kLabY, kCusumLab, "mpmath"},
};

void PrintTo(const CusumCase& c, std::ostream* os) { *os << c.name; }

class CusumLinearityTest : public testing::TestWithParam<CusumCase> {};

TEST_P(CusumLinearityTest, MatchesTheDefinition) {
  const CusumCase& c = GetParam();
  const CusumLinearity r = cusumLinearity(*c.x, *c.y, c.expected.intercept, c.expected.slope);
  EXPECT_EQ(r.above, c.expected.above);
  EXPECT_EQ(r.below, c.expected.below);
  expectFigures({{"largest |cusum|", r.largestCusum, c.expected.largest, 1e-12, c.source},
                 {"critical value", r.criticalValue, c.expected.critical, 1e-12, c.source}});
  EXPECT_EQ(r.linearityRejected, c.expected.largest > c.expected.critical);
}

INSTANTIATE_TEST_SUITE_P(Sets, CusumLinearityTest, testing::ValuesIn(kCases));

TEST(CusumLinearity, RejectsACurve) {
  // y = x² against a straight line: the residual signs run in blocks along it.
  std::vector<double> x, y;
  for (int i = 1; i <= 40; ++i) {
    x.push_back(i);
    y.push_back(i * i / 10.0);
  }
  const PassingBablok line = passingBablok(x, y);
  const CusumLinearity r = cusumLinearity(x, y, line.intercept.estimate, line.slope.estimate);
  EXPECT_TRUE(r.linearityRejected) << r.largestCusum << " vs " << r.criticalValue;
  const CusumLinearity straight = cusumLinearity(kCusumX, kCusumY, kCusumLeastSquares.intercept,
                                                 kCusumLeastSquares.slope);
  EXPECT_FALSE(straight.linearityRejected);
}

TEST(CusumLinearity, PointsOnTheLineScoreNothing) {
  const std::vector<double> x = {1, 2, 3, 4}, y = {2, 4, 6, 8};
  const CusumLinearity r = cusumLinearity(x, y, 0.0, 2.0);
  EXPECT_EQ(r.above + r.below, 0);
  EXPECT_EQ(r.largestCusum, 0.0);
  EXPECT_FALSE(r.linearityRejected);
}

}  // namespace
