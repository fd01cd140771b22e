#include "report/agreement_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Bland & Altman 1986, PEFR first readings: Wright (x) and Mini (y) meters.
const std::vector<double> kWright = {494, 395, 516, 434, 476, 557, 413, 442, 650,
                                     433, 417, 656, 267, 478, 178, 423, 427};
const std::vector<double> kMini = {512, 430, 520, 428, 500, 600, 364, 380, 658,
                                   445, 432, 626, 260, 477, 259, 350, 451};

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Expected rows: each name with the analysis figure it must carry, in the page's order.
struct Expected {
  std::string name;
  IntervalEstimate figure;
};

std::vector<Expected> expectedRows(const AgreementResult& r, bool percent) {
  std::vector<Expected> rows = {
      {"Deming slope", r.deming.slope},
      {"Deming intercept", r.deming.intercept},
      {"Deming bias at 400", r.deming.bias[0].bias},
      {"Deming bias at 550.5", r.deming.bias[1].bias},
      {"Weighted Deming slope", r.weightedDeming.limits.slope},
      {"Weighted Deming intercept", r.weightedDeming.limits.intercept},
      {"Weighted Deming bias at 400", r.weightedDeming.limits.bias[0].bias},
      {"Weighted Deming bias at 550.5", r.weightedDeming.limits.bias[1].bias},
      {"Passing-Bablok slope", r.passingBablok.slope},
      {"Passing-Bablok intercept", r.passingBablok.intercept},
      {"Bland-Altman bias", r.blandAltman.bias},
      {"Lower limit of agreement", r.blandAltman.lowerLimit},
      {"Upper limit of agreement", r.blandAltman.upperLimit},
      {"Difference on mean slope", r.blandAltman.trendSlope},
  };
  if (percent) {
    rows.push_back({"Bland-Altman bias (%)", r.blandAltmanPercent.bias});
    rows.push_back({"Lower limit of agreement (%)", r.blandAltmanPercent.lowerLimit});
    rows.push_back({"Upper limit of agreement (%)", r.blandAltmanPercent.upperLimit});
    rows.push_back({"Difference on mean slope (%)", r.blandAltmanPercent.trendSlope});
  }
  rows.push_back({"Lin's concordance", r.concordance.rho});
  // The study's figures after the lines (no outlier test in these options).
  const auto point = [](double v) { return IntervalEstimate{v, IntervalEstimate::kNaN, IntervalEstimate::kNaN, IntervalEstimate::kNaN}; };
  rows.push_back({"Kendall's tau", point(r.kendall.tau)});
  rows.push_back({"Lower limit of agreement, exact limits", r.limits.exact.lower});
  rows.push_back({"Upper limit of agreement, exact limits", r.limits.exact.upper});
  rows.push_back({"2.5th percentile of the differences", r.limits.nonparametric.lower.value});
  rows.push_back({"97.5th percentile of the differences", r.limits.nonparametric.upper.value});
  rows.push_back({"Regression-based limits: bias slope", point(r.limits.regression.biasSlope)});
  return rows;
}

TEST(AgreementFigures, EveryFigureWithItsLimitsAndNInThePagesOrder) {
  for (bool percent : {false, true}) {
    SCOPED_TRACE(percent ? "with percentage differences" : "without");
    AgreementOptions options;
    options.decisionLevels = {400, 550.5};
    options.percent = percent;
    const AgreementResult r = analyseAgreement(kWright, kMini, options);
    const std::vector<ReportFigure> rows = agreementFigures(r, options);
    const std::vector<Expected> expected = expectedRows(r, percent);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(rows[i].name, expected[i].name);
      EXPECT_TRUE(same(rows[i].estimate, expected[i].figure.estimate));
      EXPECT_TRUE(same(rows[i].low, expected[i].figure.low));
      EXPECT_TRUE(same(rows[i].high, expected[i].figure.high));
      EXPECT_EQ(rows[i].n, 17);
    }
    // The published figures (Bland & Altman 1986): bias 2.1176, limits -73.862 and 78.097.
    EXPECT_NEAR(rows[10].estimate, 2.1176, 1e-4);
    EXPECT_NEAR(rows[11].estimate, -73.862, 1e-3);
    EXPECT_NEAR(rows[12].estimate, 78.097, 1e-3);
  }
}

TEST(AgreementFigures, NotesSayWhatAReaderNeedsToJudgeTheFigure) {
  AgreementOptions options;
  options.varianceRatio = 2.5;
  const AgreementResult r = analyseAgreement(kWright, kMini, options);
  const std::vector<ReportFigure> rows = agreementFigures(r, options);
  const auto note = [&rows](const std::string& name) {
    for (const ReportFigure& f : rows)
      if (f.name == name) return f.note;
    return std::string("(no row)");
  };
  EXPECT_EQ(note("Deming slope"), "jackknife limits, VarX/VarY 2.5");
  EXPECT_EQ(note("Weighted Deming slope").rfind(r.weightedDeming.fit.converged
                                                    ? "converged after "
                                                    : "not converged after ",
                                                0),
            0u)
      << note("Weighted Deming slope");
  EXPECT_EQ(note("Passing-Bablok slope").rfind(r.linearity.linearityRejected
                                                   ? "linearity rejected at 5 %"
                                                   : "linearity not rejected at 5 %",
                                               0),
            0u);
  EXPECT_NE(note("Lin's concordance").find("bias correction Cb "), std::string::npos);
}

TEST(AgreementFigures, TooFewPointsGiveNoRows) {
  const std::vector<double> x = {1, 2, 3}, y = {1.1, 2.2, 2.9};
  AgreementOptions options;
  EXPECT_TRUE(agreementFigures(analyseAgreement(x, y, options), options).empty());
}

}  // namespace
