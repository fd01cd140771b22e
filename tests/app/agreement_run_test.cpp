// The Agreement command over the scripted window system: the Bland-Altman graph of the first
// selected pair in the graph window, its PIC file, a deletion and printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/main_window.h"
#include "app/pair_run.h"
#include "plot/bland_altman_plot.h"
#include "resources/knoppen_dialog.h"
#include "support/scripted_window_system.h"

namespace {

namespace fs = std::filesystem;

// Columns A (x = 1..12) and B (close to 1.1x + 0.5, as two analysers of one level).
void buildWorksheet(Worksheet& sheet) {
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, 13, 2, reason)) << reason;
  sheet.columnNames[0] = "'A";
  sheet.columnNames[1] = "'B";
  for (int r = 1; r <= 12; ++r) {
    sheet.values[0][static_cast<std::size_t>(r)] = r;
    sheet.values[1][static_cast<std::size_t>(r)] = 1.1 * r + 0.5 + ((r * 7) % 5 - 2) * 0.1;
  }
  sheet.lastDataRow = 12;
  sheet.lastLabelledColumn = 1;
}

bool hasText(const RecordingSurface& surface, const std::string& text) {
  const std::vector<std::string> texts = surface.texts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class AgreementRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vag" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    buildWorksheet(state.worksheet);
    state.flags.dataLoaded = 1;
    state.worksheet.selection[0] = 0;
    state.worksheet.selection[1] = 1;
    state.resultsPath = (dir / "RESCORR.TMP").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
  ScriptedWindowSystem ws;
  AppState state;
};

TEST_F(AgreementRun, MoreLevelsThanRowsAreCountedNotDroppedInSilence) {
  struct Case {
    const char* levels;
    std::vector<std::string> shownLevels;
    const char* more;  // the last row's text, or nullptr
  } cases[] = {
      {"5,10,15", {"5 = ", "10 = ", "15 = "}, nullptr},
      {"5,10,15,20", {"5 = ", "10 = "}, "and 2 more levels"},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14", {"1 = ", "2 = "}, "and 12 more levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    ScriptedWindowSystem scripted;
    std::snprintf(state.settings.decisionLevels, sizeof state.settings.decisionLevels, "%s",
                  c.levels);
    runFirstPairAgreement(scripted, state, kNoWindow);
    ASSERT_FALSE(scripted.paintedSurfaces.empty());
    const std::vector<std::string> texts = scripted.paintedSurfaces.front()->texts();
    size_t levelRows = 0;
    for (const std::string& t : texts)
      for (const std::string& level : {std::string("1 = "), std::string("2 = "),
                                       std::string("3 = "), std::string("5 = "),
                                       std::string("10 = "), std::string("15 = "),
                                       std::string("20 = ")})
        if (t.rfind(level, 0) == 0 && t.back() == ')') ++levelRows;
    EXPECT_EQ(levelRows, c.shownLevels.size());
    for (const std::string& level : c.shownLevels)
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                              [&level](const std::string& t) { return t.rfind(level, 0) == 0; }))
          << level;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), c.more ? c.more : "and") != texts.end(),
              c.more != nullptr);
  }
}

TEST_F(AgreementRun, ShowsTheBlandAltmanGraphOfTheFirstPair) {
  std::snprintf(state.settings.decisionLevels, sizeof state.settings.decisionLevels, "5,10");
  runFirstPairAgreement(ws, state, kNoWindow);
  ASSERT_EQ(ws.graphWindowsShown, 1);
  ASSERT_FALSE(ws.paintedSurfaces.empty());
  const RecordingSurface& painted = *ws.paintedSurfaces.front();
  EXPECT_TRUE(hasText(painted, "Mean of A and B"));
  EXPECT_TRUE(hasText(painted, "B - A"));
  EXPECT_TRUE(hasText(painted, "Deming bias at"));
  // The first decision level's row, ending at the table's right end.
  const std::vector<std::string> texts = painted.texts();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& t) { return t.rfind("5 = ", 0) == 0 && t.back() == ')'; }));
  EXPECT_EQ(state.layout.plotKind, PlotKind::BlandAltman);
  EXPECT_EQ(state.result.nPairs, 12.0);
  // Print, the next command, prints that graph.
  ws.printAnswers.push_back(true);
  WindowMessage print;
  print.kind = WindowMessage::Kind::Command;
  print.id = CommandId::kPrint;
  WNDPROC(ws, state, 1, print);
  ASSERT_EQ(ws.printedPages.size(), 1u);
  EXPECT_TRUE(hasText(*ws.printedPages.front(), "Mean of A and B"));
  EXPECT_EQ(ws.graphWindowsShown, 1);  // Print reruns only a pair graph
}

TEST_F(AgreementRun, SavesItsPicFileUnderItsOwnName) {
  state.settings.autoSave = 1;
  std::snprintf(state.settings.picOutputName, sizeof state.settings.picOutputName, "%s/",
                dir.string().c_str());
  runFirstPairAgreement(ws, state, kNoWindow);
  EXPECT_TRUE(fs::exists(dir / "0_1____B.PIC")) << state.settings.picOutputName;
}

TEST_F(AgreementRun, TheCommandIdOfThePanelRunsIt) {
  WindowMessage agreement;
  agreement.kind = WindowMessage::Kind::Command;
  agreement.id = CommandId::kAgreement;
  WNDPROC(ws, state, 1, agreement);
  EXPECT_EQ(ws.graphWindowsShown, 1);
  EXPECT_EQ(state.layout.plotKind, PlotKind::BlandAltman);
  // Calculate afterwards shows the pair graph again.
  runFirstPair(ws, state, kNoWindow);
  EXPECT_EQ(state.layout.plotKind, PlotKind::PairGraph);
}

// Agreement and Report refuse a Decision levels list with words that are not numbers (they
// were dropped silently before) and say which; a good list runs.
TEST_F(AgreementRun, ABadDecisionLevelListIsRefusedWithTheWordsNamed) {
  struct Case {
    const char* levels;
    int command;
    const char* named;  // in the message; null: the command runs
  } cases[] = {
      {"5,mg,10", CommandId::kAgreement, "mg is not a finite number"},
      {"0x10", CommandId::kAgreement, "0x10 is not a finite number"},
      {"1,,3", CommandId::kAgreement, "an item is empty"},
      {"5, ten; 20 x", CommandId::kReport, "ten and x are not finite numbers"},
      {"5; 10 20", CommandId::kAgreement, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels);
    ScriptedWindowSystem system;
    std::snprintf(state.settings.decisionLevels, sizeof state.settings.decisionLevels, "%s",
                  c.levels);
    WindowMessage command;
    command.kind = WindowMessage::Kind::Command;
    command.id = c.command;
    WNDPROC(system, state, 1, command);
    if (c.named == nullptr) {
      EXPECT_TRUE(system.messageBoxes.empty());
      EXPECT_EQ(system.graphWindowsShown, 1);
      continue;
    }
    ASSERT_EQ(system.messageBoxes.size(), 1u);
    EXPECT_NE(system.messageBoxes[0].text.find(c.named), std::string::npos)
        << system.messageBoxes[0].text;
    EXPECT_EQ(system.graphWindowsShown, 0);
    EXPECT_TRUE(system.dialogsShown.empty());  // no report dialog either
  }
}

TEST_F(AgreementRun, WithoutAWorksheetItBeeps) {
  state.flags.dataLoaded = 0;
  runFirstPairAgreement(ws, state, kNoWindow);
  EXPECT_EQ(ws.graphWindowsShown, 0);
  EXPECT_EQ(ws.beeps.size(), 1u);
}

}  // namespace
