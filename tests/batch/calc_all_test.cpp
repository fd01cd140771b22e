// velmora-batch calc-all and shoestrap, run as a program: the results file is the one the
// program's own runs write for the same options and data, the graphs land under their pair
// names, and mistakes on the command line are refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/pair_run.h"
#include "report/results_file.h"
#include "stats/pair_statistics.h"
#include "support/polar_deviates.h"
#include "resources/listselect_dialog.h"
#include "support/scripted_window_system.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"
#include "support/test_directory.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t kRows = 20;
constexpr int16_t kColumns = 8;

// Eight named columns of twenty rows: a few linear relations, some scatter, one outlier, an
// empty cell and a column that is only partly filled, so that filters and modes matter.
std::vector<uint8_t> testWorksheet() {
  Wk1Builder sheet;
  sheet.beginningOfFile().range(kColumns - 1, kRows);
  const char* names[kColumns] = {"'Sample", "^Reference", "^AnalyserA", "^Drift",
                                 "^AnalyserB", "^Scatter", "^Outlier", "\"Sparse"};
  for (int16_t c = 0; c < kColumns; ++c) sheet.labelCell(c, 0, names[c]);
  for (int16_t r = 1; r <= kRows; ++r) {
    const double x = r;
    sheet.integerCell(0, r, r);
    sheet.numberCell(1, r, 3.5 + 0.7 * x);
    sheet.numberCell(2, r, 3.7 + 0.72 * x + ((r * 7) % 5 - 2) * 0.05);
    sheet.numberCell(3, r, 50 + ((r * 5) % 7));
    if (r != 9) sheet.numberCell(4, r, 2 * x + ((r * 3) % 4 - 1.5) * 0.2);
    sheet.numberCell(5, r, 10 + ((r * 3) % 11));
    sheet.numberCell(6, r, r < kRows ? x : -1000.0);
    if (r % 3 == 0) sheet.numberCell(7, r, 20 + ((r * 4) % 9));
  }
  return sheet.endOfFile().bytes;
}



CalendarDate today() {
  const std::chrono::year_month_day ymd{
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

class BatchRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vca");
    sheetPath = (dir / "TEST.WK1").string();
    ASSERT_TRUE(writeBytesToFile(sheetPath, testWorksheet()));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun batch(const std::string& arguments) { return runBatch(arguments, dir); }

  // The program's own run on the same file: loaded as Load leaves it, the options set as
  // the panel would, the date of today.
  std::string programResults(const std::function<void(AppState&)>& setOptions,
                             void (*run)(WindowSystem&, AppState&, WindowHandle),
                             const std::set<int>& listLines = {}) {
    auto state = std::make_unique<AppState>();
    std::string reason;
    EXPECT_TRUE(readWk1File(sheetPath, state->worksheet, reason)) << reason;
    state->flags.dataLoaded = 1;
    state->resultsPath = (dir / "PROGRAM.TMP").string();
    setOptions(*state);
    ScriptedWindowSystem ws;
    ws.date = today();
    ws.dialogScripts.push_back([listLines](ScriptedDialog& d) {
      d.selectLines(kSelectListId, listLines);
      d.click(kSelectOkId);
    });
    run(ws, *state, 1);
    EXPECT_TRUE(ws.messageBoxes.empty());
    return fileText(state->resultsPath);
  }

  void selectColumns(AppState& state, const std::vector<int16_t>& zeroBased) {
    for (size_t k = 0; k < zeroBased.size(); ++k) state.worksheet.selection[k] = zeroBased[k];
  }

  fs::path dir;
  std::string sheetPath;
};

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

}  // namespace

TEST_F(BatchRuns, CalcAllWritesTheResultsFileTheProgramWrites) {
  struct Case {
    const char* arguments;
    std::function<void(AppState&)> options;  // the same choices made in the panel
  };
  const Case cases[] = {
      {"--columns 2,5,7", [&](AppState& s) { selectColumns(s, {1, 4, 6}); }},
      {"--columns 7,2,5,2", [&](AppState& s) { selectColumns(s, {1, 4, 6}); }},
      {"--mode paired --max-p 0.05",
       [](AppState& s) {
         s.settings.testMode = TestMode::Paired;
         s.settings.maxP = 0.05;
       }},
      {"--mode nonpaired --spearman-p --max-p 0.01 --columns 1,2,3,4,5,6,7,8",
       [&](AppState& s) {
         s.settings.testMode = TestMode::NonPaired;
         s.settings.maxPUsesSpearman = 1;
         s.settings.maxP = 0.01;
         selectColumns(s, {0, 1, 2, 3, 4, 5, 6, 7});
       }},
      {"--columns 2,3,5 --switch-axes --x-data-log --max-y 30 --variance-ratio 2.5",
       [&](AppState& s) {
         selectColumns(s, {1, 2, 4});
         s.settings.switchAxes = 1;
         s.settings.xDataLog = 1;
         s.settings.maxY = 30;
         s.settings.varianceRatio = 2.5;
       }},
  };
  for (const Case& c : cases) {
    const BatchRun r = batch(std::string("calc-all TEST.WK1 ") + c.arguments);
    ASSERT_EQ(r.exitCode, 0) << c.arguments << "\n" << r.err;
    const std::string batchFile = fileText(dir / "RESCORR.TMP");
    const std::string programFile = programResults(
        [&](AppState& s) {
          s.settings.noGraph = 1;
          c.options(s);
        },
        runAllPairs);
    EXPECT_EQ(batchFile, programFile) << c.arguments;
    EXPECT_NE(batchFile.find("\r\n("), std::string::npos) << "some rows: " << c.arguments;

    // stdout: the same table with plain line ends, and nothing else; stderr says where the
    // file went.
    std::string table = batchFile;
    std::erase(table, '\r');
    EXPECT_EQ(r.out, table) << c.arguments;
    EXPECT_NE(r.err.find("Results: RESCORR.TMP\n"), std::string::npos) << r.err;
    EXPECT_TRUE(filesIn(dir) == (std::set<std::string>{"TEST.WK1", "RESCORR.TMP", "PROGRAM.TMP",
                                                        "stdout.txt", "stderr.txt"}))
        << "no graph is drawn without --graphs";
  }
}

// The threaded run makes each record of the table (agreement figures included) on the worker
// that computed the pair, from the worker's own kept pairs: the table and the results file
// are those of the loop that runs one pair after the other (as it does to save graphs), byte
// for byte.
TEST_F(BatchRuns, ThreadedTableEqualsTheOneByOneLoops) {
  const char* const cases[] = {
      "--table csv",
      "--table json --agreement --decision-levels 5,10",
      "--table tsv --agreement --switch-axes --x-data-log",
      "--table csv --agreement --mode nonpaired --max-p 0.2 --columns 1,2,4,5,6,7,8",
      "--table json --agreement --y-data-log --max-x 40 --variance-ratio 2.5",
  };
  for (const char* options : cases) {
    BatchRun runs[2];
    std::string results[2];
    const char* const runOptions[] = {" --graphs G --format svg", " --jobs 3"};
    for (int k = 0; k < 2; ++k) {
      runs[k] = batch(std::string("calc-all TEST.WK1 --results R.TMP ") + options + runOptions[k]);
      ASSERT_EQ(runs[k].exitCode, 0) << options << "\n" << runs[k].err;
      results[k] = fileText(dir / "R.TMP");
    }
    EXPECT_NE(runs[0].out.find('\n'), runs[0].out.rfind('\n')) << "some records: " << options;
    EXPECT_EQ(runs[1].out, runs[0].out) << options;
    EXPECT_EQ(results[1], results[0]) << options;
  }
}

TEST_F(BatchRuns, ShoestrapWritesTheResultsFileTheProgramWrites) {
  // X 5 and Y 2: the list selects 2 and 5, the axes are switched so that 5 stays x.
  const BatchRun r = batch("shoestrap TEST.WK1 5 2 --iterations 30 --randomize 5 --mode paired");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string programFile = programResults(
      [](AppState& s) {
        s.settings.iterations = 30;
        s.settings.randomizePercent = 5;
        s.settings.testMode = TestMode::Paired;
        s.settings.noGraph = 1;
        s.settings.switchAxes = 1;
      },
      runResampling, {1, 4});
  EXPECT_EQ(fileText(dir / "RESCORR.TMP"), programFile);
  EXPECT_EQ(r.err.find("Iterations to go"), std::string::npos)
      << "no countdown when stderr is not a terminal";
}

// The rows of a resampling run from the deviates recomputed at the wider precision: every
// iteration multiplies each kept x, then its y, by 1 + p·v/100 with the next deviate; the
// statistics of those values give the row. A wide perturbation makes a float step of a
// deviate visible in the printed digits, so that rows of float-summed deviates differ.
std::vector<std::string> expectedShoestrapRows(const Worksheet& loaded, int iterations,
                                               double percent, bool wideSum) {
  Worksheet sheet = loaded;
  sheet.selection[0] = 1;
  sheet.selection[1] = 2;
  std::vector<std::size_t> keptRows;
  for (std::size_t r = 0; r <= static_cast<std::size_t>(sheet.lastDataRow); ++r) {
    const double x = sheet.values[1][r], y = sheet.values[2][r];
    if (x != kEmptyCell && y != kEmptyCell && x <= 1e6 && y <= 1e6) keptRows.push_back(r);
  }
  const std::vector<float> v =
      polarDeviates(2 * keptRows.size() * static_cast<std::size_t>(iterations), wideSum);
  AnalysisSettings settings;
  // The rows as the results file writes them, without a file.
  ResultsFile results;
  results.toFile = false;
  std::string reason, text;
  EXPECT_TRUE(openResultsFile(results, settings, CalendarDate{1998, 9, 21}, "", reason));
  results.echo = [&](std::string_view line) { text += line; };
  std::size_t k = 0;
  PairSample sample;
  sample.pointX.resize(keptRows.size());
  sample.pointY.resize(keptRows.size());
  sample.pointCount = static_cast<int16_t>(keptRows.size());
  for (int l = 0; l < iterations; ++l) {
    for (std::size_t i = 0; i < keptRows.size(); ++i) {
      sample.pointX[i] = sheet.values[1][keptRows[i]] * (1.0 + percent * v[k++] / 100.0);
      sample.pointY[i] = sheet.values[2][keptRows[i]] * (1.0 + percent * v[k++] / 100.0);
    }
    PairResult result;
    computePairStatistics(sheet, sample, settings, result, 1, 2);
    writeResultRow(results, sheet, result, settings, 0, 1);
  }
  closeResultsFile(results);
  std::vector<std::string> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  return rows;
}

TEST_F(BatchRuns, ShoestrapRowsFollowTheDeviatesOfTheWiderPrecision) {
  const int iterations = 60;
  const BatchRun r = batch("shoestrap TEST.WK1 2 3 --iterations 60 --randomize 400");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> rows;
  std::istringstream lines(fileText(dir / "RESCORR.TMP"));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("( 2, 3)", 0) == 0) rows.push_back(line);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(iterations)) << "one row per iteration";
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWk1File(sheetPath, sheet, reason)) << reason;
  const std::vector<std::string> wide =
      expectedShoestrapRows(sheet, iterations, 400, true);
  const std::vector<std::string> narrow =
      expectedShoestrapRows(sheet, iterations, 400, false);
  EXPECT_EQ(rows, wide);
  EXPECT_NE(wide, narrow) << "the fixture tells the two rules apart";
}

TEST_F(BatchRuns, ValuesThePanelWouldClampAreRefusedBeforeTheRun) {
  struct Case {
    const char* option;
    const char* message;
  };
  const Case cases[] = {
      {"--iterations 5", "--iterations: 5 is below 21; the control panel would use 21 instead"},
      {"--iterations 3000", "3000 is above 2500; the control panel would use 2500 instead"},
      {"--iterations 2.5", "2.5 is not a whole number"},
      {"--randomize 10.5", "10.5 is not a whole percentage; the run would use 10 instead"},
      {"--randomize 1e9", "is outside -32768 to 32767; the run would use 32767 instead"},
      {"--randomize -1e9", "is outside -32768 to 32767; the run would use -32768 instead"},
      {"--randomize 1e400", "--randomize: 1e400 is not a finite number"},
      {"--randomize nan", "--randomize: nan is not a finite number"},
      {"--max-p nan", "--max-p: nan is not a finite number"},
  };
  std::ofstream(dir / "RESCORR.TMP", std::ios::binary) << "earlier";
  for (const Case& c : cases) {
    const BatchRun r = batch(std::string("shoestrap TEST.WK1 2 3 ") + c.option);
    EXPECT_EQ(r.exitCode, 2) << c.option;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.option << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.option;
    EXPECT_EQ(fileText(dir / "RESCORR.TMP"), "earlier") << c.option;
  }
}

TEST_F(BatchRuns, GraphsAreSavedUnderTheirPairNamesInEachFormat) {
  const BatchRun r = batch("calc-all TEST.WK1 --columns 2,5,7 --graphs out --format pic,png,svg");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The names carry the column indices, as the graph window names them.
  std::set<std::string> expected;
  for (const char* pair : {"1_4", "1_6", "4_6"})
    for (const char* ext : {".PIC", ".PNG", ".SVG"}) expected.insert(std::string(pair) + ext);
  EXPECT_EQ(filesIn(dir / "out"), expected);
  EXPECT_EQ(fileText(dir / "out" / "1_4.PNG").substr(1, 3), "PNG");
  EXPECT_NE(fileText(dir / "out" / "4_6.SVG").find("<svg"), std::string::npos);
  EXPECT_NE(r.err.find("Graphs: 9 files in out: "), std::string::npos) << r.err;

  // The rows do not depend on the graphs.
  const BatchRun plain = batch("calc-all TEST.WK1 --columns 2,5,7");
  ASSERT_EQ(plain.exitCode, 0);
  EXPECT_EQ(plain.out, r.out);
}

// A graph is drawn once per requested format, and drawing sets the ranges to the ticks it
// chose; every file must still come from the layout the graph was opened with. In the
// example, the range of columns 4 and 5 (3_4) is one that a second tick pass would widen.
TEST_F(BatchRuns, OneFormatAloneEqualsTheSameFormatDrawnBesideTheOthers) {
  const std::string example = std::string(VELMORA_SOURCE_DIR) + "/examples/GLUCOSE.WK1";
  const std::string runs[] = {"calc-all \"" + example + "\"",
                              "shoestrap \"" + example + "\" 4 5 --iterations 21"};
  // A PDF names the second it was made in; nothing else in it depends on the time.
  const auto withoutTime = [](std::string bytes) {
    const size_t at = bytes.find("/CreationDate (D:");
    if (at != std::string::npos) bytes.replace(at + 17, 14, 14, '0');
    return bytes;
  };
  for (const std::string& run : runs) {
    SCOPED_TRACE(run);
    const std::string size = " --width 640 --height 480";
    ASSERT_EQ(batch(run + " --graphs all --format pic,png,svg,pdf" + size).exitCode, 0);
    size_t compared = 0;
    for (const char* format : {"pic", "png", "svg", "pdf"}) {
      ASSERT_EQ(batch(run + " --graphs " + format + " --format " + format + size).exitCode, 0);
      for (const std::string& name : filesIn(dir / format)) {
        EXPECT_EQ(withoutTime(fileText(dir / format / name)),
                  withoutTime(fileText(dir / "all" / name)))
            << name;
        ++compared;
      }
    }
    EXPECT_EQ(compared, filesIn(dir / "all").size());
  }
}

TEST_F(BatchRuns, ShoestrapSavesThePairAndTheFiveDistributions) {
  const BatchRun r = batch("shoestrap TEST.WK1 4 6 --iterations 21 --graphs g --format pic");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(filesIn(dir / "g"),
            (std::set<std::string>{"3_5.PIC", "3_5____S.PIC", "3_5____I.PIC", "3_5____R.PIC",
                                   "3_5____N.PIC", "3_5_____.PIC"}));
  const std::string text = fileText(dir / "RESCORR.TMP");
  EXPECT_NE(text.find("slope    intercept\r\n"), std::string::npos) << "Regression layout";
}

// A column whose label is only its prefix shows an empty name and has no line in the
// selection list: shoestrap refuses it like a column outside the list, and what an earlier
// run left in the results file is neither changed nor printed.
TEST_F(BatchRuns, ShoestrapRefusesAColumnWithoutAListLine) {
  Wk1Builder sheet;
  sheet.beginningOfFile().range(2, 6);
  sheet.labelCell(0, 0, "'Sample").labelCell(1, 0, "'").labelCell(2, 0, "^Result");
  for (int16_t r = 1; r <= 6; ++r) {
    sheet.integerCell(0, r, r);
    sheet.numberCell(1, r, 2.5 * r);
    sheet.numberCell(2, r, 3.0 * r + (r % 2));
  }
  ASSERT_TRUE(writeBytesToFile((dir / "GAP.WK1").string(), sheet.endOfFile().bytes));
  const std::string stale = "Printed: an earlier run\r\n( 1, 3)    6  0.9999 ...\r\n";
  {
    std::ofstream(dir / "RESCORR.TMP", std::ios::binary) << stale;
  }
  for (const char* arguments : {"shoestrap GAP.WK1 2 3", "shoestrap GAP.WK1 1 2"}) {
    const BatchRun r = batch(arguments);
    EXPECT_EQ(r.exitCode, 2) << arguments;
    EXPECT_NE(r.err.find("column 2 of GAP.WK1 has no name"), std::string::npos)
        << arguments << "\n" << r.err;
    EXPECT_EQ(r.out.find("earlier run"), std::string::npos) << arguments;
    EXPECT_EQ(fileText(dir / "RESCORR.TMP"), stale) << arguments;
  }
  const BatchRun named = batch("shoestrap GAP.WK1 1 3 --iterations 21");
  EXPECT_EQ(named.exitCode, 0) << named.err;
  EXPECT_NE(named.out.find("( 1, 3)"), std::string::npos) << "named columns still run";
  EXPECT_EQ(named.out.find("earlier run"), std::string::npos);
}

TEST_F(BatchRuns, MistakesAreRefusedWithAMessage) {
  struct Case {
    const char* arguments;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"calc-all TEST.WK1 --columns 2,9", 2, "--columns: 9 is not a column of 1 to 8"},
      {"calc-all TEST.WK1 --columns 0", 2, "--columns: 0 is not a column"},
      {"calc-all TEST.WK1 --columns 2,x", 2, "--columns: x is not a column"},
      {"calc-all TEST.WK1 --format gif", 2, "gif is none of pic, png, svg, pdf"},
      {"calc-all TEST.WK1 --mode mixed", 2, "--mode"},
      {"calc-all MISSING.WK1", 1, "cannot read MISSING.WK1"},
      {"calc-all TEST.WK1 --results nowhere/R.TMP", 3,
       "Can not open outputfile; nowhere/R.TMP: No such file or directory"},
      {"shoestrap TEST.WK1 3 3", 2, "two different columns"},
      {"shoestrap TEST.WK1 3 9", 2, "there is no column 9"},
      {"calc-all TEST.WK1 --graphs "
       "a_folder_name_that_is_far_too_long_for_the_graph_file_names_of_the_program",
       2, "longer than the 64 characters"},
  };
  for (const Case& c : cases) {
    const BatchRun r = batch(c.arguments);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.arguments << "\n" << r.err;
    EXPECT_TRUE(r.out.empty() || c.exitCode == 2) << c.arguments;
  }
}
