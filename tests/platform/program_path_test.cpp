#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "paths/program_path.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

void makeFile(const fs::path& path, bool executable) {
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
}

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

TEST(ProgramPath, ExactNamesWinOverCaseInsensitiveOnesAcrossFolders) {
  const fs::path root = freshTestDirectory("vprog");
  fs::create_directories(root / "one");
  fs::create_directories(root / "two");
  fs::create_directories(root / "two" / "folderprog");
  makeFile(root / "one" / "GEdit", true);
  makeFile(root / "two" / "gedit", true);
  makeFile(root / "one" / "notes", false);
  makeFile(root / "two" / "Notes", true);
  const std::string one = (root / "one").string(), two = (root / "two").string();
  const std::string path = one + ":" + two;

  struct Case {
    std::string name, expected, why;
  } cases[] = {
      {"gedit", two + "/gedit", "an exact name in a later folder beats a case match"},
      {"GEDIT", one + "/GEdit", "no exact name: the first folder with a case match"},
      {"NOTES", two + "/Notes", "files without execute permission are passed over"},
      {"notes", two + "/Notes", "an exact but non-executable name falls back to case"},
      {"folderprog", "", "a folder is not a program"},
      {"missing", "", "nothing of that name"},
      {"", "", "no name"},
      {two + "/gedit", two + "/gedit", "a path is taken as written"},
      {upper(two) + "/GEDIT", two + "/gedit", "a DOS-style path is matched ignoring case"},
      {"C:" + upper(one) + "\\GEDIT", one + "/GEdit", "backslashes and a drive letter"},
      {one + "/notes", "", "a path to a non-executable file"},
  };
  for (const auto& c : cases) EXPECT_EQ(findProgram(c.name, path), c.expected) << c.why;
  EXPECT_EQ(findProgram("gedit", ""), "") << "an empty PATH only searches the current folder";
  fs::remove_all(root);
}
