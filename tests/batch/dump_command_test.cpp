// Runs the built velmora-batch on files made by the WK1 builder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/wk1_builder.h"
#include "support/test_directory.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

// Each test gets an empty directory of its own and writes its worksheets there. Paths are passed
// in single quotes because the arguments are shell text.
class DumpCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vdump");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(DumpCommand, PrintsTheWorksheetAsJson) {
  // Values whose shortest round-trip text needs all 17 digits, or an exponent.
  const double third = 1.0 / 3.0, sum = 0.1 + 0.2, tiny = -4.9406564584124654e-324;
  Wk1Builder b;
  // range(2, 4) gives the last column and row counted from 0, hence the 3 columns and 5 rows
  // below. The label is split before "e", a hex digit that would otherwise join the escape \xDF.
  b.beginningOfFile().range(2, 4)
      .labelCell(0, 0, "'Patient")
      .labelCell(1, 0, "^Gr\xF6\xDF" "e \xB5g")  // Latin-1: o-umlaut, sharp s, micro sign
      .numberCell(1, 1, third)
      .numberCell(1, 2, sum)
      .integerCell(2, 3, -7)
      .formulaCell(2, 4, tiny)
      .numberCell(2, 1, 1e300)
      .labelCell(0, 3, "'row label")
      .numberCell(9, 9, 5.0)  // outside the range
      .endOfFile();
  const std::string path = (dir / "SHEET.WK1").string();
  ASSERT_TRUE(writeBytesToFile(path, b.bytes));

  const BatchRun r = runBatch("dump '" + path + "'", dir);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto json = nlohmann::json::parse(r.out);
  EXPECT_EQ(json["rowCount"], 5);
  EXPECT_EQ(json["columnCount"], 3);
  EXPECT_EQ(json["lastDataRow"], 4);
  EXPECT_EQ(json["lastLabelledColumn"], 1);

  // name keeps the alignment character in front of the label and shownName drops it. Column 2 has
  // no label and gets a placeholder, which is why lastLabelledColumn is 1.
  const auto expectedColumns = nlohmann::json::parse(R"([
    {"index": 0, "name": "'Patient", "shownName": "Patient"},
    {"index": 1, "name": "^Gr\u00f6\u00dfe \u00b5g", "shownName": "Gr\u00f6\u00dfe \u00b5g"},
    {"index": 2, "name": " Noname", "shownName": "Noname"}])");
  EXPECT_EQ(json["columns"], expectedColumns);

  // Ordered by column and then row, though the builder wrote (2,3) and (2,4) before (2,1). The
  // label in row 3 and the cell outside the range must not appear.
  struct Cell {
    int column, row;
    double value;
  } expected[] = {{1, 1, third}, {1, 2, sum}, {2, 1, 1e300}, {2, 3, -7.0}, {2, 4, tiny}};
  const auto& cells = json["cells"];
  ASSERT_EQ(cells.size(), std::size(expected));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]["column"], expected[i].column) << i;
    EXPECT_EQ(cells[i]["row"], expected[i].row) << i;
    EXPECT_EQ(cells[i]["value"].get<double>(), expected[i].value) << "must read back exactly";
  }
  // The text is checked as well, because a longer decimal would read back as the same double.
  EXPECT_NE(r.out.find("0.30000000000000004"), std::string::npos);
  EXPECT_NE(r.out.find("0.3333333333333333"), std::string::npos);
}

TEST_F(DumpCommand, DamagedOrMissingFilesGiveOneLineAndExitCodeOne) {
  Wk1Builder b;
  b.beginningOfFile().range(2, 4).numberCell(1, 1, 2.0);
  // Cuts into the number cell, the last thing written, as endOfFile() was not called.
  b.bytes.resize(b.bytes.size() - 3);
  const std::string damaged = (dir / "CUT.WK1").string();
  ASSERT_TRUE(writeBytesToFile(damaged, b.bytes));
  const std::string missing = (dir / "NONE.WK1").string();

  struct Case {
    std::string file, message;
  } cases[] = {
      {damaged, "the file ends inside a number cell at byte 18"},
      {missing, "the file cannot be opened: No such file or directory"},
  };
  for (const auto& c : cases) {
    const BatchRun r = runBatch("dump '" + c.file + "'", dir);
    EXPECT_EQ(r.exitCode, 1) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    // Comparing all of stderr shows that there is exactly one line.
    EXPECT_EQ(r.err, "velmora-batch: cannot read " + c.file + ": " + c.message + "\n");
  }
}

TEST_F(DumpCommand, WritesTheLayoutOfAnIndentedDocument) {
  // The dump is streamed; its text must be what the whole document indented by two gives,
  // byte for byte, also for an empty cell list and for numbers that print as null.
  Wk1Builder withCells;
  // JSON has no infinity, so that cell is the one that prints as null; -0.0 must keep its sign.
  withCells.beginningOfFile().range(1, 3)
      .labelCell(0, 0, "'A")
      .numberCell(0, 1, 2.5)
      .numberCell(1, 2, std::numeric_limits<double>::infinity())
      .numberCell(1, 3, -0.0)
      .endOfFile();
  Wk1Builder noCells;
  noCells.beginningOfFile().range(1, 3).labelCell(1, 0, "'only a name").endOfFile();
  for (const auto& [name, sheet] : {std::pair{"CELLS.WK1", &withCells},
                                    std::pair{"NOCELLS.WK1", &noCells}}) {
    const std::string path = (dir / name).string();
    ASSERT_TRUE(writeBytesToFile(path, sheet->bytes));
    const BatchRun r = runBatch("dump '" + path + "'", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // ordered_json keeps the members in the order read. The plain json type sorts them by name,
    // and its text would differ from a correct dump.
    EXPECT_EQ(r.out, nlohmann::ordered_json::parse(r.out).dump(2) + "\n") << name;
  }
}
