// The pair runs end to end over the scripted window system: Calculate, Calc All and
// Shoestrap with their graphs, results rows, titles and the options they leave.
#include "app/pair_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>


#include "resources/listselect_dialog.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEscape = 27;

// What a graph window was opened for.
struct ShownGraph {
  int kind = 0, xColumn = 0, yColumn = 0;
  std::vector<double> values;  // distributionValues of the resampling kinds
};

// The scripted window system that also notes the layout of every graph it shows.
class GraphRecordingWindowSystem : public ScriptedWindowSystem {
 public:
  const AppState* state = nullptr;
  std::vector<ShownGraph> graphs;

  void showGraphWindow(WindowHandle owner, WindowProc proc) override {
    const PlotLayout& l = state->layout;
    graphs.push_back({static_cast<int>(l.plotKind), l.xColumn, l.yColumn,
                      l.plotKind == PlotKind::PairGraph ? std::vector<double>{}
                                                        : l.distributionValues});
    ScriptedWindowSystem::showGraphWindow(owner, std::move(proc));
  }

  std::vector<std::pair<int, int>> pairGraphs() const {
    std::vector<std::pair<int, int>> out;
    for (const ShownGraph& g : graphs)
      if (g.kind == 10) out.emplace_back(g.xColumn, g.yColumn);
    return out;
  }
};

using Pairs = std::vector<std::pair<int, int>>;

constexpr int kRows = 20;

// Twenty observations in columns 0..7 (named A..H), built so that the p filters separate:
// column 4 follows column 1 closely (both p tiny); column 6 rises with column 1 except for
// one far negative value at the last row, which turns the Pearson r negative and leaves its
// p above 0.05 (0.12 against column 1, 0.14 against column 4) while the ranks keep rs 0.71
// (p 0.0004). The figures were worked with the statistics engine and agree with the usual
// rank formula: rs = 1 - 6 (19^2 + 19) / (20 (20^2 - 1)).
void buildWorksheet(Worksheet& sheet) {
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, kRows + 1, 8, reason)) << reason;
  for (int c = 0; c < 8; ++c)
    sheet.columnNames[static_cast<size_t>(c)] = std::string("'") + static_cast<char>('A' + c);
  for (int r = 1; r <= kRows; ++r) {
    const double x = r;
    const size_t i = static_cast<size_t>(r);
    sheet.values[0][i] = 100 - 3 * x + (r % 3);
    sheet.values[1][i] = x;
    sheet.values[2][i] = x * x;
    sheet.values[3][i] = 50 + ((r * 5) % 7);
    sheet.values[4][i] = 2 * x + ((r * 7) % 5 - 2) * 0.3;
    sheet.values[5][i] = 10 + ((r * 3) % 11);
    sheet.values[6][i] = r < kRows ? x : -1000.0;
    sheet.values[7][i] = 20 + ((r * 4) % 9);
  }
  sheet.lastDataRow = kRows;
  sheet.lastLabelledColumn = 7;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class PairRunTest : public ::testing::Test {
 protected:
  void SetUp() override { freshRun(); }

  // A new window system, state and an empty folder.
  void freshRun() {
    dir = freshTestDirectory("vpr");
    ws = GraphRecordingWindowSystem{};
    state = std::make_unique<AppState>();
    ws.state = state.get();
    state->resultsPath = (dir / "RESCORR.TMP").string();
    buildWorksheet(state->worksheet);
    state->flags.dataLoaded = 1;
  }

  // Selects the given 1-based columns as the selection list leaves them.
  void select(const std::vector<int>& oneBased) {
    for (size_t k = 0; k < oneBased.size(); ++k)
      state->worksheet.selection[k] = static_cast<int16_t>(oneBased[k] - 1);
  }

  // The results rows, by their 1-based column numbers.
  Pairs rowPairs() const {
    Pairs pairs;
    for (const std::string& line : splitLines(fileText(state->resultsPath))) {
      int a = 0, b = 0;
      if (std::sscanf(line.c_str(), "(%d,%d)", &a, &b) == 2) pairs.emplace_back(a, b);
    }
    return pairs;
  }

  void setPicOutputName(const std::string& name) {
    std::snprintf(state->settings.picOutputName, sizeof state->settings.picOutputName, "%s",
                  name.c_str());
  }

  fs::path dir;
  GraphRecordingWindowSystem ws;
  std::unique_ptr<AppState> state;
  WindowHandle owner = 7;
};

// ---- Calculate ----

TEST_F(PairRunTest, CalculateRunsOnlyTheFirstSelectedPairInItsOrder) {
  struct Case {
    int16_t switchAxes;
    Pairs graphs;  // 0-based (x, y)
  };
  // Variables 2, 5 and 7 selected: the first pair is 2 and 5, exchanged by Switch ax.
  for (const Case& c : {Case{0, {{1, 4}}}, Case{1, {{4, 1}}}}) {
    freshRun();
    select({2, 5, 7});
    state->settings.switchAxes = c.switchAxes;
    runFirstPair(ws, *state, owner);
    EXPECT_EQ(ws.pairGraphs(), c.graphs) << "switchAxes " << c.switchAxes;
    EXPECT_FALSE(fs::exists(state->resultsPath)) << "Calculate writes no results";
    EXPECT_TRUE(ws.dialogsShown.empty());
    EXPECT_FALSE(ws.busy) << "the cursor is put back";
    EXPECT_TRUE(ws.scriptErrors.empty());
  }
}

TEST_F(PairRunTest, CalculateWithOneVariableSelectedAsksForTheVariablesFirst) {
  select({2});
  ws.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {3, 5});  // one line per named column, in column order
    d.click(kSelectOkId);
  });
  runFirstPair(ws, *state, owner);
  EXPECT_EQ(ws.dialogsShown, std::vector<std::string>{"LISTSELECT"});
  EXPECT_EQ(ws.pairGraphs(), (Pairs{{3, 5}}));
}

// ---- Calc All ----

TEST_F(PairRunTest, CalcAllRunsTheUpperTriangleAndFiltersByTheChosenP) {
  struct Case {
    double maxP;
    int16_t spearman;
    Pairs rows;  // 1-based, as the file numbers them
    const char* why;
  };
  const Case cases[] = {
      {1.0, 0, {{2, 5}, {2, 7}, {5, 7}}, "no limit: every pair with more than three points"},
      {0.05, 0, {{2, 5}}, "the outlier of column 7 spoils both of its Pearson p"},
      {0.05, 1, {{2, 5}, {2, 7}, {5, 7}}, "the ranks of column 7 shrug the outlier off"},
      {0.13, 0, {{2, 5}, {2, 7}}, "p 0.12 passes, 0.14 does not"},
      {0.0, 0, {}, "a limit of 0 passes no pair with p > 0"},
  };
  for (const Case& c : cases) {
    freshRun();
    select({2, 5, 7});
    state->settings.maxP = c.maxP;
    state->settings.maxPUsesSpearman = c.spearman;
    runAllPairs(ws, *state, owner);
    EXPECT_EQ(ws.pairGraphs(), (Pairs{{1, 4}, {1, 6}, {4, 6}})) << c.why;
    EXPECT_EQ(rowPairs(), c.rows) << c.why;
    EXPECT_FALSE(state->results.open) << "the file is closed";
    EXPECT_FALSE(ws.busy);
  }
}

TEST_F(PairRunTest, CalcAllRowsFollowTheSelectionOrderWhenTheAxesAreSwitched) {
  select({2, 5, 7});
  state->settings.switchAxes = 1;
  runAllPairs(ws, *state, owner);
  EXPECT_EQ(ws.pairGraphs(), (Pairs{{4, 1}, {6, 1}, {6, 4}}));
  EXPECT_EQ(rowPairs(), (Pairs{{2, 5}, {2, 7}, {5, 7}}));
}

TEST_F(PairRunTest, EscapeInTheThirdGraphLeavesTheRowsOfTheFirstThreePairs) {
  select({2, 3, 5, 7});
  ws.graphScripts = {{{GraphAction::Kind::LeftClick}},
                     {{GraphAction::Kind::Key, 0, 0, 'A'}},
                     {{GraphAction::Kind::Key, 0, 0, kEscape}}};
  runAllPairs(ws, *state, owner);
  EXPECT_EQ(ws.pairGraphs(), (Pairs{{1, 2}, {1, 4}, {1, 6}}));
  EXPECT_EQ(rowPairs(), (Pairs{{2, 3}, {2, 5}, {2, 7}}));
  EXPECT_FALSE(state->results.open);
  EXPECT_TRUE(ws.scriptErrors.empty());
}

TEST_F(PairRunTest, AGraphThatCannotBeSavedStopsTheRunAndKeepsTheEarlierResults) {
  // The graph folder does not exist: the first graph fails, the run stops, and the results
  // file of the rows so far does not replace the earlier one.
  std::ofstream(state->resultsPath, std::ios::binary) << "earlier";
  select({2, 5, 7});
  state->settings.autoSave = 1;
  state->settings.noGraph = 1;
  setPicOutputName((dir / "MISSING").string() + "/");
  runAllPairs(ws, *state, owner);
  EXPECT_EQ(fileText(state->resultsPath), "earlier");
  EXPECT_EQ(ws.pairGraphs(), (Pairs{{1, 4}})) << "no graph after the failed one";
  // The question about unstoppable graphs, the graph's box, then the results file's.
  ASSERT_EQ(ws.messageBoxes.size(), 3u);
  EXPECT_EQ(ws.messageBoxes[1].title, "Output error");
  EXPECT_EQ(ws.messageBoxes[1].text, "Can not write " + (dir / "MISSING" / "1_4.PIC").string() +
                                         ":\nthe folder does not exist");
  EXPECT_EQ(ws.messageBoxes[2].title, "Output error");
  EXPECT_EQ(ws.messageBoxes[2].text,
            "Can not write " + state->resultsPath +
                ":\nthe run stopped before its end\nThe earlier file is left as it was.");
  EXPECT_FALSE(state->results.open);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST_F(PairRunTest, CalcAllClearsAStopLeftFromAnEarlierRun) {
  select({2, 5, 7});
  state->flags.stopRequested = 1;
  state->settings.noGraph = 1;
  runAllPairs(ws, *state, owner);
  EXPECT_EQ(rowPairs(), (Pairs{{2, 5}, {2, 7}, {5, 7}}));
  EXPECT_TRUE(ws.graphs.empty()) << "noGraph without autoSave shows no graph";
}

TEST_F(PairRunTest, CalcAllWithNothingSelectedRunsEveryColumnUpToTheLastLabelled) {
  state->worksheet.lastLabelledColumn = 6;  // column 7 (H) takes no part
  state->settings.noGraph = 1;
  runAllPairs(ws, *state, owner);
  Pairs expected;
  for (int a = 1; a <= 7; ++a)
    for (int b = a + 1; b <= 7; ++b) expected.emplace_back(a, b);
  EXPECT_EQ(rowPairs(), expected);
  const std::vector<int16_t> selected(state->worksheet.selection.begin(),
                                      state->worksheet.selection.begin() + 8);
  EXPECT_EQ(selected, (std::vector<int16_t>{0, 1, 2, 3, 4, 5, 6, 0}));

  // The selection stays so: a following Calculate runs columns 0 and 1.
  state->settings.noGraph = 0;
  runFirstPair(ws, *state, owner);
  EXPECT_EQ(ws.pairGraphs(), (Pairs{{0, 1}}));
  EXPECT_TRUE(ws.dialogsShown.empty());
}

TEST_F(PairRunTest, CalcAllAsksBeforeGraphsThatCannotBeStopped) {
  struct Case {
    int16_t lastLabelledColumn;
    const char* text;
    MessageResult answer;
  };
  const Case cases[] = {
      {9, "Depending on maxP & selection\n Max: 45 Graphs. Are you sure?", MessageResult::No},
      {255, "Depending on maxP & selection\n Max: 32640 Graphs. Are you sure?",
       MessageResult::No},
      {7, "Depending on maxP & selection\n Max: 28 Graphs. Are you sure?", MessageResult::Yes},
  };
  for (const Case& c : cases) {
    freshRun();
    select({2, 5, 7});
    state->worksheet.lastLabelledColumn = c.lastLabelledColumn;
    state->settings.autoSave = 1;
    state->settings.noGraph = 1;
    setPicOutputName((dir / "").string());
    ws.messageBoxAnswers.push_back(c.answer);
    runAllPairs(ws, *state, owner);
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].text, c.text);
    EXPECT_EQ(ws.messageBoxes[0].title, "Graph drawing can NOT be stopped");
    EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::Question);
    EXPECT_EQ(ws.messageBoxes[0].buttons, MessageButtons::YesNo);
    if (c.answer == MessageResult::No) {
      EXPECT_TRUE(ws.graphs.empty());
      EXPECT_FALSE(fs::exists(state->resultsPath));
    } else {
      // Every graph is saved and its window closes itself.
      EXPECT_EQ(ws.pairGraphs(), (Pairs{{1, 4}, {1, 6}, {4, 6}}));
      EXPECT_TRUE(fs::exists(dir / "1_4.PIC"));
      EXPECT_TRUE(fs::exists(dir / "4_6.PIC"));
      EXPECT_EQ(rowPairs().size(), 3u);
    }
  }
}

// ---- Early ends shared by the commands ----

using Command = void (*)(WindowSystem&, AppState&, WindowHandle);

TEST_F(PairRunTest, WithoutAWorksheetCalculateAndCalcAllBeepAndShoestrapOnlyClearsNoGraph) {
  struct Case {
    const char* name;
    Command run;
    std::vector<BeepKind> beeps;
  };
  const Case cases[] = {{"Calculate", runFirstPair, {BeepKind::One}},
                        {"Calc All", runAllPairs, {BeepKind::One}},
                        {"Shoestrap", runResampling, {}}};
  for (const Case& c : cases) {
    freshRun();
    state->flags.dataLoaded = 0;
    state->settings.noGraph = 1;
    state->settings.testMode = TestMode::Paired;
    c.run(ws, *state, owner);
    EXPECT_EQ(ws.beeps, c.beeps) << c.name;
    EXPECT_TRUE(ws.graphs.empty() && ws.dialogsShown.empty() && ws.messageBoxes.empty())
        << c.name;
    EXPECT_FALSE(fs::exists(state->resultsPath)) << c.name;
    EXPECT_EQ(state->settings.noGraph, c.run == runResampling ? 0 : 1) << c.name;
    EXPECT_EQ(state->settings.testMode, TestMode::Paired) << c.name;
  }
}

TEST_F(PairRunTest, AutoSaveWithoutAnOutputNameIsRefused) {
  for (Command run : {runFirstPair, runAllPairs}) {
    freshRun();
    select({2, 5});
    state->settings.autoSave = 1;
    run(ws, *state, owner);
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].text, "No PIC output drive/directory");
    EXPECT_EQ(ws.messageBoxes[0].title, "Velmora QVD 09/98");
    EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::Stop);
    EXPECT_TRUE(ws.graphs.empty());
    EXPECT_FALSE(fs::exists(state->resultsPath));
  }
}

TEST_F(PairRunTest, AResultsFileThatCannotBeCreatedStopsTheRunBeforeItStarts) {
  for (Command run : {runAllPairs, runResampling}) {
    freshRun();
    select({2, 5});
    state->resultsPath = (dir / "missing" / "RESCORR.TMP").string();
    ws.dialogScripts.push_back([](ScriptedDialog& d) {
      d.selectLines(kSelectListId, {1, 4});
      d.click(kSelectOkId);
    });
    run(ws, *state, owner);
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].text,
              "Can not open outputfile\n" + state->resultsPath + ": No such file or directory");
    EXPECT_TRUE(ws.graphs.empty());
    EXPECT_FALSE(ws.busy);
    EXPECT_EQ(state->perturbation.bootstrapActive, 0);
  }
}

// ---- Shoestrap ----

// The slopes of the Regression rows: the last two fields of a row are slope and intercept.
std::vector<double> rowSlopes(const std::string& text) {
  std::vector<double> slopes;
  for (const std::string& line : splitLines(text)) {
    if (line.empty() || line[0] != '(') continue;
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    slopes.push_back(std::stod(words[words.size() - 2]));
  }
  return slopes;
}

TEST_F(PairRunTest, ShoestrapRunsTheIterationsAndShowsTheFiveDistributions) {
  state->settings.iterations = 21;
  state->settings.testMode = TestMode::Paired;  // Paired before; the run reports in Regression
  state->settings.autoSave = 1;
  setPicOutputName(dir.string() + "/");
  state->worksheet.selection[0] = 1;  // cleared before the list is shown
  state->worksheet.selection[1] = 2;
  ws.dialogScripts.push_back([](ScriptedDialog& d) {
    EXPECT_FALSE(d.isListLineSelected(kSelectListId, 0));
    d.selectLines(kSelectListId, {3, 5});
    d.click(kSelectOkId);
  });
  runResampling(ws, *state, owner);
  ASSERT_TRUE(ws.scriptErrors.empty());

  // The unperturbed pair, 21 perturbed ones (saved, each closing itself), then 11..15.
  std::vector<int> kinds;
  for (const ShownGraph& g : ws.graphs) kinds.push_back(g.kind);
  std::vector<int> expectedKinds(22, 10);
  for (int k = 11; k <= 15; ++k) expectedKinds.push_back(k);
  EXPECT_EQ(kinds, expectedKinds);
  EXPECT_EQ(ws.pairGraphs(), Pairs(22, {3, 5}));

  const std::string text = fileText(state->resultsPath);
  const std::vector<std::string> lines = splitLines(text);
  ASSERT_EQ(lines.size(), 2u + 2u + 2u + 21u);
  EXPECT_EQ(lines[4],
            "                  Pearson          Spearman                                       "
            "slope    intercept");
  EXPECT_EQ(rowPairs(), Pairs(21, {4, 6}));

  std::vector<std::string> countdown;
  for (const std::string& t : ws.titles)
    if (t.rfind("Iterations to go: ", 0) == 0) countdown.push_back(t);
  ASSERT_EQ(countdown.size(), 21u);
  EXPECT_EQ(countdown.front(), "Iterations to go: 21");
  EXPECT_EQ(countdown.back(), "Iterations to go: 1");

  // The slope plot gets the 21 iteration slopes, sorted: the rows' slopes sorted, to the
  // four decimals the rows show.
  const std::vector<double>& slopes = ws.graphs[22].values;
  ASSERT_EQ(slopes.size(), 21u);
  EXPECT_TRUE(std::is_sorted(slopes.begin(), slopes.end()));
  std::vector<double> fromRows = rowSlopes(text);
  std::sort(fromRows.begin(), fromRows.end());
  ASSERT_EQ(fromRows.size(), 21u);
  for (size_t i = 0; i < 21; ++i) EXPECT_NEAR(slopes[i], fromRows[i], 0.00005) << i;
  EXPECT_GT(slopes.back(), slopes.front()) << "the perturbation moves the slope";
  for (int g = 23; g <= 25; ++g)
    EXPECT_TRUE(std::is_sorted(ws.graphs[g].values.begin(), ws.graphs[g].values.end())) << g;

  // The histogram counts two deviates per kept pair of every iteration.
  const std::vector<double>& bins = ws.graphs[26].values;
  ASSERT_EQ(bins.size(), 105u);
  double counted = 0;
  for (double b : bins) counted += b;
  EXPECT_LE(counted, 21 * kRows * 2);
  EXPECT_GT(counted, 21 * kRows * 2 * 0.99);
  EXPECT_EQ(state->perturbation.withinOneCv + state->perturbation.outsideOneCv, 21 * kRows * 2);

  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"RESCORR.TMP", "3_5.PIC", "3_5____S.PIC",
                                          "3_5____I.PIC", "3_5____R.PIC", "3_5____N.PIC",
                                          "3_5_____.PIC"}));

  ASSERT_EQ(ws.picturesDrawn.size(), 1u);
  EXPECT_EQ(ws.picturesDrawn[0].picture, "ZELPOBMP");

  EXPECT_EQ(state->settings.testMode, TestMode::Regression);
  EXPECT_EQ(state->settings.noGraph, 0);
  EXPECT_EQ(state->layout.plotKind, PlotKind::PairGraph);
  EXPECT_EQ(state->perturbation.bootstrapActive, 0);
  EXPECT_FALSE(state->results.open);
  EXPECT_FALSE(ws.busy);
}

TEST_F(PairRunTest, ShoestrapDrawsOnlyTheGraphsWhoseFilesRemainWhenNoOneWatches) {
  // The same run twice from the same start (the deviate generator too): once with every
  // graph window seen, once with only the files kept. The second draws the pair graph once,
  // for the last iteration, and leaves the same files, byte for byte.
  struct Run {
    std::vector<int> kinds;
    std::map<std::string, std::string> files;  // name -> bytes
  };
  auto shoestrap = [&](bool seen) {
    freshRun();
    ws.graphsSeen = seen;
    state->settings.iterations = 21;
    state->settings.autoSave = 1;
    state->settings.xAxisLog = 1;  // the unperturbed graph differs from the iterations'
    setPicOutputName(dir.string() + "/");
    ws.dialogScripts.push_back([](ScriptedDialog& d) {
      d.selectLines(kSelectListId, {3, 5});
      d.click(kSelectOkId);
    });
    runResampling(ws, *state, owner);
    EXPECT_TRUE(ws.scriptErrors.empty());
    Run run;
    for (const ShownGraph& g : ws.graphs) run.kinds.push_back(g.kind);
    for (const auto& entry : fs::directory_iterator(dir))
      run.files[entry.path().filename()] = fileText(entry.path().string());
    return run;
  };
  const Run watched = shoestrap(true);
  const Run unwatched = shoestrap(false);
  EXPECT_EQ(watched.kinds.size(), 22u + 5u);
  EXPECT_EQ(unwatched.kinds, (std::vector<int>{10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(unwatched.files.size(), 7u);
  EXPECT_TRUE(unwatched.files == watched.files) << "the graph files and RESCORR.TMP";
}

TEST_F(PairRunTest, ShoestrapPerturbsOnLinearAxesAndPutsTheLogAxesBack) {
  state->settings.iterations = 21;
  state->settings.xAxisLog = 1;
  state->settings.noGraph = 1;
  ws.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {1, 4});
    d.click(kSelectOkId);
  });
  runResampling(ws, *state, owner);
  // The unperturbed pair has no graph (noGraph); the five distributions do.
  std::vector<int> kinds;
  for (const ShownGraph& g : ws.graphs) kinds.push_back(g.kind);
  EXPECT_EQ(kinds, (std::vector<int>{11, 12, 13, 14, 15}));
  EXPECT_EQ(state->settings.xAxisLog, 1);
  EXPECT_EQ(state->settings.yAxisLog, 0);
  EXPECT_EQ(state->settings.noGraph, 0);
}

TEST_F(PairRunTest, ShoestrapWithFewerThanTwoVariablesChosenEndsAtOnce) {
  state->settings.testMode = TestMode::NonPaired;
  state->settings.noGraph = 1;
  ws.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {2});
    d.click(kSelectOkId);
  });
  runResampling(ws, *state, owner);
  EXPECT_TRUE(ws.graphs.empty());
  EXPECT_FALSE(fs::exists(state->resultsPath));
  EXPECT_EQ(state->settings.testMode, TestMode::NonPaired) << "the mode changes only once the run starts";
  EXPECT_EQ(state->settings.noGraph, 0);
  EXPECT_TRUE(state->perturbation.deviateHistogram.empty());
}

}  // namespace
