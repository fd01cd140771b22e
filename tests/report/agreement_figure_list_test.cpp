// The list of agreement figures: one name, key and JSON place per figure, and units that say
// how each figure changes when both methods' values are taken in another unit.
#include "report/agreement_figure_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(AgreementFigureList, EveryNameKeyAndJsonPlaceIsOneFiguresOnly) {
  std::set<std::string> names, keys, places;
  const std::set<std::string> units = {"x", "y", "y/x", "1", "count", "flag"};
  for (const AgreementFigure& f : agreementFigureList()) {
    SCOPED_TRACE(f.json ? f.json : f.key);
    EXPECT_TRUE(f.name || f.key || f.json) << "a figure that no output shows";
    if (f.name) {
      // A name with the confidence level after it is another row.
      EXPECT_TRUE(names.insert(std::string(f.name) + (f.confidenceInName ? " (" : "")).second);
      EXPECT_TRUE(f.perLevel || !f.confidenceInName);
    }
    if (f.key) {
      // A per-level column is the key, the level's number and what follows the number.
      EXPECT_TRUE(keys.insert(std::string(f.key) + "#" +
                              (f.keyAfterLevel ? f.keyAfterLevel : ""))
                      .second);
      EXPECT_TRUE(f.perLevel || !f.keyAfterLevel);
    }
    if (f.json) {
      EXPECT_TRUE(places.insert(f.json).second);
    }
    EXPECT_EQ(units.count(f.unit), 1u) << f.unit;
    EXPECT_NE(f.value, nullptr);
    if (f.blandAltman) {
      EXPECT_EQ(std::string(f.json).rfind("blandAltman/", 0), 0u);
    }
    if (f.perLevel || f.perItem) {
      // The walk over the levels (items) ends: none for analyses of no pairs.
      const AgreementResult none;
      EXPECT_FALSE(f.value({none, none.blandAltman}).exists);
    }
    if (f.tableEstimateOnly) {
      EXPECT_EQ(f.kind, FigureKind::kInterval);
    }
  }
}

// Both methods' values times c: a figure in the values' unit ("x", "y") is c times as large,
// one without a unit ("y/x", "1", "%") the same. c is a power of two, so that the scaled
// values are exact.
TEST(AgreementFigureList, UnitsSayHowAFigureFollowsAChangeOfUnit) {
  // Bland & Altman 1986, PEFR first readings: Wright (x) and Mini (y) meters.
  const std::vector<double> x = {494, 395, 516, 434, 476, 557, 413, 442, 650,
                                 433, 417, 656, 267, 478, 178, 423, 427};
  const std::vector<double> y = {512, 430, 520, 428, 500, 600, 364, 380, 658,
                                 445, 432, 626, 260, 477, 259, 350, 451};
  constexpr double c = 8.0;
  std::vector<double> cx, cy;
  for (const double v : x) cx.push_back(c * v);
  for (const double v : y) cy.push_back(c * v);
  AgreementOptions options;
  options.decisionLevels = {400, 550.5};
  options.percent = true;
  const AgreementResult plain = analyseAgreement(x, y, options);
  AgreementOptions scaledOptions = options;
  scaledOptions.decisionLevels = {c * 400, c * 550.5};
  const AgreementResult scaled = analyseAgreement(cx, cy, scaledOptions);
  int compared = 0;
  for (const AgreementFigure& f : agreementFigureList()) {
    for (const bool percent : {false, true}) {
      if (percent && !f.blandAltman) continue;
      const std::string unit = figureUnit(f, percent);
      if (unit == "count" || unit == "flag") continue;
      const double factor = unit == "x" || unit == "y" ? c : unit == "%/x" ? 1.0 / c : 1.0;
      for (std::size_t level = 0; level < (f.perLevel ? 2u : 1u); ++level) {
        const FigureValue a = f.value({plain, percent ? plain.blandAltmanPercent
                                                      : plain.blandAltman, level});
        const FigureValue b = f.value({scaled, percent ? scaled.blandAltmanPercent
                                                       : scaled.blandAltman, level});
        for (const auto& [va, vb] : {std::pair{a.value.estimate, b.value.estimate},
                                     std::pair{a.value.low, b.value.low},
                                     std::pair{a.value.high, b.value.high}}) {
          if (std::isnan(va)) {
            EXPECT_TRUE(std::isnan(vb));
            continue;
          }
          EXPECT_NEAR(vb, factor * va, 1e-6 * std::fabs(factor * va) + 1e-9)
              << (f.json ? f.json : f.key) << (percent ? " (%)" : "") << " in " << unit;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 40);
}

}  // namespace
