#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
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

// X = 1,3,2,5,4,6,8,7; Y = 2,1,4,3,6,5,9,8 times 2^600 and 2^-600: every figure exists at
// unit scale, and scales with the data or not at all (null, NaN, inf or 0 before).
class AgreementAtExtremeScales : public testing::TestWithParam<ScaledFigures> {};

TEST_P(AgreementAtExtremeScales, EveryFigureExists) {
  const ScaledFigures& f = GetParam();
  std::vector<double> x, y;
  for (const double v : kScaleX) x.push_back(std::ldexp(v, f.exponent));
  for (const double v : kScaleY) y.push_back(std::ldexp(v, f.exponent));
  const AgreementResult r = analyseAgreement(x, y, {});
  // Figures in the units of the data are compared at unit scale.
  const auto unit = [&](const IntervalEstimate& e) {
    return IntervalEstimate{std::ldexp(e.estimate, -f.exponent), std::ldexp(e.low, -f.exponent),
                            std::ldexp(e.high, -f.exponent), 0.0};
  };
  const auto unitExpected = [&](const Expected& e) {
    return Expected{std::ldexp(e.estimate, -f.exponent), std::ldexp(e.low, -f.exponent),
                    std::ldexp(e.high, -f.exponent)};
  };
  std::vector<Figure> figures;
  const char* const source = "mpmath at the scaled values";
  addInterval(figures, "Deming slope", r.deming.slope, f.deming, 1e-9, source);
  addInterval(figures, "Deming intercept", unit(r.deming.intercept), unitExpected(f.demingIntercept),
              1e-9, source);
  addInterval(figures, "weighted slope", r.weightedDeming.limits.slope, f.weighted, 1e-8, source);
  addInterval(figures, "weighted intercept", unit(r.weightedDeming.limits.intercept),
              unitExpected(f.weightedIntercept), 1e-8, source);
  addInterval(figures, "concordance", r.concordance.rho, f.concordance, 1e-9, source);
  addInterval(figures, "Bland-Altman bias", unit(r.blandAltman.bias), unitExpected(f.bias), 1e-9,
              source);
  figures.push_back({"Bland-Altman sd", std::ldexp(r.blandAltman.sd, -f.exponent),
                     std::ldexp(f.sd, -f.exponent), 1e-9, source});
  addInterval(figures, "trend slope", r.blandAltman.trendSlope, f.trend, 1e-9, source);
  figures.push_back({"trend p", r.blandAltman.trendP, f.trendP, 1e-9, source});
  expectFigures(figures);
}

INSTANTIATE_TEST_SUITE_P(Scales, AgreementAtExtremeScales, testing::ValuesIn(kScaled),
                         [](const testing::TestParamInfo<ScaledFigures>& param) {
                           const int e = param.param.exponent;
                           return e == 0 ? std::string("Unit")
                                         : (e > 0 ? "TwoToThe" : "TwoToMinus") +
                                               std::to_string(std::abs(e));
                         });

// The one rule of a decision-level list, as the library, the command line and the desktop read
// it.
TEST(DecisionLevels, OneRuleForTheList) {
  struct Case {
    const char* text;
    std::vector<double> levels;
    std::vector<std::string> badWords;
    bool emptyItem;
  } cases[] = {
      {"5,10,15", {5, 10, 15}, {}, false},
      {"5; 10 20", {5, 10, 20}, {}, false},
      {" 1 , 2.5e1 ;\t-3 ", {1, 25, -3}, {}, false},
      {"+7", {7}, {}, false},
      {"", {}, {}, false},
      {"0x10", {}, {"0x10"}, false},          // 16 before
      {"1,,3", {}, {}, true},                 // [1, 3] before
      {"1,inf,nan,1e400", {}, {"inf", "nan", "1e400"}, false},
      {"5mg, ten", {}, {"5mg", "ten"}, false},
      {",5", {}, {}, true},
      {"5,", {}, {}, true},
      {"+-5", {}, {"+-5"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DecisionLevelList list = parseDecisionLevels(c.text);
    EXPECT_EQ(list.levels, c.levels);
    EXPECT_EQ(list.badWords, c.badWords);
    EXPECT_EQ(list.emptyItem, c.emptyItem);
    EXPECT_EQ(list.good(), c.badWords.empty() && !c.emptyItem);
  }
  EXPECT_EQ(parseDecisionLevels("0x10, abc").problem(), "0x10 and abc are not finite numbers");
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
