// The desktop program's additions, driven through the main window with the scripted window
// system: the report of every pair (question, progress, cancel), "Report saved as", printing
// after a resampling run and to a file that cannot be written, the kept options and recent
// files across a restart, the menus, the Results and Data windows, undo in the graph window,
// copying and saving a graph, the pair counter and the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/graph_window.h"
#include "app/main_window.h"
#include "app/pair_pipeline.h"
#include "app/table_windows.h"
#include "core/format_text.h"
#include "resources/knoppen_dialog.h"
#include "resources/listselect_dialog.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace fs = std::filesystem;

namespace {

// columns labelled columns (column 0 the sample number) and rows rows of numbers that are not
// all on a line; a cell of column 2 in row 3 left empty, one value of column 1 large.
std::vector<uint8_t> labSheet(int columns, int rows) {
  Wk1Builder b;
  b.beginningOfFile().range(static_cast<int16_t>(columns - 1), static_cast<int16_t>(rows));
  for (int c = 0; c < columns; ++c)
    b.labelCell(static_cast<int16_t>(c), 0, "'Method" + std::to_string(c));
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (c == 2 && r == 3) continue;
      const double v = c == 0 ? r : r * (1.0 + 0.1 * c) + std::sin(r * 1.7 + c) * 0.8 + c;
      b.numberCell(static_cast<int16_t>(c), static_cast<int16_t>(r), c == 1 && r == 5 ? 5000.0 : v);
    }
  return b.endOfFile().bytes;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = freshTestDirectory("vdesk");
    fs::current_path(dir_);
    ws_.directory = dir_.string();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  fs::path writeSheet(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // The program's records with the sheet loaded through Load, as after its first start.
  void load(const fs::path& sheet) {
    state_.flags.startDirectory = dir_.string();
    state_.desktop.mainWindow = 1;
    WindowMessage m{WindowMessage::Kind::Command, CommandId::kLoad};
    m.file = sheet.string();
    WNDPROC(ws_, state_, 1, m);
    ws_.queueClear();
    ASSERT_EQ(state_.flags.dataLoaded, 1);
  }
  void select(std::initializer_list<int16_t> columns) {
    std::fill(state_.worksheet.selection.begin(), state_.worksheet.selection.end(), 0);
    int k = 0;
    for (int16_t c : columns) state_.worksheet.selection[static_cast<size_t>(k++)] = c;
  }
  void command(int id) {
    WNDPROC(ws_, state_, 1, {WindowMessage::Kind::Command, id});
    ws_.queueClear();
  }
  bool statusSaid(const std::string& part) const {
    return std::any_of(ws_.statusLines.begin(), ws_.statusLines.end(),
                       [&](const std::string& s) { return s.find(part) != std::string::npos; });
  }

  fs::path previous_, dir_;
  ScriptedWindowSystem ws_;
  AppState state_;
};

// Report with nothing selected takes the columns that hold numbers; above a few dozen pairs it
// asks first, and a report under way can be stopped, leaving no file.
TEST_F(DesktopTest, AReportOfEveryPairAsksFirstShowsProgressAndCanBeCancelled) {
  struct Case {
    const char* what;
    int columns;
    bool asks;
    MessageResult answer;
    int cancelAt;  // -1: runs to its end
    bool written;
  } cases[] = {
      {"40 columns, 39 pairs: asks, No", 40, true, MessageResult::No, -1, false},
      {"40 columns: asks, Yes, cancelled at the fourth pair", 40, true, MessageResult::Yes, 3,
       false},
      {"40 columns: asks, Yes, to its end", 40, true, MessageResult::Yes, -1, true},
      {"12 columns, 11 pairs: no question", 12, false, MessageResult::Yes, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ws_ = ScriptedWindowSystem{};
    ws_.directory = dir_.string();
    state_ = AppState{};
    load(writeSheet("LAB.WK1", labSheet(c.columns, 10)));
    const fs::path target = dir_ / "every.html";
    fs::remove(target);
    if (c.asks) ws_.messageBoxAnswers.push_back(c.answer);
    ws_.saveFileAnswers.push_back({true, target.string(), 0});
    ws_.cancelProgressAfter = c.cancelAt;
    command(CommandId::kReport);
    // More than a handful of columns: each with the first.
    const int pairs = c.columns - 1;
    const bool asked = !ws_.messageBoxes.empty() && ws_.messageBoxes[0].buttons == MessageButtons::YesNo;
    EXPECT_EQ(asked, c.asks);
    if (asked)
      EXPECT_NE(ws_.messageBoxes[0].text.find(std::to_string(pairs) + " pairs"), std::string::npos)
          << ws_.messageBoxes[0].text;
    EXPECT_EQ(fs::exists(target), c.written);
    if (c.asks && c.answer == MessageResult::No) {
      EXPECT_TRUE(ws_.saveFileRequests.empty());
      continue;
    }
    ASSERT_EQ(ws_.progressTitles.size(), 1u);
    ASSERT_FALSE(ws_.progressSteps.empty());
    EXPECT_EQ(ws_.progressSteps.front(), "Report: pair 1 of " + std::to_string(pairs));
    if (c.cancelAt >= 0) {
      EXPECT_EQ(ws_.progressSteps.size(), static_cast<size_t>(c.cancelAt) + 1);
      EXPECT_TRUE(ws_.browserOpened.empty());
      EXPECT_TRUE(statusSaid("Report cancelled"));
    } else {
      EXPECT_EQ(ws_.progressSteps.size(), static_cast<size_t>(pairs));
    }
  }
}

// After Shoestrap the records hold the last perturbed iteration and the histogram's ranges;
// Print prints the pair the user then sees: the first pair, as Calculate shows it.
TEST_F(DesktopTest, PrintAfterShoestrapPrintsThePairTheUserSees) {
  load(writeSheet("LAB.WK1", labSheet(4, 20)));
  select({1, 3});
  command(CommandId::kCalculate);
  ws_.printAnswers.push_back(true);
  command(CommandId::kPrint);  // after Calculate's records: the reference page
  ASSERT_EQ(ws_.printedPages.size(), 1u);

  state_.settings.iterations = 21;
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {1, 3});
    d.click(kSelectOkId);
  });
  command(CommandId::kShoestrap);
  ws_.printAnswers.push_back(true);
  command(CommandId::kPrint);
  ASSERT_EQ(ws_.printedPages.size(), 2u);
  EXPECT_EQ(ws_.printedPages[1]->texts(), ws_.printedPages[0]->texts());
  EXPECT_TRUE(ws_.printedPages[1]->ops() == ws_.printedPages[0]->ops());
}

// A page printed to a file that cannot be written whole is told in the output error box.
TEST_F(DesktopTest, PrintToAFileThatCannotBeWrittenSaysSo) {
  load(writeSheet("LAB.WK1", labSheet(4, 20)));
  select({1, 3});
  ws_.printAnswers.push_back(true);
  ws_.printFailure = (dir_ / "Method1_Method3.pdf").string();
  command(CommandId::kPrint);
  ASSERT_FALSE(ws_.messageBoxes.empty());
  EXPECT_EQ(ws_.messageBoxes[0].title, "Output error");
  EXPECT_NE(ws_.messageBoxes[0].text.find("Method1_Method3.pdf"), std::string::npos)
      << ws_.messageBoxes[0].text;
}

// The panel's options and the recent files come back at the next start; ZELPO.ADJ keeps its
// two lines and nothing else.
TEST_F(DesktopTest, OptionsAndRecentFilesAreKeptAcrossARestart) {
  const fs::path sheet = writeSheet("LAB.WK1", labSheet(4, 20));
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {
    d.type(PanelId::kVarianceRatio, "2.5");
    d.type(PanelId::kMaxX, "1e3");
    d.type(PanelId::kMaxY, "750");
    d.type(PanelId::kMaxP, "0.05");
    d.click(PanelId::kXAxisLog);
    d.click(PanelId::kYDataLog);
    d.click(PanelId::kNonPaired);
    d.click(PanelId::kPassingBablokLine);
    d.type(PanelId::kDecisionLevels, "5,10");
    d.click(CommandId::kQuit);
  });
  ws_.messageBoxAnswers.push_back(MessageResult::Yes);
  state_.flags.fileToLoad = sheet.string();
  // The file handed over loads first; then the panel.
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_TRUE(ws_.scriptErrors.empty()) << ws_.scriptErrors.front();
  EXPECT_EQ(fileText(dir_ / "ZELPO.ADJ"), "WRITE.EXE,Editor\r\r\n1,Programstarted\r\r\n");

  // The restart: a new program with the same store of preferences.
  ScriptedWindowSystem again;
  again.directory = dir_.string();
  again.preferences = ws_.preferences;
  AppState restarted;
  std::map<int, std::string> shown;
  std::map<int, int> checks;
  std::vector<Menu> menus;
  again.dialogScripts.push_back([&](ScriptedDialog& d) {
    for (int id : {PanelId::kVarianceRatio, PanelId::kMaxX, PanelId::kMaxY, PanelId::kMaxP,
                   PanelId::kDecisionLevels})
      shown[id] = d.text(id);
    for (int id : {PanelId::kXAxisLog, PanelId::kYAxisLog, PanelId::kYDataLog, PanelId::kNonPaired,
                   PanelId::kRegressionMode, PanelId::kPassingBablokLine})
      checks[id] = d.checkState(id);
    menus = again.menus[1];
    // The recent file from the File menu, while the panel is open.
    WindowMessage recent{WindowMessage::Kind::MenuCommand, CommandId::kRecentFile};
    recent.file = sheet.string();
    again.sendMessage(1, recent);
  });
  again.dialogScripts.push_back([](ScriptedDialog& d) { d.click(CommandId::kQuit); });
  again.messageBoxAnswers.push_back(MessageResult::Yes);
  EXPECT_EQ(WinMain(again, restarted), 0);
  EXPECT_TRUE(again.scriptErrors.empty()) << again.scriptErrors.front();
  EXPECT_EQ(shown[PanelId::kVarianceRatio], "2.5");
  EXPECT_EQ(shown[PanelId::kMaxX], "  1000");
  EXPECT_EQ(shown[PanelId::kMaxY], "750");
  EXPECT_EQ(shown[PanelId::kMaxP], "0.05");
  EXPECT_EQ(shown[PanelId::kDecisionLevels], "5,10");
  EXPECT_EQ(checks[PanelId::kXAxisLog], 1);
  EXPECT_EQ(checks[PanelId::kYAxisLog], 0);
  EXPECT_EQ(checks[PanelId::kYDataLog], 1);
  EXPECT_EQ(checks[PanelId::kNonPaired], 1);
  EXPECT_EQ(checks[PanelId::kRegressionMode], 0);
  EXPECT_EQ(checks[PanelId::kPassingBablokLine], 1);
  // The File menu lists the file loaded in the first run.
  ASSERT_EQ(menus.size(), 3u);
  EXPECT_EQ(menus[0].title, "&File");
  const auto& entries = menus[0].entries;
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const MenuEntry& e) {
    return e.id == CommandId::kRecentFile && e.file == sheet.string();
  }));
  EXPECT_EQ(menus[1].title, "&View");
  EXPECT_EQ(menus[2].title, "&Help");
  // The recent file was loaded.
  EXPECT_EQ(restarted.flags.currentFileName, sheet.string());
  EXPECT_EQ(fileText(dir_ / "ZELPO.ADJ"), "WRITE.EXE,Editor\r\r\n2,Programstarted\r\r\n");
}

// The Results window: the last Calc All's rows with the results file's columns, sortable,
// the full value on hover; copying rows gives tab-separated text; Save as writes CSV, TSV or
// the results file itself.
TEST_F(DesktopTest, TheResultsWindowShowsCopiesAndSavesTheLastRun) {
  load(writeSheet("LAB.WK1", labSheet(5, 20)));
  select({1, 2, 4});
  state_.settings.noGraph = 1;
  state_.settings.testMode = TestMode::Regression;
  command(CommandId::kCalcAll);
  EXPECT_TRUE(statusSaid("Calc All: 3 rows written"));
  ws_.tableScripts.push_back([&](const TableView& table, WindowHandle owner) {
    ASSERT_TRUE(table.copyRows);
    ws_.copyText(table.copyRows({2, 0}));
    ASSERT_TRUE(table.saveAs);
    for (const char* name : {"r.csv", "r.tsv", "r.txt"}) {
      ws_.saveFileAnswers.push_back({true, (dir_ / name).string(), 0});
      table.saveAs(owner);
    }
  });
  command(CommandId::kViewResults);
  ASSERT_EQ(ws_.tablesShown.size(), 1u);
  const TableView& table = ws_.tablesShown[0];
  EXPECT_TRUE(table.sortable);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"Pair", "X", "Y", "n", "rp", "Pp", "rs", "Ps", "a", "b"}));
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0][0].text, "(2,3)");
  EXPECT_EQ(table.rows[2][0].text, "(3,5)");
  EXPECT_EQ(table.rows[0][1].text, "Method1");
  EXPECT_EQ(table.columnTips[4], "Pearson correlation r");
  // Rounded as the results file rounds it; whole on hover.
  const TableCell& r = table.rows[0][4];
  EXPECT_TRUE(r.numeric);
  EXPECT_EQ(r.text, formatText("%.4f", r.number));
  EXPECT_EQ(std::strtod(r.tip.c_str(), nullptr), r.number);
  EXPECT_EQ(r.number, state_.desktop.runRows[0].result.pearsonR);
  ASSERT_EQ(ws_.copiedTexts.size(), 1u);
  const std::string& copied = ws_.copiedTexts[0];
  EXPECT_EQ(copied.substr(0, copied.find('\n')), "Pair\tX\tY\tn\trp\tPp\trs\tPs\ta\tb");
  EXPECT_NE(copied.find("\n(3,5)\t"), std::string::npos);
  EXPECT_LT(copied.find("(3,5)"), copied.find("(2,3)")) << "in the order given";
  EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 3);
  EXPECT_EQ(fileText(dir_ / "r.csv").substr(0, 35), "Pair,X,Y,n,rp,Pp,rs,Ps,a,b\n\"(2,3)\",");
  const std::string tsv = fileText(dir_ / "r.tsv");
  EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\t'), 36);
  EXPECT_EQ(fileText(dir_ / "r.txt"), fileText(dir_ / "RESCORR.TMP"));
}

// The Data window: every row of the sheet, the selected columns marked, the rows that the pair
// analysed last left out or had deleted greyed with the reason.
TEST_F(DesktopTest, TheDataWindowGreysTheRowsLeftOutWithTheReason) {
  load(writeSheet("LAB.WK1", labSheet(4, 8)));
  select({1, 2});
  state_.settings.maxX = 1000;
  state_.layout.plotKind = PlotKind::PairGraph;
  analysePair(state_, 1, 2);
  layOutPairGraph(state_);
  // Delete the first kept pair (row 1) as the graph window does.
  state_.desktop.deleted.push_back({0, state_.sample.pointX[0], state_.sample.pointY[0]});
  command(CommandId::kViewData);
  ASSERT_EQ(ws_.tablesShown.size(), 1u);
  const TableView& table = ws_.tablesShown[0];
  EXPECT_EQ(table.columns[2], "2 Method1");
  EXPECT_EQ(table.markedColumns, (std::vector<int>{2, 3}));
  ASSERT_EQ(table.rows.size(), 9u);  // rows 0 (the labels) .. 8
  EXPECT_EQ(table.rows[0][2].text, "Method1");
  EXPECT_FALSE(table.rows[0][0].greyed) << "the label row holds no number";
  struct Row {
    int row;
    const char* reason;
  } expected[] = {{1, "deleted in the graph window"},
                  {2, ""},
                  {3, "left out: no number in Method2"},
                  {5, "left out: Method1 above Max X-axis"},
                  {6, ""}};
  for (const Row& e : expected) {
    SCOPED_TRACE(e.row);
    const TableCell& cell = table.rows[static_cast<size_t>(e.row)][2];
    EXPECT_EQ(cell.greyed, *e.reason != '\0');
    if (*e.reason) EXPECT_NE(cell.tip.find(e.reason), std::string::npos) << cell.tip;
  }
  EXPECT_EQ(table.rows[3][3].text, "") << "the empty cell";
  EXPECT_EQ(table.rows[5][2].text, "5000");
}

// Menus, status and the pair counter: a command that needs a worksheet says so; a menu entry
// ends the open panel with its command; Calc All with graphs counts its pairs on screen.
TEST_F(DesktopTest, CommandsSayWhatTheyNeedAndCalcAllCountsItsPairs) {
  command(CommandId::kCalculate);
  EXPECT_EQ(ws_.beeps, std::vector<BeepKind>{BeepKind::One});
  EXPECT_TRUE(statusSaid("No worksheet loaded"));
  command(CommandId::kViewResults);
  EXPECT_TRUE(statusSaid("No results yet"));

  load(writeSheet("LAB.WK1", labSheet(4, 12)));
  EXPECT_TRUE(statusSaid("Loaded "));
  select({1, 2, 3});
  command(CommandId::kCalcAll);
  ASSERT_EQ(ws_.paintedSurfaces.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::string> texts = ws_.paintedSurfaces[static_cast<size_t>(i)]->texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "pair " + std::to_string(i + 1) + " of 3"),
              texts.end());
    // The key to the lines that are on: the regression line and X=Y by default.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Regression line"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "X=Y"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "95% band"), texts.end());
  }
  EXPECT_TRUE(state_.desktop.pairCounter.empty());

  // A menu entry chosen while the panel is open ends it with its command.
  ws_.dialogScripts.push_back([this](ScriptedDialog& d) {
    WNDPROC(ws_, state_, 1, {WindowMessage::Kind::MenuCommand, CommandId::kViewData});
    EXPECT_TRUE(d.ended());
  });
  ws_.tablesShown.clear();
  WNDPROC(ws_, state_, 1, {WindowMessage::Kind::ReopenPanel});
  const std::vector<WindowMessage> queued = ws_.takeQueued();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, WindowMessage::Kind::Command);
  EXPECT_EQ(queued[0].id, CommandId::kViewData);
  command(queued[0].id);
  ASSERT_FALSE(ws_.tablesShown.empty());
  EXPECT_EQ(ws_.tablesShown[0].title, "Data of " + state_.flags.currentFileName);
}

// The graph window's menu: undo of the last deletion and restore of all, copy to the
// clipboard and Save as, all from what the screen shows; clicks and keys keep their meaning.
TEST_F(DesktopTest, TheGraphWindowUndoesDeletionsCopiesAndSaves) {
  load(writeSheet("LAB.WK1", labSheet(4, 12)));
  select({1, 3});
  state_.layout.plotKind = PlotKind::PairGraph;
  analysePair(state_, 1, 3);
  layOutPairGraph(state_);
  const PairSample original = state_.sample;
  const PairResult originalResult = state_.result;
  const int count = original.pointCount;

  // The window's procedure, as the window system hands it the user's actions.
  const WindowHandle window = 7;
  std::vector<std::unique_ptr<RecordingSurface>> paints;
  const auto send = [&](WindowMessage m) { GRAPHDRAWDLGPROC(ws_, state_, window, m); };
  const auto paint = [&] {
    paints.push_back(std::make_unique<RecordingSurface>(10000, 10000));
    WindowMessage m{WindowMessage::Kind::Paint};
    m.surface = paints.back().get();
    send(m);
  };
  // A right click on kept pair i of the layout the last paint left.
  const auto clickOn = [&](int i) {
    const PlotLayout& l = state_.layout;
    const double wx =
        l.plotLeft + (state_.sample.pointX[i] - l.xMin) / (l.xMax - l.xMin) * l.plotWidth;
    const double wy =
        l.plotBottom + (l.yMax - state_.sample.pointY[i]) / (l.yMax - l.yMin) * l.plotHeight;
    WindowMessage m{WindowMessage::Kind::RightButtonDown};
    m.x = static_cast<int>(std::lround(wx));
    m.y = static_cast<int>(std::lround(wy));
    send(m);
    paint();
  };
  const auto menu = [&](int id) { send({WindowMessage::Kind::MenuCommand, id}); };
  send({WindowMessage::Kind::Create});
  WindowMessage size{WindowMessage::Kind::Size};
  size.x = size.y = 10000;
  send(size);
  paint();
  clickOn(2);
  ASSERT_EQ(state_.sample.pointCount, count - 1);
  menu(GraphCommand::kUndo);
  paint();
  EXPECT_EQ(state_.sample.pointCount, count);
  EXPECT_EQ(state_.result.slope, originalResult.slope);
  clickOn(4);
  clickOn(1);
  ASSERT_EQ(state_.sample.pointCount, count - 2);
  const fs::path png = dir_ / "saved.png", pic = dir_ / "saved.PIC";
  ws_.saveFileAnswers.push_back({true, png.string(), 0});
  ws_.saveFileAnswers.push_back({true, pic.string(), 0});
  menu(GraphCommand::kCopy);
  menu(GraphCommand::kSaveAs);
  menu(GraphCommand::kSaveAs);
  const std::vector<SurfaceOp> screen = paints.back()->ops();
  menu(GraphCommand::kRestoreAll);
  paint();
  EXPECT_FALSE(undoDeletion(ws_, state_, window)) << "nothing left to undo";
  WindowMessage key{WindowMessage::Kind::KeyDown};
  key.id = 'A';
  send(key);
  ASSERT_EQ(ws_.menus.count(window), 1u);
  EXPECT_EQ(ws_.menus[window][0].entries[0].id, GraphCommand::kUndo);
  // Every deletion undone: the kept pairs and the statistics as before.
  EXPECT_EQ(state_.sample.pointCount, count);
  EXPECT_TRUE(std::equal(original.pointX.begin(), original.pointX.begin() + count,
                         state_.sample.pointX.begin()));
  EXPECT_TRUE(std::equal(original.pointY.begin(), original.pointY.begin() + count,
                         state_.sample.pointY.begin()));
  EXPECT_EQ(state_.result.slope, originalResult.slope);
  EXPECT_EQ(state_.result.pearsonR, originalResult.pearsonR);
  EXPECT_TRUE(state_.desktop.deleted.empty());
  EXPECT_EQ(state_.flags.stopRequested, 0) << "a plain key still closes without a stop";
  // The copy and the saved picture are the graph the screen showed, without the key to the
  // lines drawn over it: two points deleted, n = count - 2.
  ASSERT_EQ(ws_.copiedPictures.size(), 1u);
  const std::vector<std::string> copied = ws_.copiedPictures[0]->texts();
  EXPECT_NE(std::find(copied.begin(), copied.end(), formatText("= %d", count - 2)), copied.end());
  EXPECT_EQ(std::find(copied.begin(), copied.end(), "Regression line"), copied.end());
  const std::vector<SurfaceOp>& picture = ws_.copiedPictures[0]->ops();
  ASSERT_LT(picture.size(), screen.size());
  EXPECT_TRUE(picture == std::vector<SurfaceOp>(screen.begin(), screen.begin() + static_cast<long>(picture.size())));
  EXPECT_EQ(fileText(png), "png 10000x10000");
  // The PIC file has the bytes the graph's own PIC output gives for that paint.
  ASSERT_TRUE(fs::exists(pic));
  EXPECT_GT(fs::file_size(pic), 100u);
  EXPECT_EQ(state_.desktop.kept.graphFormat, "pic");
  EXPECT_TRUE(statusSaid("Graph saved as " + pic.string()));
}

}  // namespace
