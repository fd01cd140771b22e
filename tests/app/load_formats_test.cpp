// The Load command on the new formats: a text file or workbook chosen in the dialog is read
// through the one reader, and everything after Load goes as for a WK1 file.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "app/main_window.h"
#include "report/file_digest.h"
#include "resources/listselect_dialog.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "support/workbook_builder.h"

namespace fs = std::filesystem;

namespace {

class LoadFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = freshTestDirectory("vload");
    fs::current_path(dir_);
    ws_.directory = dir_.string();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  void panelClick(int id) {
    ws_.dialogScripts.push_back([id](ScriptedDialog& d) { d.click(id); });
  }

  fs::path dir_, previous_;
  ScriptedWindowSystem ws_;
  AppState state_;
};

}  // namespace

TEST_F(LoadFormats, AWorkbookLoadsAndListsItsNamesAsAWk1Does) {
  const TestTable table{{"Glucose", "Lactate"}, {{5.5, 1.2}, {6.0, 1.4}, {7.25, std::nullopt}}};
  const fs::path workbook = dir_ / "lab.xlsx";
  ASSERT_TRUE(writeBytesToFile(workbook.string(), tableAsXlsx(table)));
  ws_.openFileAnswers.push_back({true, workbook.string(), 0});
  panelClick(CommandId::kLoad);
  panelClick(CommandId::kSelect);
  std::vector<std::string> lines;
  double lactate2 = 0.0;
  int16_t dataLoaded = 0;
  ws_.dialogScripts.push_back([&](ScriptedDialog& d) {
    lines = d.listLines(kSelectListId);
    lactate2 = state_.worksheet.values[1][2];
    dataLoaded = state_.flags.dataLoaded;
    d.click(kSelectOkId);
  });
  panelClick(CommandId::kQuit);
  ws_.messageBoxAnswers.push_back(MessageResult::Yes);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_TRUE(ws_.scriptErrors.empty()) << ws_.scriptErrors.front();
  EXPECT_NE(std::find(ws_.titles.begin(), ws_.titles.end(),
                      "File:" + workbook.string() + " Version:Sep 21 1998  S1"),
            ws_.titles.end());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Glucose"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Lactate"), std::string::npos) << lines[1];
  EXPECT_EQ(lactate2, 1.4);
  EXPECT_EQ(dataLoaded, 1);
  // The report names the bytes that were read, not the file as it may be later.
  const std::vector<uint8_t> bytes = tableAsXlsx(table);
  EXPECT_EQ(state_.worksheetDigest.size, bytes.size());
  EXPECT_EQ(state_.worksheetDigest.sha256, sha256Hex(std::string(bytes.begin(), bytes.end())));
}

TEST_F(LoadFormats, AFileNoReaderTakesIsRefusedSayingWhatItIs) {
  std::vector<uint8_t> wk3 = {0x00, 0x00, 0x1A, 0x00, 0x00, 0x10, 0x04, 0x00};
  wk3.resize(30, 0);
  const fs::path path = dir_ / "OLD.WK3";
  ASSERT_TRUE(writeBytesToFile(path.string(), wk3));
  ws_.openFileAnswers.push_back({true, path.string(), 0});
  panelClick(CommandId::kLoad);
  panelClick(CommandId::kQuit);
  ws_.messageBoxAnswers.push_back(MessageResult::Ok);
  ws_.messageBoxAnswers.push_back(MessageResult::Yes);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  ASSERT_GE(ws_.messageBoxes.size(), 1u);
  EXPECT_EQ(ws_.messageBoxes[0].text,
            "Can not read " + path.string() +
                ":\nthe file is a 1-2-3 release 3/4 worksheet (.WK3/.WK4), which cannot be read: "
                "save it as .WK1, .CSV, .XLSX or .ODS");
  EXPECT_EQ(state_.flags.dataLoaded, 0);
  EXPECT_EQ(state_.worksheet.worksheetAllocated, 0);
}

// A workbook named on the command line (or dropped) goes through the same reader without the
// dialog.
TEST_F(LoadFormats, AWorkbookHandedOverLoadsWithoutTheDialog) {
  const TestTable table{{"Glucose", "Lactate"}, {{5.5, 1.2}, {6.0, 1.4}, {7.25, 1.9}}};
  const fs::path workbook = dir_ / "lab.ods";
  ASSERT_TRUE(writeBytesToFile(workbook.string(), tableAsOds(table)));
  state_.flags.fileToLoad = workbook.string();
  double lactate3 = 0.0;
  int16_t dataLoaded = 0;
  ws_.dialogScripts.push_back([&](ScriptedDialog& d) {
    lactate3 = state_.worksheet.values[1][3];
    dataLoaded = state_.flags.dataLoaded;
    d.click(CommandId::kQuit);
  });
  ws_.messageBoxAnswers.push_back(MessageResult::Yes);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_TRUE(ws_.scriptErrors.empty()) << ws_.scriptErrors.front();
  EXPECT_TRUE(ws_.openFileRequests.empty());
  EXPECT_EQ(state_.flags.currentFileName, workbook.string());
  EXPECT_EQ(lactate3, 1.9);
  EXPECT_EQ(dataLoaded, 1);
}

// A workbook of several sheets: Load asks which one, offering the first visible (the ODS hides
// its first table), and loads the one chosen; a cancelled question loads nothing. The sheet
// chosen tells of its text cells once loaded.
TEST_F(LoadFormats, LoadAsksWhichSheetOfAWorkbook) {
  const std::string workbook = VELMORA_SOURCE_DIR "/tests/fixtures/formats/sheets.ods";
  struct Case {
    const char* why;
    std::deque<int> answers;
    int16_t dataLoaded;
    int columns;
    std::vector<std::string> boxes;  // message boxes before Quit's question
  } cases[] = {
      {"the sheet offered", {}, 1, 3,
       {"Some cells of " + workbook + " hold text where numbers may be meant; they are left "
        "out of every pair:\ncolumn 2 (Glucose): 2 cells are text, e.g. '<0.5', '7.2 mmol/L'"}},
      {"another sheet", {2}, 1, 2, {}},
      {"cancelled", {-1}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedWindowSystem ws;
    ws.directory = dir_.string();
    AppState state;
    ws.sheetAnswers = c.answers;
    ws.openFileAnswers.push_back({true, workbook, 0});
    ws.dialogScripts.push_back([](ScriptedDialog& d) { d.click(CommandId::kLoad); });
    int16_t dataLoaded = -1;
    int columns = -1;
    ws.dialogScripts.push_back([&](ScriptedDialog& d) {
      dataLoaded = state.flags.dataLoaded;
      columns = state.worksheet.columnCount;
      d.click(CommandId::kQuit);
    });
    EXPECT_EQ(WinMain(ws, state), 0);
    EXPECT_TRUE(ws.scriptErrors.empty()) << ws.scriptErrors.front();
    ASSERT_EQ(ws.sheetChoices.size(), 1u);
    EXPECT_EQ(ws.sheetChoices[0], (std::vector<std::string>{"Notes (hidden)", "Dates", "Second"}));
    EXPECT_EQ(dataLoaded, c.dataLoaded);
    EXPECT_EQ(columns, c.columns);
    std::vector<std::string> boxes;
    for (const auto& box : ws.messageBoxes)
      if (box.buttons == MessageButtons::Ok) boxes.push_back(box.text);
    EXPECT_EQ(boxes, c.boxes);
  }
}
