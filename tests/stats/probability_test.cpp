#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "stats/probability.h"

// Values marked "mpmath" come from tests/stats/make_references.py (exact special functions at
// 30 digits); "defined" values follow from the formulas' own constants.

namespace {

struct ErfcCase {
  double x;
  double expected;
  const char* source;
};

// The fit is good to about 1.2e-7 relative; its value at 0 is 1.00000003 by its constants.
const ErfcCase kErfcCases[] = {
    {-1.5, 1.9661051464753107, "mpmath"}, {-0.3, 1.3286267594591274, "mpmath"},
    {0.0, 1.0, "mpmath"},                 {0.2, 0.77729741078952153, "mpmath"},
    {0.7, 0.32219880616258156, "mpmath"}, {1.0, 0.15729920705028513, "mpmath"},
    {2.0, 0.0046777349810472658, "mpmath"}, {3.5, 7.4309837234141275e-7, "mpmath"},
};

class ComplementaryErrorTest : public ::testing::TestWithParam<ErfcCase> {};

TEST_P(ComplementaryErrorTest, MatchesExactErfcWithinTheFit) {
  const ErfcCase& c = GetParam();
  EXPECT_NEAR(complementaryError(c.x), c.expected, 1.2e-7 * c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Grid, ComplementaryErrorTest, ::testing::ValuesIn(kErfcCases));

TEST(ComplementaryError, ValueAtZeroAndReflection) {
  EXPECT_NEAR(complementaryError(0.0), 1.00000003, 5e-9);  // defined: not exactly 1
  EXPECT_NE(complementaryError(0.0), 1.0);
  for (const double x : {0.1, 1.0, 2.5, 6.0}) {
    EXPECT_DOUBLE_EQ(complementaryError(-x), 2.0 - complementaryError(x)) << x;
  }
  EXPECT_NEAR(complementaryError(-1.0), 1.84270079, 1e-8);
}

struct LogGammaCase {
  double x;
  double expected;
  double tolerance;
  const char* source;
};

const LogGammaCase kLogGammaCases[] = {
    {0.5, 0.57236494292470009, 2e-10, "mpmath"},   {1.0, -3.4e-11, 1e-12, "defined"},
    {1.5, -0.12078223763524522, 2e-10, "mpmath"},  {2.5, 0.28468287047291916, 2e-10, "mpmath"},
    {5.0, 3.1780538303479456, 2e-10, "mpmath: ln 24"}, {10.25, 13.368023671476046, 5e-10, "mpmath"},
    {100.0, 359.1342053695754, 1e-9, "mpmath"},
};

class LogGammaTest : public ::testing::TestWithParam<LogGammaCase> {};

TEST_P(LogGammaTest, MatchesExactLogGamma) {
  const LogGammaCase& c = GetParam();
  EXPECT_NEAR(logGamma(c.x), c.expected, c.tolerance) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Grid, LogGammaTest, ::testing::ValuesIn(kLogGammaCases));

TEST(LogGamma, RecurrenceHolds) {
  // ln Gamma(x + 1) = ln Gamma(x) + ln x, within the series' accuracy.
  for (const double x : {0.3, 1.7, 4.0, 12.5}) {
    EXPECT_NEAR(logGamma(x + 1.0), logGamma(x) + std::log(x), 4e-10) << x;
  }
}

struct BetaCase {
  double a, b, x;
  double expected;
  const char* source;
};

const BetaCase kBetaCases[] = {
    {1.0, 0.5, 0.3, 0.16333997346592445, "mpmath"},  {2.0, 0.5, 0.9, 0.54146973927558504, "mpmath"},
    {5.0, 0.5, 0.5, 0.010119559735433715, "mpmath"},
    {15.0, 0.5, 0.95, 0.21860899669623453, "mpmath"},
    {0.7, 2.0, 0.2, 0.50564485816814192, "mpmath"},  {3.0, 4.0, 0.6, 0.8208, "exact polynomial"},
    {2.0, 0.5, 1.0, 1.0, "defined end"},             {2.0, 0.5, 0.0, 0.0, "defined end"},
};

class IncompleteBetaTest : public ::testing::TestWithParam<BetaCase> {};

TEST_P(IncompleteBetaTest, MatchesExactRegularizedBeta) {
  const BetaCase& c = GetParam();
  // The fraction stops at a relative change of 3e-7.
  EXPECT_NEAR(incompleteBeta(c.a, c.b, c.x), c.expected, 1e-6 * c.expected) << c.source;
}

TEST_P(IncompleteBetaTest, TailAndComplementSumToOne) {
  const BetaCase& c = GetParam();
  EXPECT_NEAR(incompleteBeta(c.a, c.b, c.x) + incompleteBeta(c.b, c.a, 1.0 - c.x), 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Grid, IncompleteBetaTest, ::testing::ValuesIn(kBetaCases));

TEST(IncompleteBeta, EndsAreExact) {
  EXPECT_EQ(incompleteBeta(2.0, 0.5, 1.0), 1.0);
  EXPECT_EQ(incompleteBeta(2.0, 0.5, 0.0), 0.0);
}

TEST(BetaContinuedFraction, GivesMinus99WhenItDoesNotConverge) {
  // Near the mean of a very narrow beta distribution the fraction needs about sqrt(a)
  // iterations, far more than 100.
  EXPECT_EQ(betaContinuedFraction(1e6, 1e6, 0.4999), -99.0);
  EXPECT_NE(betaContinuedFraction(5.0, 0.5, 0.5), -99.0);
}

// The Student p never meets the marker: on the side of the switch point that incompleteBeta
// takes, its fraction (b = 1/2, or a = 1/2 after the symmetry) converges for every df from
// 0.001 to 1e6 and every |t| from 1e-12 to 1e12.
TEST(BetaContinuedFraction, ConvergesForEveryStudentP) {
  int evaluated = 0;
  for (double df = 1e-3; df <= 1e6; df *= 1.1) {
    for (double exponent = -12; exponent <= 12; exponent += 0.05) {
      const double t = std::pow(10.0, exponent);
      const double a = df / 2.0, b = 0.5, x = df / (df + t * t);
      if (x == 0.0 || x == 1.0) continue;
      const double fraction = x < (a + 1.0) / (a + b + 2.0)
                                  ? betaContinuedFraction(a, b, x)
                                  : betaContinuedFraction(b, a, 1.0 - x);
      ASSERT_NE(fraction, -99.0) << "df " << df << ", t " << t;
      ++evaluated;
    }
  }
  EXPECT_GT(evaluated, 50000) << "the scan covers the range";
}

struct StudentCase {
  double t, df;
  double expected;
  double tolerance;
  const char* source;
};

const StudentCase kStudentCases[] = {
    {2.228, 10, 0.050011771817111365, 1e-7, "mpmath; about 0.05001"},
    {12.706, 1, 0.050000802358133188, 1e-7, "mpmath; about 0.05000"},
    {1.0, 3, 0.39100221895577064, 1e-7, "mpmath"},
    {-2.5, 7.5, 0.038820258273625557, 1e-7, "mpmath, fractional df"},
    {4.0, 30, 0.00038184563608375684, 1e-9, "mpmath"},
    {0.0, 12, 1.0, 0.0, "defined: exactly 1"},
};

class StudentPTest : public ::testing::TestWithParam<StudentCase> {};

TEST_P(StudentPTest, MatchesExactStudentTail) {
  const StudentCase& c = GetParam();
  EXPECT_NEAR(studentTwoTailedP(c.t, c.df), c.expected, c.tolerance) << c.source;
  EXPECT_EQ(studentTwoTailedP(-c.t, c.df), studentTwoTailedP(c.t, c.df)) << "symmetric in t";
}

INSTANTIATE_TEST_SUITE_P(Grid, StudentPTest, ::testing::ValuesIn(kStudentCases));

TEST(StudentP, InfiniteStatisticGivesZero) {
  EXPECT_EQ(studentTwoTailedP(-INFINITY, 5.0), 0.0);
  EXPECT_EQ(studentTwoTailedP(INFINITY, 5.0), 0.0);
}

TEST(NormalP, UsesTheShortenedRootOfTwo) {
  EXPECT_NEAR(normalTwoTailedP(1.96), 0.0499958, 1e-7);  // mpmath 0.049995790296
  EXPECT_EQ(normalTwoTailedP(-1.96), normalTwoTailedP(1.96));
  EXPECT_EQ(normalTwoTailedP(1.2), complementaryError(1.2 / 1.41421356));
  EXPECT_NE(normalTwoTailedP(1.2), complementaryError(1.2 / std::sqrt(2.0)));
}

TEST(MeanAndVariance, OneBasedViewIgnoresIndexZero) {
  const std::array<double, 5> data{1e9, 1.0, 2.0, 3.0, 4.0};
  double mean = 0.0;
  double variance = 0.0;
  meanAndVariance(std::span<const double>(data).subspan(1, 4), mean, variance);
  EXPECT_DOUBLE_EQ(mean, 2.5);
  EXPECT_DOUBLE_EQ(variance, 5.0 / 3.0);
}

TEST(MeanAndVariance, TwoPassesKeepAConstantShiftExact) {
  // A one-pass sum of squares would lose every digit of this spread.
  const std::vector<double> data{1e8 + 1.0, 1e8 + 2.0, 1e8 + 3.0, 1e8 + 4.0};
  double mean = 0.0;
  double variance = 0.0;
  meanAndVariance(data, mean, variance);
  EXPECT_DOUBLE_EQ(mean, 1e8 + 2.5);
  EXPECT_DOUBLE_EQ(variance, 5.0 / 3.0);
}

}  // namespace
