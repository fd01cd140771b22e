#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "paths/dos_path.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

TEST(DosPath, MatchesExistingPartsIgnoringCaseAndKeepsNewOnes) {
  const fs::path root = freshTestDirectory("vdos");
  fs::create_directories(root / "Graphs" / "Run1");
  std::ofstream(root / "Graphs" / "old.pic") << "x";
  std::string base = root.string();

  struct Case {
    std::string typed, expected;
  } cases[] = {
      {"C:" + base + "\\GRAPHS\\RUN1\\3_5.PIC", base + "/Graphs/Run1/3_5.PIC"},
      {base + "/graphs/OLD.PIC", base + "/Graphs/old.pic"},
      {base + "\\NEWDIR\\GRAPHS\\A.PIC", base + "/NEWDIR/GRAPHS/A.PIC"},
      {"c:" + base + "\\Graphs\\", base + "/Graphs"},
  };
  for (const auto& c : cases) EXPECT_EQ(mapDosPath(c.typed), c.expected) << c.typed;
  fs::remove_all(root);
}

TEST(DosPath, RelativeNamesStayRelative) {
  EXPECT_EQ(mapDosPath("NOSUCHDIR\\X.PIC"), "NOSUCHDIR/X.PIC");
  EXPECT_EQ(mapDosPath("A:NAME.PIC"), "NAME.PIC");
}
