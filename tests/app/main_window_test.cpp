#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "resources/listselect_dialog.h"
#include "support/scripted_window_system.h"
#include "support/wk1_builder.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh directory that is both the real and the scripted current one.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = freshTestDirectory("vmain");
    fs::current_path(dir_);
    ws_.directory = dir_.string();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  void panel(std::function<void(ScriptedDialog&)> script) { ws_.dialogScripts.push_back(script); }
  void panelClick(int id) {
    panel([id](ScriptedDialog& d) { d.click(id); });
  }

  fs::path writeSheet(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  int countDialogs(const std::string& name) const {
    return static_cast<int>(std::count(ws_.dialogsShown.begin(), ws_.dialogsShown.end(), name));
  }

  fs::path previous_, dir_;
  ScriptedWindowSystem ws_;
  AppState state_;
};

std::vector<uint8_t> sixColumnSheet() {
  Wk1Builder b;
  b.beginningOfFile().range(6, 5);
  const char* names[] = {"'Sample", "'Glucose", "'Lactate", "'Urea", "'Creat", "'Sodium", "'K"};
  for (int c = 0; c < 7; ++c) b.labelCell(static_cast<int16_t>(c), 0, names[c]);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c < 7; ++c) b.numberCell(static_cast<int16_t>(c), static_cast<int16_t>(r), r * 1.5 + c);
  return b.endOfFile().bytes;
}

}  // namespace

TEST_F(MainWindowTest, WholeCycleFromFirstStartToQuit) {
  fs::path sheet = writeSheet("LAB.WK1", sixColumnSheet());
  fs::path damaged = writeSheet("BAD.WK1", [] {
    auto bytes = sixColumnSheet();
    bytes.resize(bytes.size() / 2);
    return bytes;
  }());

  ws_.openFileAnswers.push_back({true, sheet.string(), 0});
  ws_.openFileAnswers.push_back({true, damaged.string(), 0});
  panelClick(CommandId::kLoad);
  panelClick(CommandId::kSelect);
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {0, 3, 5});
    d.click(1);
  });
  std::vector<int16_t> selectionSeen;
  panel([this, &selectionSeen](ScriptedDialog& d) {
    selectionSeen.assign(state_.worksheet.selection.begin(),
                         state_.worksheet.selection.begin() + 4);
    d.type(PanelId::kEditorName, "NO-SUCH-EDITOR-VELMORA");
    d.click(CommandId::kEditor);
  });
  panelClick(2);  // Escape: the dialog manager's cancel id
  ws_.messageBoxAnswers.push_back(MessageResult::Ok);  // the exec error box
  ws_.messageBoxAnswers.push_back(MessageResult::No);  // first quit question
  panelClick(CommandId::kLoad);                        // the damaged file
  panelClick(CommandId::kQuit);
  ws_.messageBoxAnswers.push_back(MessageResult::Ok);   // the unreadable-file box
  ws_.messageBoxAnswers.push_back(MessageResult::Yes);  // second quit question

  int code = WinMain(ws_, state_);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ws_.scriptErrors.empty()) << ws_.scriptErrors.front();

  // First start without a settings file: the counter becomes 1.
  ASSERT_FALSE(ws_.titles.empty());
  EXPECT_NE(std::find(ws_.titles.begin(), ws_.titles.end(),
                      "File:(untitled) Version:Sep 21 1998  S1"),
            ws_.titles.end());
  EXPECT_NE(std::find(ws_.titles.begin(), ws_.titles.end(),
                      "File:" + sheet.string() + " Version:Sep 21 1998  S1"),
            ws_.titles.end());

  // Lines 1, 4 and 6 select columns 0, 3 and 5; the entries after them stay cleared.
  EXPECT_EQ(selectionSeen, (std::vector<int16_t>{0, 3, 5, 0}));

  // The message boxes in order: the exec error, the quit question, the damaged file, the quit.
  ASSERT_EQ(ws_.messageBoxes.size(), 4u);
  EXPECT_EQ(ws_.messageBoxes[0].text, "Exec failed; error code = 2");
  EXPECT_EQ(ws_.messageBoxes[0].title, "Error");
  EXPECT_EQ(ws_.messageBoxes[1].text, "Quit Velmora ?");
  EXPECT_EQ(ws_.messageBoxes[1].buttons, MessageButtons::YesNo);
  EXPECT_EQ(ws_.messageBoxes[1].icon, MessageIcon::Question);
  EXPECT_EQ(ws_.messageBoxes[2].title, "Velmora QVD 09/98");
  EXPECT_NE(ws_.messageBoxes[2].text.find("BAD.WK1"), std::string::npos);
  EXPECT_EQ(ws_.messageBoxes[3].text, "Quit Velmora ?");

  // Escape beeped with the plain sound; the panel came back after every command but Quit.
  EXPECT_EQ(std::count(ws_.beeps.begin(), ws_.beeps.end(), BeepKind::Zero), 1);
  EXPECT_EQ(countDialogs("KNOPPEN"), 6);
  EXPECT_EQ(countDialogs("LISTSELECT"), 1);

  // The damaged file left nothing loaded.
  EXPECT_EQ(state_.flags.dataLoaded, 0);
  EXPECT_EQ(state_.worksheet.worksheetAllocated, 0);

  EXPECT_EQ(fileText(dir_ / "RESCORR.TMP"), "Nothing calculated");
  EXPECT_EQ(fileText(dir_ / "ZELPO.ADJ"), "NO-SUCH-EDITOR-VELMORA,Editor\r\r\n1,Programstarted\r\r\n");
}

TEST(MainWindowTitle, FormatsNameVersionAndCount) {
  EXPECT_EQ(mainTitleText("", 12), "File:(untitled) Version:Sep 21 1998  S12");
  EXPECT_EQ(mainTitleText("/data/LAB.WK1", 3), "File:/data/LAB.WK1 Version:Sep 21 1998  S3");
  // A deep path keeps the version and the count at its end.
  const std::string deep = "/data/" + std::string(600, 'd') + "/LAB.WK1";
  EXPECT_EQ(mainTitleText(deep, -2147483647 - 1),
            "File:" + deep + " Version:Sep 21 1998  S-2147483648");
}

// Commands that need a worksheet only beep before one is loaded; the panel comes back after
// each of them, and Shoestrap does nothing visible.
TEST_F(MainWindowTest, CommandsWithoutAWorksheet) {
  struct Case {
    int command;
    std::vector<BeepKind> beeps;
  } cases[] = {
      {CommandId::kPrint, {BeepKind::One}},     {CommandId::kSelect, {BeepKind::One}},
      {CommandId::kCalculate, {BeepKind::One}}, {CommandId::kCalcAll, {BeepKind::One}},
      {CommandId::kShoestrap, {}},              {CommandId::kReport, {BeepKind::One}},
  };
  for (const auto& c : cases) {
    ScriptedWindowSystem ws;
    ws.directory = dir_.string();
    AppState state;
    ws.dialogScripts.push_back([&c](ScriptedDialog& d) { d.click(c.command); });
    ws.dialogScripts.push_back([](ScriptedDialog& d) { d.click(CommandId::kQuit); });
    EXPECT_EQ(WinMain(ws, state), 0) << c.command;
    EXPECT_EQ(ws.beeps, c.beeps) << c.command;
    EXPECT_EQ(ws.graphWindowsShown, 0) << c.command;
    EXPECT_EQ(ws.messageBoxes.size(), 1u) << c.command;  // only the quit question
    EXPECT_TRUE(ws.scriptErrors.empty()) << c.command;
  }
}

TEST_F(MainWindowTest, AboutBoxEndsWithOkAndThePanelReturns) {
  panelClick(CommandId::kAbout);
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {
    d.click(2);  // anything but OK leaves the box open
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.text(-1), "");
    d.click(1);
  });
  panelClick(CommandId::kQuit);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_EQ(ws_.dialogsShown,
            (std::vector<std::string>{"KNOPPEN", "ABOUTBOX", "KNOPPEN"}));
  EXPECT_TRUE(ws_.scriptErrors.empty());
}

// A cancelled open dialog keeps the worksheet loaded before; the results file is reset all
// the same, and the start directory is made current again.
TEST_F(MainWindowTest, CancelledLoadKeepsTheWorksheet) {
  fs::path sheet = writeSheet("LAB.WK1", sixColumnSheet());
  ws_.openFileAnswers.push_back({true, sheet.string(), 0});
  ws_.openFileAnswers.push_back({false, sheet.string(), 0});
  panelClick(CommandId::kLoad);
  panel([this](ScriptedDialog& d) {
    std::ofstream(dir_ / "RESCORR.TMP", std::ios::binary) << "old table";
    d.click(CommandId::kLoad);
  });
  int16_t columnsAfterCancel = -1;
  panel([this, &columnsAfterCancel](ScriptedDialog& d) {
    columnsAfterCancel = static_cast<int16_t>(state_.worksheet.columnCount);
    EXPECT_EQ(fileText(dir_ / "RESCORR.TMP"), "Nothing calculated");
    d.click(CommandId::kQuit);
  });
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_EQ(columnsAfterCancel, 7);
  EXPECT_EQ(ws_.openFileRequests.size(), 2u);
  EXPECT_EQ(ws_.openFileRequests[1].initialPath, sheet.string());
  EXPECT_GE(std::count(ws_.directoryChanges.begin(), ws_.directoryChanges.end(), dir_.string()),
            2);
}

// The results file cannot be written at Load: "Disk full?" and no open dialog.
TEST_F(MainWindowTest, UnwritableResultsFileStopsLoad) {
  fs::create_directories(dir_ / "RESCORR.TMP");  // a folder where the file should be
  panelClick(CommandId::kLoad);
  panelClick(CommandId::kQuit);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_TRUE(ws_.openFileRequests.empty());
  ASSERT_GE(ws_.messageBoxes.size(), 1u);
  EXPECT_EQ(ws_.messageBoxes[0].text, "Can not open outputfile\nRESCORR.TMP: Is a directory");
  EXPECT_EQ(ws_.messageBoxes[0].title, "Disk full?");
  // At exit the same failure is reported under the program's title, and the run still ends.
  EXPECT_EQ(ws_.messageBoxes.back().title, "Velmora QVD 09/98");
}

// A panel that cannot be made returns -1, an id outside the table: beep and the quit question.
TEST_F(MainWindowTest, PanelThatCannotBeMadeAsksToQuit) {
  // No dialog script: the scripted system answers -1.
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_EQ(ws_.beeps, std::vector<BeepKind>{BeepKind::Zero});
  ASSERT_EQ(ws_.messageBoxes.size(), 1u);
  EXPECT_EQ(ws_.messageBoxes[0].text, "Quit Velmora ?");
}

// Each start counts: three starts leave 3 in the settings file and S3 in the title.
TEST_F(MainWindowTest, StartsAreCounted) {
  for (int start = 1; start <= 3; ++start) {
    ScriptedWindowSystem ws;
    ws.directory = dir_.string();
    AppState state;
    ws.dialogScripts.push_back([](ScriptedDialog& d) { d.click(CommandId::kQuit); });
    EXPECT_EQ(WinMain(ws, state), 0);
    EXPECT_EQ(ws.titles.back(), "File:(untitled) Version:Sep 21 1998  S" + std::to_string(start));
  }
  EXPECT_EQ(fileText(dir_ / "ZELPO.ADJ"), "WRITE.EXE,Editor\r\r\n3,Programstarted\r\r\n");
}

// Every paint shows the splash over the left third and two thirds of the height of the last
// size, maximizes the window again and sets the title; the size also becomes the drawing size.
TEST_F(MainWindowTest, SizeAndPaintDrawTheSplashAndMaximizeAgain) {
  ws_.clientWidth = 1000;
  ws_.clientHeight = 701;
  std::vector<ScriptedWindowSystem::PictureDrawn> firstPaint;
  panel([&](ScriptedDialog& d) {
    firstPaint = ws_.picturesDrawn;
    EXPECT_EQ(state_.flags.mainClientWidth, 1000);
    EXPECT_EQ(state_.flags.mainClientHeight, 701);
    EXPECT_EQ(state_.drawing.outputWidth, 1000);
    EXPECT_EQ(state_.drawing.outputHeight, 701);

    // A smaller frame is maximized again at the next paint, and the title is set.
    WindowMessage size{WindowMessage::Kind::Size};
    size.x = 300;
    size.y = 200;
    EXPECT_EQ(WNDPROC(ws_, state_, 1, size), 0);
    EXPECT_EQ(state_.drawing.outputWidth, 300);
    ws_.titles.clear();
    EXPECT_EQ(WNDPROC(ws_, state_, 1, {WindowMessage::Kind::Paint}), 0);
    EXPECT_EQ(ws_.picturesDrawn.back().width, 100);
    EXPECT_EQ(ws_.picturesDrawn.back().height, 133);
    EXPECT_EQ(state_.flags.mainClientWidth, 1000) << "maximized again";
    EXPECT_EQ(ws_.titles, std::vector<std::string>{"File:(untitled) Version:Sep 21 1998  S1"});
    EXPECT_FALSE(ws_.busy) << "the earlier cursor is put back";

    EXPECT_EQ(WNDPROC(ws_, state_, 1, {WindowMessage::Kind::QueryEndSession}), 1);
    EXPECT_EQ(WNDPROC(ws_, state_, 1, {WindowMessage::Kind::SetFocus}), 0);
    d.click(CommandId::kQuit);
  });
  EXPECT_EQ(WinMain(ws_, state_), 0);
  ASSERT_EQ(firstPaint.size(), 1u);
  EXPECT_EQ(firstPaint[0].picture, "ZELPOBMP");
  EXPECT_EQ(firstPaint[0].width, 333);   // 1000 / 3
  EXPECT_EQ(firstPaint[0].height, 467);  // 701 / 1.5 = 467.33, truncated
}

// Select clears the earlier choice even when the list is confirmed without a line; Calculate
// then opens the list again. Print with a pair graph current runs the first pair again.
TEST_F(MainWindowTest, SelectClearsAndPrintRunsTheFirstPairAgain) {
  fs::path sheet = writeSheet("LAB.WK1", sixColumnSheet());
  ws_.openFileAnswers.push_back({true, sheet.string(), 0});
  panelClick(CommandId::kLoad);
  panelClick(CommandId::kSelect);
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {1, 2});
    d.click(1);
  });
  std::vector<int16_t> afterFirst, afterSecond;
  panel([&](ScriptedDialog& d) {
    afterFirst.assign(state_.worksheet.selection.begin(), state_.worksheet.selection.begin() + 3);
    d.click(CommandId::kSelect);
  });
  ws_.dialogScripts.push_back([](ScriptedDialog& d) { d.click(1); });  // no line chosen
  panel([&](ScriptedDialog& d) {
    afterSecond.assign(state_.worksheet.selection.begin(), state_.worksheet.selection.begin() + 3);
    d.click(CommandId::kCalculate);
  });
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {  // Calculate asks for the variables
    d.selectLines(kSelectListId, {1, 2});
    d.click(1);
  });
  panelClick(CommandId::kPrint);
  panelClick(CommandId::kQuit);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_TRUE(ws_.scriptErrors.empty()) << ws_.scriptErrors.front();
  EXPECT_EQ(afterFirst, (std::vector<int16_t>{1, 2, 0}));
  EXPECT_EQ(afterSecond, (std::vector<int16_t>{0, 0, 0}));
  EXPECT_EQ(countDialogs("LISTSELECT"), 3);
  // Calculate shows the pair graph; Print (its dialog cancelled) shows it once more.
  EXPECT_EQ(ws_.graphWindowsShown, 2);
  EXPECT_TRUE(ws_.beeps.empty());
  // Printing to a file would propose the pair's name in the start directory.
  EXPECT_EQ(ws_.printFileProposals,
            std::vector<std::string>{(dir_ / "Glucose_Lactate.pdf").string()});
}

TEST(PrintFileProposal, NamesThePairInTheDirectory) {
  Worksheet sheet;
  sheet.columnNames = {" Noname", "'Reference", "'AnalyserA", "'Glucose Hexo/kinase",
                       "'", "'.hidden", "\"Na\xe9mie"};
  struct ProposalCase {
    uint8_t x, y;
    const char* file;
  };
  for (ProposalCase c : {ProposalCase{1, 2, "Reference_AnalyserA.pdf"},
                         ProposalCase{2, 1, "AnalyserA_Reference.pdf"},
                         // Separators and blanks become '_'; so do bytes beyond ASCII.
                         ProposalCase{3, 0, "Glucose_Hexo_kinase_Noname.pdf"},
                         ProposalCase{6, 1, "Na_mie_Reference.pdf"},
                         // A name that shows empty stands as its column; no hidden file.
                         ProposalCase{4, 5, "column5__hidden.pdf"},
                         ProposalCase{5, 99, "_hidden_column100.pdf"}}) {
    PlotLayout layout;
    layout.xColumn = c.x;
    layout.yColumn = c.y;
    EXPECT_EQ(printFileProposal("/work/lab", sheet, layout), std::string("/work/lab/") + c.file);
  }
}

// A file named on the command line, dropped on the panel, or dropped on the main window while
// a command runs is loaded as Load does, without the open-file dialog: the results file is
// reset, the title names the file, the start directory is made current again.
TEST_F(MainWindowTest, FilesHandedOverAreLoadedAsLoadDoes) {
  enum class Way { CommandLine, PanelDrop, MainWindowDrop };
  for (Way way : {Way::CommandLine, Way::PanelDrop, Way::MainWindowDrop}) {
    SCOPED_TRACE(static_cast<int>(way));
    ScriptedWindowSystem ws;
    ws.directory = dir_.string();
    AppState state;
    const fs::path sheet = writeSheet("LAB.WK1", sixColumnSheet());
    std::ofstream(dir_ / "RESCORR.TMP", std::ios::binary) << "old table";
    std::vector<std::string> panelsSeenLoaded;
    const auto loadedNow = [&] {
      return state.flags.dataLoaded == 1 && state.worksheet.columnCount == 7 ? "loaded" : "not";
    };
    switch (way) {
      case Way::CommandLine:
        state.flags.fileToLoad = sheet.string();
        break;
      case Way::PanelDrop:
        ws.dialogScripts.push_back([&](ScriptedDialog& d) {
          panelsSeenLoaded.push_back(loadedNow());
          d.dropFile(sheet.string());
          EXPECT_TRUE(d.ended());
        });
        break;
      case Way::MainWindowDrop:
        // The drop arrives while About runs: the file waits for the panel's next turn.
        ws.dialogScripts.push_back([&](ScriptedDialog& d) {
          panelsSeenLoaded.push_back(loadedNow());
          d.click(CommandId::kAbout);
        });
        ws.dialogScripts.push_back([&](ScriptedDialog& d) {
          WindowMessage drop;
          drop.kind = WindowMessage::Kind::DropFile;
          drop.file = sheet.string();
          EXPECT_EQ(WNDPROC(ws, state, 1, drop), 0);
          EXPECT_EQ(std::string(loadedNow()), "not");
          d.click(1);
        });
        break;
    }
    ws.dialogScripts.push_back([&](ScriptedDialog& d) {
      panelsSeenLoaded.push_back(loadedNow());
      EXPECT_EQ(fileText(dir_ / "RESCORR.TMP"), "Nothing calculated");
      d.click(CommandId::kQuit);
    });
    EXPECT_EQ(WinMain(ws, state), 0);
    EXPECT_TRUE(ws.scriptErrors.empty()) << ws.scriptErrors.front();
    const std::vector<std::string> expectedPanels =
        way == Way::CommandLine ? std::vector<std::string>{"loaded"}
                                : std::vector<std::string>{"not", "loaded"};
    EXPECT_EQ(panelsSeenLoaded, expectedPanels);
    EXPECT_TRUE(ws.openFileRequests.empty());
    EXPECT_EQ(state.flags.currentFileName, sheet.string());
    EXPECT_EQ(state.flags.fileToLoad, "");
    EXPECT_NE(std::find(ws.titles.begin(), ws.titles.end(),
                        "File:" + sheet.string() + " Version:Sep 21 1998  S1"),
              ws.titles.end());
    EXPECT_EQ(ws.messageBoxes.size(), 1u);  // only the quit question
    EXPECT_EQ(ws.directoryChanges.front(), dir_.string());
    fs::remove(dir_ / "ZELPO.ADJ");
  }
}

// The same checks and messages as Load: a results file that cannot be written stops the load,
// an unreadable worksheet leaves nothing loaded and says why.
TEST_F(MainWindowTest, AHandedOverFileMeetsTheChecksOfLoad) {
  const fs::path damaged = writeSheet("BAD.WK1", [] {
    auto bytes = sixColumnSheet();
    bytes.resize(bytes.size() / 2);
    return bytes;
  }());
  struct CheckCase {
    bool resultsWritable;
    const char* text;   // the box's text begins so
    const char* title;
  };
  for (CheckCase c : {CheckCase{false, "Can not open outputfile", "Disk full?"},
                      CheckCase{true, "Can not read ", "Velmora QVD 09/98"}}) {
    SCOPED_TRACE(c.title);
    fs::remove_all(dir_ / "RESCORR.TMP");
    if (!c.resultsWritable) fs::create_directories(dir_ / "RESCORR.TMP");
    ScriptedWindowSystem ws;
    ws.directory = dir_.string();
    AppState state;
    ws.dialogScripts.push_back([&](ScriptedDialog& d) { d.dropFile(damaged.string()); });
    ws.dialogScripts.push_back([](ScriptedDialog& d) { d.click(CommandId::kQuit); });
    EXPECT_EQ(WinMain(ws, state), 0);
    EXPECT_TRUE(ws.scriptErrors.empty()) << ws.scriptErrors.front();
    ASSERT_GE(ws.messageBoxes.size(), 2u);
    EXPECT_EQ(ws.messageBoxes[0].text.rfind(c.text, 0), 0u) << ws.messageBoxes[0].text;
    EXPECT_EQ(ws.messageBoxes[0].title, c.title);
    EXPECT_EQ(state.flags.dataLoaded, 0);
    EXPECT_TRUE(ws.openFileRequests.empty());
    fs::remove(dir_ / "ZELPO.ADJ");
  }
  fs::remove_all(dir_ / "RESCORR.TMP");
}

// The 32-bit start count wraps from its largest value to its smallest instead of overflowing.
TEST_F(MainWindowTest, StartCountWrapsAtTheEndOfItsRange) {
  std::ofstream(dir_ / "ZELPO.ADJ", std::ios::binary)
      << "WRITE.EXE,Editor\r\r\n2147483647,Programstarted\r\r\n";
  panelClick(CommandId::kQuit);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  EXPECT_EQ(ws_.titles.back(), "File:(untitled) Version:Sep 21 1998  S-2147483648");
  EXPECT_EQ(fileText(dir_ / "ZELPO.ADJ"), "WRITE.EXE,Editor\r\r\n-2147483648,Programstarted\r\r\n");
}

namespace {

// Records which windows were invalidated, on top of the scripted answers.
class InvalidationRecorder : public ScriptedWindowSystem {
 public:
  std::vector<WindowHandle> invalidated;
  void invalidate(WindowHandle window) override {
    invalidated.push_back(window);
    ScriptedWindowSystem::invalidate(window);
  }
};

}  // namespace

TEST(ChooseWorksheetFile, AsksForLotusFilesAndKeepsTheLastChoice) {
  InvalidationRecorder ws;
  const WindowHandle owner = 7;
  std::string fileDialogPath, chosenPath;
  ws.openFileAnswers.push_back({true, "/data/GLUCOSE.WK1", 0});
  EXPECT_TRUE(chooseWorksheetFile(ws, owner, fileDialogPath, chosenPath));
  EXPECT_EQ(fileDialogPath, "/data/GLUCOSE.WK1");
  EXPECT_EQ(chosenPath, "/data/GLUCOSE.WK1");

  ASSERT_EQ(ws.openFileRequests.size(), 1u);
  const OpenFileRequest& request = ws.openFileRequests[0];
  const std::vector<std::pair<std::string, std::string>> filters = {
      {"Lotus Files (*.WK1)", "*.WK1"},
      {"All Files (*.WK?)", "*.WK?"},
      {"Text files (*.CSV *.TSV *.TXT)", "*.CSV *.TSV *.TXT"},
      {"Excel files (*.XLSX)", "*.XLSX"},
      {"OpenDocument files (*.ODS)", "*.ODS"}};
  EXPECT_EQ(request.filters, filters);
  EXPECT_EQ(request.filterIndex, 1);
  EXPECT_EQ(request.initialPath, "");
  EXPECT_EQ(request.title, "OPENFILENAME");
  EXPECT_EQ(request.defaultExtension, "WK?");
  EXPECT_TRUE(request.hideReadOnly && request.pathMustExist && request.fileMustExist);

  // Cancelled: nothing shown, the previous path stays and opens the next dialog.
  ws.openFileAnswers.push_back({false, "/data/GLUCOSE.WK1", 0});
  EXPECT_FALSE(chooseWorksheetFile(ws, owner, fileDialogPath, chosenPath));
  EXPECT_EQ(ws.openFileRequests.back().initialPath, "/data/GLUCOSE.WK1");
  EXPECT_EQ(chosenPath, "/data/GLUCOSE.WK1");
  EXPECT_TRUE(ws.messageBoxes.empty());
  EXPECT_EQ(ws.invalidated, (std::vector<WindowHandle>{owner, owner}));
}

TEST(ChooseWorksheetFile, ADialogErrorIsShownWithItsCode) {
  InvalidationRecorder ws;
  std::string fileDialogPath, chosenPath = "stale";
  ws.openFileAnswers.push_back({false, "", 12290});
  EXPECT_FALSE(chooseWorksheetFile(ws, 3, fileDialogPath, chosenPath));
  ASSERT_EQ(ws.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.messageBoxes[0].owner, 3);
  EXPECT_EQ(ws.messageBoxes[0].text, "GetOpenFileName returned Error #12290");
  EXPECT_EQ(ws.messageBoxes[0].title, "WARNING");
  EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::Stop);
  EXPECT_EQ(ws.messageBoxes[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(chosenPath, "") << "the copy is made after every dialog";
  EXPECT_EQ(ws.invalidated, (std::vector<WindowHandle>{3}));

  // Without an owner there is nothing to repaint; the first cancel leaves the path empty.
  ws.openFileAnswers.push_back({false, "", 0});
  EXPECT_FALSE(chooseWorksheetFile(ws, kNoWindow, fileDialogPath, chosenPath));
  EXPECT_EQ(ws.invalidated.size(), 1u);
  EXPECT_EQ(chosenPath, "");
}

// The loaded worksheet is never an output: a results file (or graph file) of its name is
// refused with a box, and the data stays as it was.
TEST_F(MainWindowTest, AResultsFileThatIsTheLoadedWorksheetIsRefusedWithABox) {
  const fs::path sheet = writeSheet("LAB.WK1", sixColumnSheet());
  const std::string data = fileText(sheet);
  ws_.openFileAnswers.push_back({true, sheet.string(), 0});
  panelClick(CommandId::kLoad);
  panel([&](ScriptedDialog& d) {
    state_.resultsPath = (dir_ / "." / "LAB.WK1").string();
    d.click(CommandId::kCalculate);
  });
  ws_.dialogScripts.push_back([](ScriptedDialog& d) {
    d.selectLines(kSelectListId, {1, 2});
    d.click(1);
  });
  panelClick(CommandId::kQuit);
  EXPECT_EQ(WinMain(ws_, state_), 0);
  const std::string expected = "Can not open outputfile\n" + (dir_ / "." / "LAB.WK1").string() +
                               ": it is the worksheet being read; writing there would destroy "
                               "the data";
  EXPECT_NE(std::find_if(ws_.messageBoxes.begin(), ws_.messageBoxes.end(),
                         [&](const RecordedMessageBox& box) { return box.text == expected; }),
            ws_.messageBoxes.end());
  EXPECT_EQ(fileText(sheet), data);
}
