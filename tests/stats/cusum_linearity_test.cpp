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

// Points exactly on a line, through the line the program finds for them: every point scores 0
// and linearity stands (y = 2x + 1 gave the slope 1.9999999999999996 and was rejected).
const CusumCase kOnLineCases[] = {
    {"y = 2x + 1", &kOnLineX, &kOnLineY, kCusumOnLine, "mpmath"},
    {"y = x/2 + 1/4", &kOnLineX, &kOnLineHalfY, kCusumOnLineHalf, "mpmath"},
    {"y = 100 - 3x", &kOnLineX, &kOnLineFallingY, kCusumOnLineFalling, "mpmath"},
};

class CusumOnTheProgramsLine : public testing::TestWithParam<CusumCase> {};

TEST_P(CusumOnTheProgramsLine, PointsOnTheLineStand) {
  const CusumCase& c = GetParam();
  const PassingBablok line = passingBablok(*c.x, *c.y);
  EXPECT_EQ(line.slope.estimate, c.expected.slope);
  EXPECT_EQ(line.intercept.estimate, c.expected.intercept);
  const CusumLinearity r = cusumLinearity(*c.x, *c.y, line.intercept.estimate, line.slope.estimate);
  EXPECT_EQ(r.above, c.expected.above);
  EXPECT_EQ(r.below, c.expected.below);
  EXPECT_EQ(r.largestCusum, c.expected.largest);
  EXPECT_FALSE(r.linearityRejected);
}

INSTANTIATE_TEST_SUITE_P(Lines, CusumOnTheProgramsLine, testing::ValuesIn(kOnLineCases));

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
