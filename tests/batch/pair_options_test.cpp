// The pair options of velmora-batch, called directly: parsing into the panel's fields, the
// column list, the decision levels, loading a pair's columns.
#include "batch/pair_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "batch/exit_codes.h"
#include "support/test_directory.h"

namespace {

// Parses the words as the command line after the command's name.
void parse(CLI::App& app, std::vector<std::string> words) {
  std::reverse(words.begin(), words.end());  // CLI11 takes them last first
  app.parse(words);
}

TEST(PairOptions, ParsedIntoThePanelsFields) {
  CLI::App app;
  PairOptions options;
  addPairOptions(app, options);
  parse(app, {"sheet.csv", "3", "5", "--max-x", "250", "--variance-ratio", "2.5", "--x-data-log",
              "--y-axis-log"});
  noteGivenLimits(app, options);
  EXPECT_EQ(options.file, "sheet.csv");
  EXPECT_EQ(options.xNumber, 3);
  EXPECT_EQ(options.yNumber, 5);
  EXPECT_TRUE(options.given.maxX);
  EXPECT_FALSE(options.given.maxY) << "the default Max Y was not given";

  AnalysisSettings settings;
  settings.xAxisLog = 1;  // every field is written, a set one cleared too
  applyPairOptions(options, settings);
  EXPECT_EQ(settings.maxX, 250.0);
  EXPECT_EQ(settings.maxY, 1e6);
  EXPECT_EQ(settings.varianceRatio, 2.5);
  EXPECT_EQ(settings.xDataLog, 1);
  EXPECT_EQ(settings.yDataLog, 0);
  EXPECT_EQ(settings.xAxisLog, 0);
  EXPECT_EQ(settings.yAxisLog, 1);
}

TEST(PairOptions, ARatioTheRegressionCannotTakeIsAUsageError) {
  CLI::App app;
  PairOptions options;
  addPairOptions(app, options);
  EXPECT_THROW(parse(app, {"sheet.csv", "1", "2", "--variance-ratio", "0"}), CLI::ValidationError);
}

struct GraphCase {
  const char* name;
  std::vector<std::string> words;
  int16_t regressionLineBefore, identityLineBefore;
  int16_t regressionLine, identityLine, confidenceBands, switchAxes;
  TickDirection ticks;
};

const GraphCase kGraphCases[] = {
    {"no option keeps the lines as they were", {}, 0, 1, 0, 1, 0, 0, TickDirection::Inside},
    {"the lines turned on", {"--regression-line", "--identity-line"}, 0, 0, 1, 1, 0, 0,
     TickDirection::Inside},
    {"the lines turned off", {"--no-regression-line", "--no-identity-line"}, 1, 1, 0, 0, 0, 0,
     TickDirection::Inside},
    {"bands, ticks out, switched axes", {"--confidence-bands", "--ticks-out", "--switch-axes"}, 1,
     1, 1, 1, 1, 1, TickDirection::Outside},
};

class GraphOptionsTest : public ::testing::TestWithParam<GraphCase> {};

TEST_P(GraphOptionsTest, SetOnlyWhatTheyName) {
  const GraphCase& c = GetParam();
  CLI::App app;
  GraphOptions options;
  addGraphOptions(app, options);
  parse(app, c.words);
  AnalysisSettings settings;
  settings.regressionLine = c.regressionLineBefore;
  settings.identityLine = c.identityLineBefore;
  applyGraphOptions(options, settings);
  EXPECT_EQ(settings.regressionLine, c.regressionLine) << c.name;
  EXPECT_EQ(settings.identityLine, c.identityLine) << c.name;
  EXPECT_EQ(settings.confidenceBands, c.confidenceBands) << c.name;
  EXPECT_EQ(settings.switchAxes, c.switchAxes) << c.name;
  EXPECT_EQ(settings.tickDirection, c.ticks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphOptionsTest, ::testing::ValuesIn(kGraphCases));

TEST(GraphOptions, ALineAndItsNegationExcludeEachOther) {
  CLI::App app;
  GraphOptions options;
  addGraphOptions(app, options);
  EXPECT_THROW(parse(app, {"--regression-line", "--no-regression-line"}), CLI::ExcludesError);
}

struct ColumnListCase {
  std::string text;
  bool taken;
  std::vector<int> columns;
  std::string message;  // on stderr when refused
};

const ColumnListCase kColumnListCases[] = {
    {"3,1,2", true, {1, 2, 3}, ""},
    {"2,2,4,2", true, {2, 4}, ""},
    {"5", true, {5}, ""},
    {"0", false, {}, "velmora-batch: --columns: 0 is not a column of 1 to 5\n"},
    {"1,6", false, {1}, "velmora-batch: --columns: 6 is not a column of 1 to 5\n"},
    {"1,x", false, {1}, "velmora-batch: --columns: x is not a column of 1 to 5\n"},
    {"1,,2", false, {1}, "velmora-batch: --columns:  is not a column of 1 to 5\n"},
};

class ColumnListTest : public ::testing::TestWithParam<ColumnListCase> {};

TEST_P(ColumnListTest, AscendingOnceEachOrRefused) {
  const ColumnListCase& c = GetParam();
  Worksheet sheet;
  sheet.columnCount = 5;
  std::vector<int> columns;
  ::testing::internal::CaptureStderr();
  const bool taken = parseColumnList(c.text, sheet, columns);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(taken, c.taken) << c.text;
  if (taken) {
    EXPECT_EQ(columns, c.columns) << c.text;
  }
  EXPECT_EQ(message, c.message) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnListTest, ::testing::ValuesIn(kColumnListCases));

TEST(DecisionLevels, WrittenAsThePanelsFieldHoldsThemTyped) {
  AnalysisSettings settings;
  ASSERT_TRUE(applyDecisionLevels({1, 10, 100, 0.5, 1e-7}, settings));
  EXPECT_STREQ(settings.decisionLevels, "1,10,100,0.5,1e-07");
  ASSERT_TRUE(applyDecisionLevels({}, settings));
  EXPECT_STREQ(settings.decisionLevels, "");
}

TEST(DecisionLevels, MoreThanTheFieldsSixtyThreeCharactersAreRefused) {
  AnalysisSettings settings;
  std::snprintf(settings.decisionLevels, sizeof settings.decisionLevels, "5");
  // Sixteen levels "100" make 16 * 3 + 15 commas = 63 characters, which fit; seventeen
  // make 67.
  const std::vector<double> sixteen(16, 100.0), seventeen(17, 100.0);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(applyDecisionLevels(seventeen, settings));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_STREQ(settings.decisionLevels, "5") << "the field is left as it was";
  EXPECT_NE(message.find("is longer than the 63 characters of the panel's field"),
            std::string::npos)
      << message;
  EXPECT_TRUE(applyDecisionLevels(sixteen, settings));
  EXPECT_EQ(std::string(settings.decisionLevels).size(), 63u);
}

TEST(EnoughPoints, FourAreEnoughAndFewerAreTold) {
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(enoughPoints(0, 1, 4, "a graph"));
  EXPECT_FALSE(enoughPoints(2, 6, 3, "a graph"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora-batch: columns 3 and 7 have 3 usable pairs; a graph takes at least 4\n");
}

class LoadPairColumnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vpopt");
    std::ofstream(dir / "three.csv") << "a,b,c\n1,2,3\n4,5,6\n";
  }
  std::filesystem::path dir;
};

TEST_F(LoadPairColumnsTest, ColumnNumbersBecomeIndices) {
  PairOptions options;
  options.file = (dir / "three.csv").string();
  options.xNumber = 3;
  options.yNumber = 1;
  Worksheet sheet;
  int16_t x = -1, y = -1;
  int exitCode = 0;
  ASSERT_TRUE(loadPairColumns(options, sheet, x, y, exitCode));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(sheet.columnCount, 3);
}

TEST_F(LoadPairColumnsTest, AColumnTheSheetLacksIsAUsageErrorAndAnAbsentFileUnusable) {
  PairOptions options;
  options.file = (dir / "three.csv").string();
  options.xNumber = 1;
  options.yNumber = 4;
  Worksheet sheet;
  int16_t x = 0, y = 0;
  int exitCode = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loadPairColumns(options, sheet, x, y, exitCode));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora-batch: column 4 is not in the worksheet (columns 1 to 3)\n");
  EXPECT_EQ(exitCode, kExitBadArgument);

  options.file = (dir / "absent.csv").string();
  options.yNumber = 2;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(loadPairColumns(options, sheet, x, y, exitCode));
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message.rfind("velmora-batch: cannot read " + options.file + ": ", 0), 0u) << message;
  EXPECT_EQ(exitCode, kExitUnusableInput);
}

}  // namespace
