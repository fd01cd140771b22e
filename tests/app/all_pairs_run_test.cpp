// Calc All without graphs on threads against the one-pair-at-a-time loop (extractPair,
// computePairStatistics, writeResultRow for every pair): the same results file, byte for
// byte, on 1, 2 and 15 threads, in every mode, over option sets and generated sheets with
// ties, signed zeros, empty cells, NaN and infinite cells; and the same records afterwards.
#include "app/all_pairs_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pair_run.h"
#include "app/results_output.h"
#include "stats/random_columns.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "worksheet/wk1_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr WindowHandle kOwner = 7;

// Columns of every generated kind, some sparse, one empty, one with three numbers (pairs of
// fewer than four points), in a worksheet of `rows` rows under a label row.
void buildSheet(Worksheet& sheet, int rows, unsigned seed) {
  const CellKind kinds[] = {CellKind::Measured,     CellKind::Measured, CellKind::FewLevels,
                            CellKind::Constant,     CellKind::WithNaN,  CellKind::Measured,
                            CellKind::WithInfinity, CellKind::Wide,     CellKind::Measured,
                            CellKind::FewLevels};
  const int columns = static_cast<int>(std::size(kinds)) + 2;
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, rows + 1, columns, reason)) << reason;
  ColumnGenerator generate(seed, static_cast<std::size_t>(rows));
  for (int c = 0; c < columns; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "'C%02d", c + 1);
    sheet.columnNames[static_cast<std::size_t>(c)] = name;
    std::vector<double> cells;
    if (c < static_cast<int>(std::size(kinds)))
      cells = generate.column(kinds[c], c % 3 == 1 ? 0.4 : 0.03);
    else if (c == columns - 2)
      cells.assign(static_cast<std::size_t>(rows), kEmptyCell);  // no number at all
    else
      cells = {kEmptyCell, 3.0, kEmptyCell, 5.0, 4.0};  // three numbers
    for (std::size_t r = 0; r < cells.size(); ++r)
      sheet.values[static_cast<std::size_t>(c)][r + 1] = cells[r];
  }
  sheet.lastDataRow = static_cast<int16_t>(rows);
  sheet.lastLabelledColumn = static_cast<int16_t>(columns - 1);
}

struct Options {
  const char* name;
  std::function<void(AnalysisSettings&)> set;
};

const Options kOptionSets[] = {
    {"defaults", [](AnalysisSettings&) {}},
    {"max p 0.05", [](AnalysisSettings& s) { s.maxP = 0.05; }},
    {"Spearman p at most 0.001",
     [](AnalysisSettings& s) {
       s.maxP = 0.001;
       s.maxPUsesSpearman = 1;
     }},
    {"max x and y", [](AnalysisSettings& s) { s.maxX = 8.0; s.maxY = 9.0; }},
    {"axis logs", [](AnalysisSettings& s) { s.xAxisLog = 1; s.yAxisLog = 1; }},
    {"data logs", [](AnalysisSettings& s) { s.xDataLog = 1; s.yDataLog = 1; }},
    {"y data log, switched axes", [](AnalysisSettings& s) { s.yDataLog = 1; s.switchAxes = 1; }},
    {"variance ratio 0.25", [](AnalysisSettings& s) { s.varianceRatio = 0.25; }},
};

// A window system that asks the run to stop once it has been told of `after` pairs done, as
// an output that fails does; it notes the pair each progress report comes with.
class StoppingWindowSystem : public ScriptedWindowSystem {
 public:
  AppState* state = nullptr;
  int after = -1;
  int progress = 0;
  std::vector<std::pair<int, int>> pairsSeen;  // the layout's columns at each report
  void showRunProgress(int done, int) override {
    progress = done;
    pairsSeen.emplace_back(state->layout.xColumn, state->layout.yColumn);
    if (done == after) state->flags.stopRequested = 1;
  }
};

// Every field of the records a pair run leaves, as bits.
std::vector<uint64_t> recordBits(const AppState& s) {
  const PairResult& r = s.result;
  std::vector<uint64_t> bits;
  for (double v : {r.sumX, r.sumY, r.nPairs, r.varX, r.pearsonR, r.pearsonP, r.pearsonLow,
                   r.pearsonHigh, r.slope, r.intercept, r.slopeLow, r.slopeHigh,
                   r.interceptLow, r.interceptHigh, r.tCritical, r.residualSd, r.spearmanR,
                   r.spearmanP, r.spearmanLow, r.spearmanHigh, r.pairedT, r.pairedP,
                   r.wilcoxonZ, r.wilcoxonP, r.mannWhitneyZ, r.mannWhitneyP, r.unpairedT,
                   r.unpairedP})
    bits.push_back(std::bit_cast<uint64_t>(v));
  bits.push_back(static_cast<uint64_t>(r.unpairedNx));
  bits.push_back(static_cast<uint64_t>(r.unpairedNy));
  bits.push_back(static_cast<uint64_t>(s.sample.pointCount));
  for (const std::vector<double>* points : {&s.sample.pointX, &s.sample.pointY})
    for (double v : *points) bits.push_back(std::bit_cast<uint64_t>(v));
  bits.push_back(static_cast<uint64_t>(s.layout.xColumn));
  bits.push_back(static_cast<uint64_t>(s.layout.yColumn));
  return bits;
}

class AllPairsRun : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDirectory("vapr"); }
  void TearDown() override { fs::remove_all(dir); }

  // The example worksheet when rows is 0, else a generated one.
  std::unique_ptr<AppState> freshState(int rows, unsigned seed, const Options& options,
                                       TestMode mode) {
    auto s = std::make_unique<AppState>();
    if (rows == 0) {
      std::string reason;
      EXPECT_TRUE(readWk1File(std::string(VELMORA_SOURCE_DIR) + "/examples/GLUCOSE.WK1",
                              s->worksheet, reason))
          << reason;
    } else {
      buildSheet(s->worksheet, rows, seed);
    }
    for (int c = 0; c <= s->worksheet.lastLabelledColumn; ++c)
      s->worksheet.selection[static_cast<std::size_t>(c)] = static_cast<int16_t>(c);
    s->flags.dataLoaded = 1;
    s->settings.noGraph = 1;
    s->settings.testMode = mode;
    options.set(s->settings);
    s->resultsPath = (dir / ("R" + std::to_string(++files) + ".TMP")).string();
    return s;
  }

  // The one-pair-at-a-time loop of the Calc All, stopping after `stopAfter` pairs (all: -1).
  std::string referenceRun(AppState& s, int stopAfter = -1) {
    ScriptedWindowSystem ws;
    EXPECT_TRUE(openResultsFile(s.results, ws, kOwner, s.settings, s.resultsPath));
    const int last = s.worksheet.lastLabelledColumn;
    int done = 0;
    for (int a = 0; a <= last; ++a) {
      for (int b = a + 1; b <= last; ++b) {
        if (stopAfter >= 0 && done >= stopAfter) continue;
        runOrderedPair(ws, s, kOwner, a, b);
        ++done;
        const double p = s.settings.maxPUsesSpearman ? s.result.spearmanP : s.result.pearsonP;
        if (s.result.nPairs > 3 && p <= s.settings.maxP)
          writeResultRow(s.results, s.worksheet, s.result, s.settings, static_cast<int16_t>(a),
                         static_cast<int16_t>(b));
      }
    }
    closeResultsFile(s.results);
    return fileText(s.resultsPath);
  }

  fs::path dir;
  int files = 0;
};

TEST_F(AllPairsRun, SameResultsAndRecordsAsOnePairAtATime) {
  for (const int rows : {300, 0}) {  // a generated sheet, the example
    for (const Options& options : kOptionSets) {
      for (const TestMode mode : {TestMode::Paired, TestMode::NonPaired, TestMode::Regression}) {
        auto reference = freshState(rows, 17, options, mode);
        const std::string expected = referenceRun(*reference);
        ASSERT_GT(expected.size(), 400u);
        for (const int threads : {1, 2, 15}) {
          auto s = freshState(rows, 17, options, mode);
          s->calcAllThreads = threads;
          ScriptedWindowSystem ws;
          runAllPairs(ws, *s, kOwner);
          const std::string where =
              std::string(rows == 0 ? "example, " : "generated, ") + options.name + ", mode " +
              std::to_string(static_cast<int>(mode)) + ", " + std::to_string(threads) +
              " threads";
          EXPECT_EQ(fileText(s->resultsPath), expected) << where;
          EXPECT_TRUE(recordBits(*s) == recordBits(*reference)) << where;
          EXPECT_TRUE(ws.messageBoxes.empty()) << where;
        }
      }
    }
  }
}

TEST_F(AllPairsRun, SameResultsOnLongColumnsCutIntoManyParts) {
  // 4095 rows: the rank-sum sweep is cut into as many parts as threads.
  auto reference = freshState(4095, 3, kOptionSets[0], TestMode::NonPaired);
  const std::string expected = referenceRun(*reference);
  for (const int threads : {1, 7, 15}) {
    auto s = freshState(4095, 3, kOptionSets[0], TestMode::NonPaired);
    s->calcAllThreads = threads;
    ScriptedWindowSystem ws;
    runAllPairs(ws, *s, kOwner);
    EXPECT_EQ(fileText(s->resultsPath), expected) << threads << " threads";
    EXPECT_TRUE(recordBits(*s) == recordBits(*reference)) << threads << " threads";
  }
}

TEST_F(AllPairsRun, AStopEndsTheRunAfterTheRowOfThePairUnderWay) {
  for (const int threads : {1, 4}) {
    for (const int after : {2, 17, 40}) {
      auto reference = freshState(300, 5, kOptionSets[0], TestMode::Regression);
      const std::string expected = referenceRun(*reference, after);
      auto s = freshState(300, 5, kOptionSets[0], TestMode::Regression);
      s->calcAllThreads = threads;
      StoppingWindowSystem ws;
      ws.state = s.get();
      ws.after = after;
      runAllPairs(ws, *s, kOwner);
      const std::string where = std::to_string(threads) + " threads, " + std::to_string(after);
      EXPECT_EQ(ws.progress, after) << "no pair runs after the stop; " << where;
      EXPECT_EQ(fileText(s->resultsPath), expected) << where;
      EXPECT_TRUE(recordBits(*s) == recordBits(*reference)) << where;
      EXPECT_FALSE(s->results.open);
      // Each report came with the columns of its pair: 0, 1, then 0, 2, ...
      ASSERT_GE(ws.pairsSeen.size(), 2u);
      EXPECT_EQ(ws.pairsSeen[0], (std::pair<int, int>{0, 1})) << where;
      EXPECT_EQ(ws.pairsSeen[1], (std::pair<int, int>{0, 2})) << where;
    }
  }
}

}  // namespace
