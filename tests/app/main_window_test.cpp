#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "support/scripted_window_system.h"
#include "support/wk1_builder.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs each test in a fresh directory that is both the real and the scripted current one.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("velmora_main_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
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
  b.beginningOfFile().range(0, 0, 6, 5);
  const char* names[] = {"'Sample", "'Glucose", "'Lactate", "'Urea", "'Creat", "'Sodium", "'K"};
  for (int c = 0; c < 7; ++c) b.label(c, 0, names[c]);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c < 7; ++c) b.number(c, r, r * 1.5 + c);
  return b.endOfFile().bytes();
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
    d.selectLines(101, {0, 3, 5});
    d.click(1);
  });
  std::vector<int16_t> selectionSeen;
  panel([this, &selectionSeen](ScriptedDialog& d) {
    selectionSeen.assign(state_.worksheet.selection.begin(),
                         state_.worksheet.selection.begin() + 4);
    d.type(122, "NO-SUCH-EDITOR-VELMORA");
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
  EXPECT_EQ(countDialogs("KNOPPEN"), 7);
  EXPECT_EQ(countDialogs("LISTSELECT"), 1);

  // The damaged file left nothing loaded.
  EXPECT_EQ(state_.flags.dataLoaded, 0);
  EXPECT_EQ(state_.worksheet.worksheetAllocated, 0);

  EXPECT_EQ(readFile(dir_ / "RESCORR.TMP"), "Nothing calculated");
  EXPECT_EQ(readFile(dir_ / "ZELPO.ADJ"), "NO-SUCH-EDITOR-VELMORA,Editor\r\r\n1,Programstarted\r\r\n");
}

TEST(MainWindowTitle, FormatsNameVersionAndCount) {
  EXPECT_EQ(mainTitleText("", 12), "File:(untitled) Version:Sep 21 1998  S12");
  EXPECT_EQ(mainTitleText("/data/LAB.WK1", 3), "File:/data/LAB.WK1 Version:Sep 21 1998  S3");
}
