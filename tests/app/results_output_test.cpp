// The boxes by which the program tells that the results file cannot be created.
#include "app/results_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scripted_window_system.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

class ResultsOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDirectory("vrout"); }
  void TearDown() override {
    closeResultsFile(results);
    fs::remove_all(dir);
  }

  fs::path dir;
  ScriptedWindowSystem windows;
  AnalysisSettings settings;
  ResultsFile results;
};

TEST_F(ResultsOutputTest, AWritableFileOpensWithTodaysDateAndNoBox) {
  windows.date = {1998, 9, 21};
  const std::string path = (dir / "RESCORR.TMP").string();
  EXPECT_TRUE(openResultsFile(results, windows, 1, settings, path));
  closeResultsFile(results);
  EXPECT_EQ(fileText(path).substr(0, 19), "Printed: 09/21/98\r\n");
  EXPECT_TRUE(writeNothingCalculated(windows, 1, "Disk full?", path));
  EXPECT_EQ(fileText(path), "Nothing calculated");
  EXPECT_TRUE(windows.messageBoxes.empty());
}

TEST_F(ResultsOutputTest, UnwritablePathShowsBoxAndLeavesNothingOpen) {
  const std::string path = (dir / "missing" / "RESCORR.TMP").string();
  EXPECT_FALSE(openResultsFile(results, windows, 7, settings, path));
  EXPECT_EQ(results.file, nullptr);
  ASSERT_EQ(windows.messageBoxes.size(), 1u);
  const RecordedMessageBox& box = windows.messageBoxes[0];
  EXPECT_EQ(box.owner, 7);
  EXPECT_EQ(box.text, "Can not open outputfile");
  EXPECT_EQ(box.title, "Velmora QVD 09/98");
  EXPECT_EQ(box.icon, MessageIcon::Question);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ResultsOutputTest, NothingCalculatedFailureUsesCallersTitle) {
  EXPECT_FALSE(writeNothingCalculated(windows, 1, "Disk full?", (dir / "no" / "R.TMP").string()));
  ASSERT_EQ(windows.messageBoxes.size(), 1u);
  EXPECT_EQ(windows.messageBoxes[0].text, "Can not open outputfile");
  EXPECT_EQ(windows.messageBoxes[0].title, "Disk full?");
  EXPECT_EQ(windows.messageBoxes[0].icon, MessageIcon::Question);
}

}  // namespace
