#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <vector>
#include <string>

#include "report/results_file.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Ten columns; column 0 keeps the default name, column 3 is "Height", column 9 has a
// 15-character name. Selection: columns 0, 3, 9.
Worksheet sampleSheet() {
  Worksheet sheet;
  sheet.columnCount = 10;
  sheet.columnNames.assign(11, " Noname");
  sheet.columnNames[3] = "'Height";
  sheet.columnNames[9] = "^ABCDEFGHIJKLMNO";
  sheet.selection.assign(22, 0);
  sheet.selection[1] = 3;
  sheet.selection[2] = 9;
  return sheet;
}

PairResult sampleResult() {
  PairResult r;
  r.nPairs = 12;
  r.pearsonR = 0.87654;
  r.pearsonP = 0.000123;
  r.spearmanR = -0.5;
  r.spearmanP = 0.0456;
  r.pairedT = 2.34567;
  r.pairedP = 0.04;
  r.wilcoxonZ = -1.9876;
  r.wilcoxonP = 0.0469;
  r.unpairedT = -0.123;
  r.unpairedP = 0.9;
  r.mannWhitneyZ = 0.5;
  r.mannWhitneyP = 0.617;
  r.unpairedNx = 12;
  r.unpairedNy = 11;
  r.slope = 1.23456;
  r.intercept = -0.5;
  return r;
}

const std::string kHeader =
    "Printed: 09/21/98\r\n"
    "Version: Sep 21 1998, Program:ZELPO.EXE for Windows, Orvandel\r\n"
    "Pearson correlation, R and significance\r\n"
    "Spearman rank correlation, R and tie corrected significance\r\n";
const std::string kHeadingStart =
    "                  Pearson          Spearman                                       ";
const std::string kSecondHeadingStart =
    "          n      R        P       R         P        X-axis   <->   Y-axis          ";
// The pair of columns 0 and 3 up to its mode-specific tail; worked by hand with C printf
// rules (e.g. % 9.02G of 0.000123 is two blanks and 0.00012).
const std::string kRowStart =
    "( 1, 4)   12  0.8765   0.00012 -0.5000     0.046       Noname <-> Height       ";

class ResultsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vres");
    path = (dir / "RESCORR.TMP").string();
  }
  void TearDown() override {
    closeResultsFile(results);
    fs::remove_all(dir);
  }

  // Opens the file in the given mode, writes the rows of the selection pairs, closes it.
  std::string writeRun(TestMode testMode, std::initializer_list<std::pair<int16_t, int16_t>> pairs) {
    settings.testMode = testMode;
    EXPECT_TRUE(openResultsFile(results, settings, date, path, reason)) << reason;
    for (auto [a, b] : pairs) writeResultRow(results, sheet, result, settings, a, b);
    closeResultsFile(results);
    return readBytes(path);
  }

  fs::path dir;
  std::string path;
  CalendarDate date{1998, 9, 21};
  std::string reason;
  AnalysisSettings settings;
  Worksheet sheet = sampleSheet();
  PairResult result = sampleResult();
  ResultsFile results;
};

TEST_F(ResultsFileTest, WholeFilePerMode) {
  struct Case {
    TestMode testMode;
    std::string expected;
  } cases[] = {
      {TestMode::Paired, kHeader +
              "T-test for paired samples, two tailed significance\r\n"
              "Wilcoxon matched pairs signed rank test, tie corrected, two tailed significance\r\n" +
              kHeadingStart + "Paired Ttest        Wilcoxon\r\n" + kSecondHeadingStart +
              "T        P        Z         P\r\n" + kRowStart +
              "  2.346      0.04  -1.988     0.047\r\n"},
      {TestMode::NonPaired, kHeader +
              "T-test for unpaired samples, two tailed significance\r\n"
              "Mann-Whitney U rank sum test, tie corrected, two tailed significance\r\n"
              "\r\n" +
              kHeadingStart + "Unpaired Ttest     Mann-Whitney\r\n" + kSecondHeadingStart +
              "T         P      Z          P     nx    ny\r\n" + kRowStart +
              " -0.123       0.9   0.500      0.62    12    11\r\n"},
      {TestMode::Regression, kHeader + kHeadingStart + "slope    intercept\r\n" + kSecondHeadingStart +
              "a         b\r\n" + kRowStart + "   1.2346   -0.5000\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(writeRun(c.testMode, {{0, 1}}), c.expected)
        << "testMode " << static_cast<int>(c.testMode);
}

TEST_F(ResultsFileTest, RowsNumberColumnsFromOneAndCutLongNames) {
  std::string file = writeRun(TestMode::Regression, {{0, 2}, {1, 2}});
  EXPECT_NE(file.find("\r\n( 1,10)   12"), std::string::npos);
  EXPECT_NE(file.find("      Noname <-> ABCDEFGHIJK     1.2346   -0.5000\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n( 4,10) "), std::string::npos);
  EXPECT_NE(file.find("      Height <-> ABCDEFGHIJK  "), std::string::npos);
  EXPECT_EQ(file.find("ABCDEFGHIJKL"), std::string::npos);

  // A name without even its prefix prints as blanks.
  sheet.columnNames[3].clear();
  EXPECT_NE(writeRun(TestMode::Regression, {{1, 2}}).find("( 4,10)   12  0.8765   0.00012 -0.5000     0.046"
                                       "              <-> ABCDEFGHIJK     1.2346   -0.5000\r\n"),
            std::string::npos);
}

TEST_F(ResultsFileTest, DateShowsTwoDigitYear) {
  date = {2005, 1, 7};
  EXPECT_EQ(writeRun(TestMode::Regression, {}).substr(0, 19), "Printed: 01/07/05\r\n");
}

TEST_F(ResultsFileTest, UnwritablePathIsRefusedWithItsReasonAndLeavesNothingOpen) {
  path = (dir / "missing" / "RESCORR.TMP").string();
  EXPECT_FALSE(openResultsFile(results, settings, date, path, reason));
  EXPECT_FALSE(results.open);
  EXPECT_EQ(reason, path + ": No such file or directory");
  writeResultRow(results, sheet, result, settings, 0, 1);
  EXPECT_TRUE(closeResultsFile(results));
  EXPECT_TRUE(closeResultsFile(results));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ResultsFileTest, NothingCalculatedReplacesEarlierContent) {
  writeRun(TestMode::Paired, {{0, 1}, {0, 2}});
  EXPECT_TRUE(writeNothingCalculated(path, reason)) << reason;
  EXPECT_EQ(readBytes(path), "Nothing calculated");
  EXPECT_FALSE(writeNothingCalculated((dir / "no" / "R.TMP").string(), reason));
  EXPECT_EQ(reason, (dir / "no" / "R.TMP").string() + ": No such file or directory");
}

TEST_F(ResultsFileTest, TheFileAppearsOnlyWhenClosedComplete) {
  const std::string earlier = writeRun(TestMode::NonPaired, {{0, 1}});
  settings.testMode = TestMode::Regression;
  ASSERT_TRUE(openResultsFile(results, settings, date, path, reason)) << reason;
  writeResultRow(results, sheet, result, settings, 0, 2);
  EXPECT_EQ(readBytes(path), earlier) << "the run's rows are not in place before the close";
  ASSERT_TRUE(closeResultsFile(results));
  EXPECT_NE(readBytes(path), earlier);

  // A run cut off by another output's failure leaves the earlier file.
  const std::string complete = readBytes(path);
  ASSERT_TRUE(openResultsFile(results, settings, date, path, reason));
  writeResultRow(results, sheet, result, settings, 1, 2);
  results.cutOff = true;
  EXPECT_FALSE(closeResultsFile(results));
  EXPECT_EQ(readBytes(path), complete);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(ResultsFileTest, AFullDiskIsReportedByTheClose) {
  ASSERT_TRUE(openResultsFile(results, settings, date, "/dev/full", reason)) << reason;
  writeResultRow(results, sheet, result, settings, 0, 1);
  EXPECT_FALSE(closeResultsFile(results));
  EXPECT_TRUE(results.failure.diskFull());
  EXPECT_EQ(results.failure.path, "/dev/full");
}

TEST_F(ResultsFileTest, EchoAndRowObserverSeeWhatIsWritten) {
  std::string echoed;
  std::vector<std::pair<int16_t, int16_t>> rows;
  results.echo = [&](std::string_view line) { echoed += line; };
  results.rowWritten = [&](const Worksheet&, const PairResult& r, const AnalysisSettings&,
                           int16_t a, int16_t b) {
    EXPECT_EQ(r.nPairs, 12);
    rows.emplace_back(a, b);
  };
  const std::string file = writeRun(TestMode::Paired, {{0, 1}, {1, 2}});
  EXPECT_EQ(echoed, file);
  EXPECT_EQ(rows, (std::vector<std::pair<int16_t, int16_t>>{{0, 1}, {1, 2}}));

  // Without a file the same lines go to the echo alone.
  echoed.clear();
  fs::remove(path);
  results.toFile = false;
  EXPECT_EQ(writeRun(TestMode::Paired, {{0, 1}, {1, 2}}), "");
  EXPECT_EQ(echoed, file);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ResultsFileTest, NamesWithControlBytesKeepTheRowOnOneLine) {
  sheet.columnNames[3] = "'He\nig\x1b[2Jht";
  const std::string file = writeRun(TestMode::Regression, {{0, 1}});
  EXPECT_NE(file.find("      Noname <-> He ig [2Jht "), std::string::npos) << file;
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  // Header 2, legend 2, headings 2, one row.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 7);
}

}  // namespace
