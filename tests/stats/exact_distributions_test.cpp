#include <gtest/gtest.h>

#include <cmath>

#include "agreement_reference.h"
#include "stats/agreement/exact_distributions.h"

namespace {

TEST(ExactDistributions, QuantilesMatchTheExactDistributions) {
  std::vector<Figure> figures;
  for (const auto& [df, t] : kStudent975)
    figures.push_back({"t(0.975, " + std::to_string(df) + ")", studentQuantile(0.975, df), t,
                       1e-12, "mpmath: inverse of the regularized incomplete beta"});
  figures.push_back({"z(0.975)", normalQuantile(0.975), kNormal975, 1e-14, "mpmath: √2·erfinv(0.95)"});
  expectFigures(figures);
}

TEST(ExactDistributions, TailAndQuantileAreInverses) {
  for (const double df : {1.0, 2.5, 7.0, 40.0, 4093.0}) {
    for (const double p : {0.5, 0.9, 0.975, 0.999}) {
      SCOPED_TRACE(testing::Message() << "df " << df << " p " << p);
      const double t = studentQuantile(p, df);
      EXPECT_NEAR(studentTwoTailedProbability(t, df), 2.0 * (1.0 - p), 1e-13);
      EXPECT_DOUBLE_EQ(studentQuantile(1.0 - p, df), -t);  // symmetry
    }
  }
  EXPECT_EQ(studentTwoTailedProbability(0.0, 5.0), 1.0);
  EXPECT_EQ(studentTwoTailedProbability(INFINITY, 5.0), 0.0);
}

TEST(ExactDistributions, OutsideTheDomainGivesNaN) {
  EXPECT_TRUE(std::isnan(studentQuantile(0.0, 3.0)));
  EXPECT_TRUE(std::isnan(studentQuantile(1.0, 3.0)));
  EXPECT_TRUE(std::isnan(studentQuantile(0.5, 0.0)));
  EXPECT_TRUE(std::isnan(normalQuantile(1.5)));
  EXPECT_TRUE(std::isnan(studentTwoTailedProbability(NAN, 3.0)));
  EXPECT_TRUE(std::isnan(studentTwoTailedProbability(1.0, -1.0)));
}

}  // namespace
