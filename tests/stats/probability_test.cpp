#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "stats/probability.h"

// The reference values (probability_reference_data.ipp) are made by make_references.py from
// exact special functions at 30 digits; "defined" values follow from the formulas' own
// constants.

namespace {

struct ErfcCase {
  double x;
  double expected;
};

struct LogGammaCase {
  double x;
  double expected;
  double tolerance;
};

struct BetaCase {
  double a, b, x;
  double expected;
};

struct StudentCase {
  double t, df;
  double expected;
  double tolerance;
};

#include "probability_reference_data.ipp"

class ComplementaryErrorTest : public ::testing::TestWithParam<ErfcCase> {};

// The fit is good to about 1.2e-7 relative; its value at 0 is 1.00000003 by its constants.
TEST_P(ComplementaryErrorTest, MatchesExactErfcWithinTheFit) {
  const ErfcCase& c = GetParam();
  EXPECT_NEAR(complementaryError(c.x), c.expected, 1.2e-7 * c.expected) << c.x;
}

INSTANTIATE_TEST_SUITE_P(Grid, ComplementaryErrorTest, ::testing::ValuesIn(kErfcCases));

TEST(ComplementaryError, ValueAtZeroAndReflection) {
  EXPECT_NEAR(complementaryError(0.0), 1.00000003, 5e-9);  // defined: not exactly 1
  EXPECT_NE(complementaryError(0.0), 1.0);
  for (const double x : {0.1, 1.0, 2.5, 6.0}) {
    EXPECT_DOUBLE_EQ(complementaryError(-x), 2.0 - complementaryError(x)) << x;
  }
  EXPECT_NEAR(complementaryError(-1.0), kErfcMinusOne, 1.2e-7 * kErfcMinusOne);
}

class LogGammaTest : public ::testing::TestWithParam<LogGammaCase> {};

TEST_P(LogGammaTest, MatchesExactLogGamma) {
  const LogGammaCase& c = GetParam();
  EXPECT_NEAR(logGamma(c.x), c.expected, c.tolerance) << c.x;
}

INSTANTIATE_TEST_SUITE_P(Grid, LogGammaTest, ::testing::ValuesIn(kLogGammaCases));

TEST(LogGamma, ValueAtOneIsTheSeriesOwn) {
  EXPECT_NEAR(logGamma(1.0), -3.4e-11, 1e-12);  // defined: not exactly ln 1 = 0
}

TEST(LogGamma, RecurrenceHolds) {
  // ln Gamma(x + 1) = ln Gamma(x) + ln x, within the series' accuracy.
  for (const double x : {0.3, 1.7, 4.0, 12.5}) {
    EXPECT_NEAR(logGamma(x + 1.0), logGamma(x) + std::log(x), 4e-10) << x;
  }
}

class IncompleteBetaTest : public ::testing::TestWithParam<BetaCase> {};

TEST_P(IncompleteBetaTest, MatchesExactRegularizedBeta) {
  const BetaCase& c = GetParam();
  // The fraction stops at a relative change of 3e-7.
  EXPECT_NEAR(incompleteBeta(c.a, c.b, c.x), c.expected, 1e-6 * c.expected)
      << c.a << ", " << c.b << ", " << c.x;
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

class StudentPTest : public ::testing::TestWithParam<StudentCase> {};

TEST_P(StudentPTest, MatchesExactStudentTail) {
  const StudentCase& c = GetParam();
  EXPECT_NEAR(studentTwoTailedP(c.t, c.df), c.expected, c.tolerance) << c.t << " on " << c.df;
  EXPECT_EQ(studentTwoTailedP(-c.t, c.df), studentTwoTailedP(c.t, c.df)) << "symmetric in t";
}

INSTANTIATE_TEST_SUITE_P(Grid, StudentPTest, ::testing::ValuesIn(kStudentCases));

TEST(StudentP, InfiniteStatisticGivesZero) {
  EXPECT_EQ(studentTwoTailedP(-INFINITY, 5.0), 0.0);
  EXPECT_EQ(studentTwoTailedP(INFINITY, 5.0), 0.0);
}

TEST(NormalP, UsesTheShortenedRootOfTwo) {
  EXPECT_NEAR(normalTwoTailedP(1.96), kNormalP196, 1.2e-7 * kNormalP196);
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
