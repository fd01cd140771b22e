// Runs the built velmora-batch pair on worksheets made by the WK1 builder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"
#include "support/test_directory.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new folder with PAIRS.WK1 in it. The parameterised fixtures below derive from
// it, so the option and error cases all run on this same sheet.
class PairCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vpair");
    sheetPath = (dir / "PAIRS.WK1").string();
    // A failed ASSERT in SetUp makes gtest skip the test body, so no command runs without its
    // sheet.
    ASSERT_TRUE(writeBytesToFile(sheetPath, sheetBytes()));
  }
  void TearDown() override { fs::remove_all(dir); }

  // Column 1 x, column 2 y (numbered 2 and 3 on the command line), rows 1 .. 8: ties, empty
  // cells, negative and large values, an integer cell, and a lone y in row 9.
  static std::vector<uint8_t> sheetBytes() {
    // NaN compares unequal even to itself, so the marker can only be found with std::isnan, as the
    // loop below does.
    const double e = std::nan("");  // marks "no cell"
    const double x[] = {1, 2, 2, -3, e, 5, 100, 7, e};
    const double y[] = {2, 2, 3, 1, 4, e, 8, 10, 6.5};
    Wk1Builder b;
    b.beginningOfFile().range(2, 10).labelCell(1, 0, "'Ref").labelCell(2, 0, "'New");
    // Row 0 holds the names, so array index i lands in row i + 1. The markers leave row 5 with y
    // only, row 6 with x only and row 9 with y only.
    for (int16_t r = 1; r <= 9; ++r) {
      const std::size_t i = static_cast<std::size_t>(r - 1);
      if (!std::isnan(x[i])) b.numberCell(1, r, x[i]);
      if (!std::isnan(y[i])) b.numberCell(2, r, y[i]);
    }
    // The integer cell goes to row 2 of the x column, where a number cell of the same value 2 was
    // already written, so the sums do not change. The label sits in column 0, outside the pair.
    b.integerCell(1, 2, 2).labelCell(0, 3, "'row three");
    return b.endOfFile().bytes;
  }

  BatchRun run(const std::string& arguments) const { return runBatch("pair " + arguments, dir); }

  fs::path dir;
  std::string sheetPath;
};

// The engine run in this process on the same file and settings.
PairResult engineResult(const std::string& path, const AnalysisSettings& settings,
                        int16_t& pointCount) {
  // extractPair must run first, as it fills the sample that computePairStatistics reads. Columns
  // count from 0 here, so 1 and 2 are the columns 2 and 3 of the command line. The point count
  // belongs to the sample, not to the result, and so comes back through its own parameter.
  Worksheet sheet;
  std::string reason;
  EXPECT_TRUE(readWk1File(path, sheet, reason)) << reason;
  PairSample sample;
  Perturbation perturbation;
  PairResult result;
  extractPair(sheet, sample, perturbation, settings, 1, 2);
  computePairStatistics(sheet, sample, settings, result, 1, 2);
  pointCount = sample.pointCount;
  return result;
}

// Compares the printed JSON with an engine result, field by field and without tolerance. A NaN in
// either would fail, because it equals nothing.
void expectSameResult(const nlohmann::json& out, const PairResult& r, int16_t pointCount) {
  EXPECT_EQ(out.at("pointCount"), pointCount);
  const std::pair<const char*, double> fields[] = {
      {"sumX", r.sumX},           {"sumY", r.sumY},           {"nPairs", r.nPairs},
      {"varX", r.varX},           {"pearsonR", r.pearsonR},   {"pearsonP", r.pearsonP},
      {"pearsonLow", r.pearsonLow}, {"pearsonHigh", r.pearsonHigh}, {"slope", r.slope},
      {"intercept", r.intercept}, {"slopeLow", r.slopeLow},   {"slopeHigh", r.slopeHigh},
      {"interceptLow", r.interceptLow}, {"interceptHigh", r.interceptHigh},
      {"tCritical", r.tCritical}, {"residualSd", r.residualSd}, {"spearmanR", r.spearmanR},
      {"spearmanP", r.spearmanP}, {"spearmanLow", r.spearmanLow},
      {"spearmanHigh", r.spearmanHigh}, {"pairedT", r.pairedT}, {"pairedP", r.pairedP},
      {"wilcoxonZ", r.wilcoxonZ}, {"wilcoxonP", r.wilcoxonP}, {"mannWhitneyZ", r.mannWhitneyZ},
      {"mannWhitneyP", r.mannWhitneyP}, {"unpairedT", r.unpairedT}, {"unpairedP", r.unpairedP}};
  // The 3 stands for pointCount, unpairedNx and unpairedNy, which are integers checked outside the
  // list. A key added to the output fails here until it is compared too.
  EXPECT_EQ(out.size(), std::size(fields) + 3);
  for (const auto& [name, value] : fields) {
    // Every double reads back bit for bit.
    EXPECT_EQ(out.at(name).get<double>(), value) << name;
  }
  EXPECT_EQ(out.at("unpairedNx"), r.unpairedNx);
  EXPECT_EQ(out.at("unpairedNy"), r.unpairedNy);
}

// One set of options with its expected point count and sum of x, which together show which rows
// were kept. With --x-axis-log the row with x = -3 goes, so 109 becomes 112; with --max-y 9.5 the
// row with y = 10 and x = 7 goes, which leaves 102.
struct OptionCase {
  const char* name;
  const char* options;
  int16_t pointCount;
  double sumX;  // worked by hand from the sheet
};

// Kept by default: rows 1, 2, 3, 4, 7, 8 (row 5 lacks x, row 6 and 9 lack y).
const OptionCase kOptionCases[] = {
    {"defaults", "", 6, 109.0},
    {"maximum of x", "--max-x 50", 5, 9.0},
    {"maximum equal to a value passes", "--max-x 100", 6, 109.0},
    {"maximum of y", "--max-y 9.5", 5, 102.0},
    {"logarithmic x axis drops x <= 0", "--x-axis-log", 5, 112.0},
    {"logarithm of x drops x <= 0", "--x-data-log", 5, std::log10(2800.0)},
    {"logarithm of y", "--y-data-log --y-axis-log", 6, 109.0},
    {"variance ratio", "--variance-ratio 2.5", 6, 109.0},
    {"smallest variance ratio", "--variance-ratio 1e-10", 6, 109.0},
};

// Every line on stderr is a warning: the rows the options left out.
bool onlyWarnings(const std::string& err) {
  // rfind with position 0 can match only at the start of the line, so it tests for a prefix. Empty
  // text passes as well, which is why the caller looks for the row count separately.
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("velmora-batch: warning: columns 2 and 3: ", 0) != 0) return false;
  return true;
}

// PairCommand already brings in ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PairCommandOptions : public PairCommand, public ::testing::WithParamInterface<OptionCase> {};

// Checks the output twice: against the values worked by hand, then in full against the engine run
// in this process with the same settings.
TEST_P(PairCommandOptions, PrintsTheEngineResultAsJson) {
  const OptionCase& c = GetParam();
  const BatchRun r = run("'" + sheetPath + "' 2 3 " + c.options);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(onlyWarnings(r.err)) << r.err;
  // Rows 5, 6 and 9 lack a number in one of the two cells.
  EXPECT_NE(r.err.find("3 of 9 rows left out as non-numbers"), std::string::npos) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out.at("pointCount"), c.pointCount) << c.name;
  // The tolerance is for --x-data-log, where the program adds up logarithms while the table holds
  // the logarithm of the product 1 * 2 * 2 * 100 * 7 = 2800. The two can differ in the last bits.
  EXPECT_NEAR(out.at("sumX").get<double>(), c.sumX, 1e-12) << c.name;

  // The settings start from their defaults and are changed by searching the option text. A new row
  // in kOptionCases with another option or value needs its line here too, or the engine runs with
  // settings other than the command's.
  AnalysisSettings settings;
  const std::string options = c.options;
  if (options.find("--max-x 50") != std::string::npos) settings.maxX = 50;
  if (options.find("--max-x 100") != std::string::npos) settings.maxX = 100;
  if (options.find("--max-y") != std::string::npos) settings.maxY = 9.5;
  if (options.find("--x-axis-log") != std::string::npos) settings.xAxisLog = 1;
  if (options.find("--x-data-log") != std::string::npos) settings.xDataLog = 1;
  if (options.find("--y-data-log") != std::string::npos) settings.yDataLog = 1;
  if (options.find("--y-axis-log") != std::string::npos) settings.yAxisLog = 1;
  if (options.find("--variance-ratio 2.5") != std::string::npos) settings.varianceRatio = 2.5;
  if (options.find("--variance-ratio 1e-10") != std::string::npos) settings.varianceRatio = 1e-10;
  int16_t pointCount = 0;
  const PairResult expected = engineResult(sheetPath, settings, pointCount);
  expectSameResult(out, expected, pointCount);
}

// gtest numbers these cases by their place in the table, so the checks print the name field to
// tell which row failed.
INSTANTIATE_TEST_SUITE_P(Options, PairCommandOptions, ::testing::ValuesIn(kOptionCases));

// The unpaired tests do not need both cells of a row. The six pairs gain the lone x of row 6,
// which makes 7, and the lone y of rows 5 and 9, which makes 8.
TEST_F(PairCommand, ColumnsReadTheWholeColumnsForTheUnpairedTests) {
  const BatchRun r = run("'" + sheetPath + "' 2 3");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out.at("unpairedNx"), 7);  // every number of column 2, paired or not
  EXPECT_EQ(out.at("unpairedNy"), 8);
  // Compared exactly: the value is the two-sided 95% point of Student's t rounded to three
  // decimals, not the longer 2.7764.
  EXPECT_EQ(out.at("tCritical").get<double>(), 2.776);  // 6 pairs, df 4
}

// The message is a fragment to be found in stderr, not the whole text. Exit code 2 is for
// arguments that are refused, 1 for a sheet that yields too few pairs.
struct ErrorCase {
  const char* name;
  const char* arguments;  // after the file
  int exitCode;
  const char* message;
};

// The sheet's columns are 1 to 3 on the command line, so 0 and 4 lie just outside at either end.
// In the last case --max-x 1 keeps only the rows with x = 1 and x = -3, two pairs where four are
// needed.
const ErrorCase kErrorCases[] = {
    {"column beyond the sheet", "2 4", 2, "column 4 is not in the worksheet"},
    {"column zero", "0 3", 2, "column 0 is not in the worksheet"},
    {"column not a number", "2 abc", 2, "abc"},
    {"option not a number", "2 3 --max-x many", 2, "many"},
    {"limit not finite", "2 3 --max-x nan", 2, "--max-x: nan is not a finite number"},
    {"limit infinite", "2 3 --max-y inf", 2, "--max-y: inf is not a finite number"},
    {"limit beyond the doubles", "2 3 --max-x 1e400", 2, "1e400 is not a finite number"},
    {"ratio of 0", "2 3 --variance-ratio 0", 2,
     "--variance-ratio: 0 is not above 0; the control panel would use 1E-10 instead"},
    {"ratio that overflows", "2 3 --variance-ratio 1e308", 2,
     "1e308 is outside 1E-10 to 1E+10, where the regression would overflow"},
    {"ratio infinite", "2 3 --variance-ratio inf", 2, "inf is not a finite number"},
    {"too few points", "2 3 --max-x 1", 1,
     "columns 2 and 3 have 2 usable pairs; the pair command takes at least 4"},
};

class PairCommandErrors : public PairCommand, public ::testing::WithParamInterface<ErrorCase> {};

// Stdout must stay empty on failure, so a reader of the JSON never gets part of a result.
TEST_P(PairCommandErrors, FailsWithAMessageAndNoOutput) {
  const ErrorCase& c = GetParam();
  const BatchRun r = run("'" + sheetPath + "' " + c.arguments);
  EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  EXPECT_EQ(r.out, "") << c.name;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
}

INSTANTIATE_TEST_SUITE_P(Arguments, PairCommandErrors, ::testing::ValuesIn(kErrorCases));

// The columns are valid here, so the exit code 1 comes from the file alone, and the message has to
// name it.
TEST_F(PairCommand, UnreadableFileExitsWithOne) {
  const BatchRun r = run("'" + (dir / "MISSING.WK1").string() + "' 2 3");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("MISSING.WK1"), std::string::npos) << r.err;
}

}  // namespace
