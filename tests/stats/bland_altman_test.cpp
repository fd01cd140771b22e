#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "agreement_reference.h"
#include "stats/agreement/bland_altman.h"
#include "stats/agreement/concordance.h"

namespace {

TEST(BlandAltman, PublishedPefrFigures) {
  // Bland & Altman (1986), mini meter against Wright meter, first readings.
  const BlandAltman r = blandAltman(kWright, kMini, DifferenceScale::Absolute);
  const char* const published = "published (Bland & Altman 1986)";
  expectFigures({{"bias", r.bias.estimate, 2.1176, 1e-4 / 2.1176, published},
                 {"sd", r.sd, 38.765, 1e-3 / 38.765, published},
                 {"lower limit", r.lowerLimit.estimate, -73.862, 1e-3 / 73.862, published},
                 {"upper limit", r.upperLimit.estimate, 78.097, 1e-3 / 78.097, published}});
}

TEST(BlandAltman, LimitsAndIntervalsMatchTheDefinition) {
  const char* const mpmath = "mpmath: exact t quantiles";
  for (const auto& [scale, bias, lower, upper, trend, sd, trendP] :
       {std::tuple{DifferenceScale::Absolute, kBlandAltmanPefr_bias, kBlandAltmanPefr_lower,
                   kBlandAltmanPefr_upper, kBlandAltmanPefr_trend, kBlandAltmanPefr_sd,
                   kBlandAltmanPefr_trendP},
        std::tuple{DifferenceScale::Percent, kBlandAltmanPefrPercent_bias,
                   kBlandAltmanPefrPercent_lower, kBlandAltmanPefrPercent_upper,
                   kBlandAltmanPefrPercent_trend, kBlandAltmanPefrPercent_sd,
                   kBlandAltmanPefrPercent_trendP}}) {
    const BlandAltman r = blandAltman(kWright, kMini, scale);
    std::vector<Figure> figures;
    addInterval(figures, "bias", r.bias, bias, 1e-9, mpmath);
    addInterval(figures, "lower limit", r.lowerLimit, lower, 1e-9, mpmath);
    addInterval(figures, "upper limit", r.upperLimit, upper, 1e-9, mpmath);
    addInterval(figures, "trend slope", r.trendSlope, trend, 1e-9, mpmath);
    figures.push_back({"sd", r.sd, sd, 1e-9, mpmath});
    figures.push_back({"trend p", r.trendP, trendP, 1e-9, mpmath});
    expectFigures(figures);
  }
}

// Percentages of a pair whose mean is 0 or negative have no meaning: such pairs are left out,
// and named; with none left there is no analysis.
struct PercentCase {
  const char* name;
  std::vector<double> x, y;
  std::vector<int> leftOut;
  int n;
  double bias;  // worked by hand
};

const PercentCase kPercentCases[] = {
    {"first mean 0", {-1, 2, 3, 4}, {1, 2.5, 3, 4.5}, {0}, 3, 5200.0 / 459.0},
    {"one negative mean", {2, -3, 3, 4}, {2.5, -2, 3, 4.5}, {1}, 3, 5200.0 / 459.0},
    {"every mean negative", {-1, -2, -3, -4}, {-1.5, -2, -3, -4.5}, {0, 1, 2, 3}, 0, kNone},
};

TEST(BlandAltman, PercentLeavesOutPairsWithoutAPositiveMean) {
  for (const PercentCase& c : kPercentCases) {
    SCOPED_TRACE(c.name);
    const BlandAltman r = blandAltman(c.x, c.y, DifferenceScale::Percent);
    EXPECT_EQ(r.leftOut, c.leftOut);
    EXPECT_EQ(r.n, c.n);
    EXPECT_EQ(r.defined, c.n >= 2);
    expectFigures({{"bias", r.bias.estimate, c.bias, 1e-14, "worked by hand"}});
    EXPECT_TRUE(blandAltman(c.x, c.y, DifferenceScale::Absolute).leftOut.empty());
  }
  EXPECT_FALSE(blandAltman(std::vector<double>{1}, std::vector<double>{2},
                           DifferenceScale::Absolute).defined);
}

TEST(Concordance, PublishedAndReferenceFigures) {
  const Concordance pefr = concordance(kWright, kMini);
  const Concordance lab = concordance(kLabX, kLabY);
  std::vector<Figure> figures = {
      {"PEFR rho_c", pefr.rho.estimate, 0.94274, 1e-5 / 0.94274, "published re-analysis"},
      {"PEFR low", pefr.rho.low, 0.85049, 1e-5 / 0.85049, "published re-analysis"},
      {"PEFR high", pefr.rho.high, 0.97873, 1e-5 / 0.97873, "published re-analysis"},
      {"PEFR r", pefr.pearsonR, kConcordancePefr_r, 1e-9, "mpmath"},
      {"PEFR Cb", pefr.biasCorrection, kConcordancePefr_cb, 1e-9, "mpmath"},
      {"lab r", lab.pearsonR, kConcordanceLab_r, 1e-9, "mpmath"},
      {"lab Cb", lab.biasCorrection, kConcordanceLab_cb, 1e-9, "mpmath"}};
  addInterval(figures, "PEFR rho_c", pefr.rho, kConcordancePefr, 1e-9, "mpmath: Lin's variance");
  addInterval(figures, "lab rho_c", lab.rho, kConcordanceLab, 1e-9, "mpmath: Lin's variance");
  expectFigures(figures);
}

TEST(Concordance, IdenticalMethodsAgreeCompletely) {
  const std::vector<double> x = {1, 2, 4, 8};
  const Concordance r = concordance(x, x);
  EXPECT_DOUBLE_EQ(r.rho.estimate, 1.0);
  EXPECT_DOUBLE_EQ(r.rho.low, 1.0);
  EXPECT_DOUBLE_EQ(r.biasCorrection, 1.0);
}

}  // namespace
