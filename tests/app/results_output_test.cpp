// The boxes by which the program tells that the results file cannot be created or
// completed, and that any output could not be written.
#include "app/results_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/scripted_window_system.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

class ResultsOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDirectory("vrout"); }
  void TearDown() override {
    // The file is closed before its folder is removed. Tests that closed it already, or failed to
    // open it, come through here too, so closing has to tolerate a file that is not open.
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
  // The 19 characters are 9 for the label, 8 for the date and 2 for CR LF. The date was set on the
  // scripted windows before opening, so the check does not depend on the clock.
  EXPECT_EQ(fileText(path).substr(0, 19), "Printed: 09/21/98\r\n");
  EXPECT_TRUE(writeNothingCalculated(windows, 1, "Disk full?", path));
  // The text replaces the whole results file and has no line end.
  EXPECT_EQ(fileText(path), "Nothing calculated");
  EXPECT_TRUE(windows.messageBoxes.empty());
}

TEST_F(ResultsOutputTest, UnwritablePathShowsBoxAndLeavesNothingOpen) {
  // The parent folder does not exist, so the file cannot be created; owner 7 must come back in the
  // box.
  const std::string path = (dir / "missing" / "RESCORR.TMP").string();
  EXPECT_FALSE(openResultsFile(results, windows, 7, settings, path));
  EXPECT_FALSE(results.open);
  ASSERT_EQ(windows.messageBoxes.size(), 1u);
  const RecordedMessageBox& box = windows.messageBoxes[0];
  EXPECT_EQ(box.owner, 7);
  EXPECT_EQ(box.text, "Can not open outputfile\n" + path + ": No such file or directory");
  EXPECT_EQ(box.title, "Velmora QVD 09/98");
  EXPECT_EQ(box.icon, MessageIcon::Question);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ResultsOutputTest, NothingCalculatedFailureUsesCallersTitle) {
  const std::string missing = (dir / "no" / "R.TMP").string();
  // The same failure as for openResultsFile, except that the title comes from the caller.
  EXPECT_FALSE(writeNothingCalculated(windows, 1, "Disk full?", missing));
  ASSERT_EQ(windows.messageBoxes.size(), 1u);
  EXPECT_EQ(windows.messageBoxes[0].text,
            "Can not open outputfile\n" + missing + ": No such file or directory");
  EXPECT_EQ(windows.messageBoxes[0].title, "Disk full?");
  EXPECT_EQ(windows.messageBoxes[0].icon, MessageIcon::Question);
}

TEST_F(ResultsOutputTest, AResultsFileThatCannotBeCompletedIsToldAndTheEarlierOneKept) {
  const std::string path = (dir / "RESCORR.TMP").string();
  std::ofstream(path, std::ios::binary) << "earlier";
  ASSERT_TRUE(openResultsFile(results, windows, 1, settings, path));
  // Marks the run as stopped early. Closing must then give up the new text and return false,
  // leaving the bytes that were there before opening; this also shows that opening does not
  // truncate the existing file.
  results.cutOff = true;
  EXPECT_FALSE(closeResultsFile(results, windows, 3));
  EXPECT_EQ(fileText(path), "earlier");
  ASSERT_EQ(windows.messageBoxes.size(), 1u);
  // Owner 3 was given to closeResultsFile and 1 to openResultsFile, so the box belongs to the
  // closing call.
  EXPECT_EQ(windows.messageBoxes[0].owner, 3);
  EXPECT_EQ(windows.messageBoxes[0].title, "Output error");
  EXPECT_EQ(windows.messageBoxes[0].icon, MessageIcon::Stop);
  EXPECT_EQ(windows.messageBoxes[0].text, "Can not write " + path +
                                              ":\nthe run stopped before its end\n"
                                              "The earlier file is left as it was.");
}

TEST(OutputFailureBox, SaysDiskFullOnlyWhenTheDiskIsFull) {
  struct Case {
    // Holds the path, the system's words, the errno value and a flag that adds the line about the
    // earlier file.
    OutputFailure failure;
    const char* text;
  };
  // Reasons a user acts on in plain words, the system's words otherwise.
  const Case cases[] = {
      {{"3_5.PIC", "No space left on device", ENOSPC, true},
       "Disk Full\n3_5.PIC: No space left on device\nThe earlier file is left as it was."},
      {{"R.TMP", "Disk quota exceeded", EDQUOT, false}, "Disk Full\nR.TMP: Disk quota exceeded"},
      {{"g/3_5.PIC", "No such file or directory", ENOENT, false},
       "Can not write g/3_5.PIC:\nthe folder does not exist"},
      {{"g/3_5.PIC", "Permission denied (a new file in g/)", EACCES, false},
       "Can not write g/3_5.PIC:\npermission denied"},
      {{"/dev/sda", "Input/output error", EIO, false}, "Can not write /dev/sda:\nInput/output error"},
  };
  // The errno value picks the wording: ENOSPC and EDQUOT give Disk Full, ENOENT and EACCES a plain
  // phrase in place of the system's words, and EIO keeps those words.
  for (const Case& c : cases) EXPECT_EQ(outputFailureBoxText(c.failure), c.text);
}

}  // namespace
