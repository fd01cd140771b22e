#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "agreement_reference.h"
#include "stats/agreement/agreement.h"

namespace {

TEST(Agreement, EveryAnalysisOfThePair) {
  AgreementOptions options;
  options.decisionLevels = kLabLevels;
  options.percent = true;
  const AgreementResult r = analyseAgreement(kLabX, kLabY, options);
  EXPECT_EQ(r.n, 20);
  expectFigures({{"Deming slope", r.deming.slope.estimate, kDemingLab_slope.estimate, 1e-9, "mpmath"},
                 {"weighted slope low", r.weightedDeming.limits.slope.low, kWeightedLab_slope.low,
                  1e-9, "mpmath"},
                 {"Passing-Bablok slope", r.passingBablok.slope.estimate, kPbLab_slope.estimate,
                  1e-9, "mpmath"},
                 {"linearity cusum", r.linearity.largestCusum, kCusumLab.largest, 1e-12, "mpmath"},
                 {"concordance", r.concordance.rho.estimate, kConcordanceLab.estimate, 1e-9,
                  "mpmath"}});
  EXPECT_TRUE(r.blandAltman.defined);
  EXPECT_TRUE(r.blandAltmanPercent.defined);
  ASSERT_EQ(r.deming.bias.size(), 3u);
  EXPECT_EQ(r.deming.bias[1].level, 20.0);
}

TEST(Agreement, NothingBelowFourPoints) {
  const std::vector<double> x = {1, 2, 3}, y = {1.1, 2.2, 2.9};
  const AgreementResult r = analyseAgreement(x, y, {});
  EXPECT_EQ(r.n, 3);
  EXPECT_TRUE(std::isnan(r.deming.slope.estimate));
  EXPECT_TRUE(std::isnan(r.passingBablok.slope.estimate));
  EXPECT_FALSE(r.blandAltman.defined);
  EXPECT_FALSE(r.blandAltmanPercent.defined);
}

}  // namespace
