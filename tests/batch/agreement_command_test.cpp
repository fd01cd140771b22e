// Runs the built velmora-batch agreement on worksheets made by the WK1 builder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "batch_runner.h"
#include "stats/agreement/agreement.h"
#include "stats/pair_extraction.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

namespace fs = std::filesystem;

// Bland & Altman's PEFR readings in columns 2 (Wright) and 3 (mini meter), rows 1 .. 17, with
// a row whose Wright reading exceeds 600 twice (so --max-x 600 leaves two rows out) and
// column 4 holding only three numbers.
const double kWright[] = {494, 395, 516, 434, 476, 557, 413, 442, 650, 433, 417, 656, 267, 478, 178, 423, 427};
const double kMini[] = {512, 430, 520, 428, 500, 600, 364, 380, 658, 445, 432, 626, 260, 477, 259, 350, 451};

class AgreementCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vagree");
    sheetPath = (dir / "PEFR.WK1").string();
    Wk1Builder b;
    b.beginningOfFile().range(3, 17).labelCell(1, 0, "'Wright").labelCell(2, 0, "'Mini");
    b.labelCell(3, 0, "'Short");
    for (int16_t r = 1; r <= 17; ++r) {
      b.numberCell(1, r, kWright[r - 1]).numberCell(2, r, kMini[r - 1]);
      if (r <= 3) b.numberCell(3, r, r * 10.0);
    }
    ASSERT_TRUE(writeBytesToFile(sheetPath, b.endOfFile().bytes));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun run(const std::string& arguments) const {
    return runBatch("agreement PEFR.WK1 " + arguments, dir);
  }

  // The analyses in this process on the kept pairs of columns 1 and 2.
  AgreementResult engine(const AnalysisSettings& settings, const AgreementOptions& options) const {
    Worksheet sheet;
    std::string reason;
    EXPECT_TRUE(readWk1File(sheetPath, sheet, reason)) << reason;
    PairSample sample;
    Perturbation perturbation;
    extractPair(sheet, sample, perturbation, settings, 1, 2);
    const auto n = static_cast<std::size_t>(sample.pointCount);
    return analyseAgreement(std::span(sample.pointX).first(n), std::span(sample.pointY).first(n),
                            options);
  }

  fs::path dir;
  std::string sheetPath;
};

TEST_F(AgreementCommand, EveryFigureAsTheEngineComputesIt) {
  const BatchRun r = run("2 3 --max-x 600 --variance-ratio 2 --decision-levels 300,450 --percent");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  AnalysisSettings settings;
  settings.maxX = 600;
  AgreementOptions options;
  options.varianceRatio = 2.0;
  options.decisionLevels = {300, 450};
  options.percent = true;
  const AgreementResult e = engine(settings, options);
  EXPECT_EQ(out.at("n"), 15);
  EXPECT_EQ(e.n, 15);
  EXPECT_EQ(out.at("x").at("name"), "Wright");
  EXPECT_EQ(out.at("options").at("maxX"), 600.0);
  EXPECT_EQ(out.at("options").at("decisionLevels"), nlohmann::json::array({300.0, 450.0}));
  // Finite doubles are written so that they read back exactly.
  const std::pair<nlohmann::json::json_pointer, double> figures[] = {
      {"/deming/slope/low"_json_pointer, e.deming.slope.low},
      {"/deming/biasAtDecisionLevels/1/high"_json_pointer, e.deming.bias[1].bias.high},
      {"/weightedDeming/intercept/standardError"_json_pointer,
       e.weightedDeming.limits.intercept.standardError},
      {"/passingBablok/slope/estimate"_json_pointer, e.passingBablok.slope.estimate},
      {"/passingBablok/intercept/low"_json_pointer, e.passingBablok.intercept.low},
      {"/passingBablok/linearity/largestCusum"_json_pointer, e.linearity.largestCusum},
      {"/blandAltman/upperLimit/high"_json_pointer, e.blandAltman.upperLimit.high},
      {"/blandAltmanPercent/bias/estimate"_json_pointer, e.blandAltmanPercent.bias.estimate},
      {"/blandAltman/proportionalBias/p"_json_pointer, e.blandAltman.trendP},
      {"/concordance/rho/low"_json_pointer, e.concordance.rho.low},
  };
  for (const auto& [pointer, value] : figures) EXPECT_EQ(out.at(pointer).get<double>(), value) << pointer;
  EXPECT_EQ(out.at("weightedDeming").at("rounds"), e.weightedDeming.fit.rounds);
}

TEST_F(AgreementCommand, PublishedPefrFiguresWithoutFilters) {
  const BatchRun r = run("2 3");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out.at("n"), 17);
  EXPECT_NEAR(out.at("/blandAltman/bias/estimate"_json_pointer).get<double>(), 2.1176, 1e-4);
  EXPECT_NEAR(out.at("/blandAltman/sd"_json_pointer).get<double>(), 38.765, 1e-3);
  EXPECT_NEAR(out.at("/blandAltman/lowerLimit/estimate"_json_pointer).get<double>(), -73.862, 1e-3);
  EXPECT_NEAR(out.at("/concordance/rho/high"_json_pointer).get<double>(), 0.97873, 1e-5);
  EXPECT_FALSE(out.contains("blandAltmanPercent"));
  EXPECT_TRUE(out.at("deming").at("biasAtDecisionLevels").empty());
}

TEST_F(AgreementCommand, FewerThanFourPointsIsRefused) {
  const BatchRun r = run("2 4");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("columns 2 and 4 have 3 usable pairs; the agreement analyses need at "
                       "least 4"),
            std::string::npos)
      << r.err;
}

TEST_F(AgreementCommand, JsonToStandardOutputOrOutAndTheLeftOutRowsOnStandardError) {
  const BatchRun plain = run("2 3 --max-x 600");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // Two Wright readings exceed 600; the warning names the option as given.
  EXPECT_NE(plain.err.find("2 of 17 rows left out by --max-x 600"), std::string::npos)
      << plain.err;
  EXPECT_EQ(plain.err.find("the default"), std::string::npos) << plain.err;
  const BatchRun toFile = run("2 3 --max-x 600 --out A.JSON");
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  const std::vector<uint8_t> bytes = readBytesFromFile((dir / "A.JSON").string());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain.out);
  // Without a limit that leaves rows out, stderr stays empty.
  EXPECT_EQ(run("2 3").err, "");
}

TEST_F(AgreementCommand, BadArgumentsAreUsageErrors) {
  EXPECT_EQ(run("2 3 --decision-levels 1,ten").exitCode, 2);
  EXPECT_EQ(run("2 3 --decision-levels 1e400").exitCode, 2);
  EXPECT_EQ(run("2 3 --variance-ratio 0").exitCode, 2);
  EXPECT_EQ(run("2 9").exitCode, 2);
  EXPECT_EQ(runBatch("agreement MISSING.WK1 2 3", dir).exitCode, 1);
}

}  // namespace
