#include "worksheet/wk1_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/read_checks.h"
#include "support/wk1_builder.h"
#include "support/test_directory.h"

namespace {

// A sheet of columns 0..3 and rows 0..9 with its BOF and range records.
Wk1Builder smallSheet() {
  Wk1Builder b;
  b.beginningOfFile().range(3, 9);
  return b;
}

// Cells of columns 0..columnCount and rows 0..rowCount that differ from the empty marker.
int filledCells(const Worksheet& sheet) {
  int n = 0;
  for (const auto& column : sheet.values)
    for (double v : column) n += v != kEmptyCell;
  return n;
}

}  // namespace

TEST(Wk1Reader, ReadsEveryCellKindAndSkipsOtherRecords) {
  Wk1Builder b = smallSheet();
  b.record(0x0B, {})                          // an unknown record of length 0
      .record(0x08, {0x00, 0x00, 0x0C})       // column width: skipped by its length
      .labelCell(1, 0, "'Weight")
      .labelCell(2, 0, "^Height")
      .integerCell(1, 1, 72)
      .integerCell(1, 2, -1)                  // the bytes FF FF
      .numberCell(2, 1, 1.8125)
      .formulaCell(2, 2, 1.75, {0x00, 0x01, 0x02, 0x03, 0x04, 0x03})
      .labelCell(0, 2, "'row two")
      .blankCell(3, 3)
      .endOfFile();
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
  EXPECT_EQ(sheet.rowCount, 10);
  EXPECT_EQ(sheet.columnCount, 4);
  EXPECT_EQ(sheetCell(sheet, 1, 1), 72.0);
  EXPECT_EQ(sheetCell(sheet, 1, 2), -1.0);
  EXPECT_EQ(sheetCell(sheet, 2, 1), 1.8125);
  EXPECT_EQ(sheetCell(sheet, 2, 2), 1.75);
  EXPECT_EQ(sheetCell(sheet, 0, 2), kEmptyCell);
  EXPECT_EQ(sheetCell(sheet, 3, 3), kEmptyCell);
  EXPECT_EQ(filledCells(sheet), 4);
  EXPECT_EQ(sheet.columnNames[1], "'Weight");
  EXPECT_EQ(sheet.columnNames[2], "^Height");
  EXPECT_EQ(sheet.columnNames[0], " Noname");
  EXPECT_EQ(sheet.columnNames[3], " Noname");
  EXPECT_EQ(sheet.lastDataRow, 2);
  EXPECT_EQ(sheet.lastLabelledColumn, 2);
}

TEST(Wk1Reader, TheLastRecordForACellWins) {
  struct Case {
    const char* why;
    void (*records)(Wk1Builder&);
    double expected;
  } cases[] = {
      {"blank after number", [](Wk1Builder& b) { b.numberCell(1, 4, 2.5).blankCell(1, 4); },
       kEmptyCell},
      {"label after integer", [](Wk1Builder& b) { b.integerCell(1, 4, 9).labelCell(1, 4, "'x"); },
       kEmptyCell},
      {"number after label", [](Wk1Builder& b) { b.labelCell(1, 4, "'x").numberCell(1, 4, 2.5); },
       2.5},
      {"formula after number",
       [](Wk1Builder& b) { b.numberCell(1, 4, 2.5).formulaCell(1, 4, -3.0); }, -3.0},
      {"number equal to the marker reads as empty",
       [](Wk1Builder& b) { b.numberCell(1, 4, -107374176.0); }, kEmptyCell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Wk1Builder b = smallSheet();
    c.records(b);
    b.endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheetCell(sheet, 1, 4), c.expected);
  }
}

TEST(Wk1Reader, ColumnNamesComeFromRowZeroLabels) {
  struct Case {
    std::vector<std::string> labels;  // row 0 labels of column 1, in file order
    std::string stored, shown;
    const char* why;
  } cases[] = {
      {{"'Weight"}, "'Weight", "Weight", "prefix kept in the slot"},
      {{"'ABCDEFGHIJKLMNOPQRSTUVWXYZabc"}, "'ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU",
       "30 characters keep their first 22"},
      {{"\"1234567890123456789012"}, "\"123456789012345678901", "123456789012345678901",
       "23 characters keep 22"},
      {{""}, " Noname", "Noname", "an empty text stores nothing"},
      {{"'"}, "'", "", "only the prefix: shows as empty"},
      {{"'Long first name", "^Short"}, "^Short", "Short", "a later label replaces the name"},
      {{"'First", ""}, "'First", "First", "a later empty label leaves the name"},
      {{"'Gr\xB5\xE9"}, "'Gr\xB5\xE9", "Gr\xB5\xE9", "bytes above 127 are kept as they are"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Wk1Builder b = smallSheet();
    for (const auto& text : c.labels) b.labelCell(1, 0, text);
    b.labelCell(2, 5, "'not a name").endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheet.columnNames[1], c.stored);
    EXPECT_EQ(sheet.columnNames[1].substr(1), c.shown);
    EXPECT_EQ(sheet.columnNames[2], " Noname");
    EXPECT_EQ(sheet.lastLabelledColumn, 2) << "labels in any row count";
  }
}

// Cells outside the declared range, at either end, change nothing; their bytes are consumed,
// so the cell after them is still read.
TEST(Wk1Reader, CellsOutsideTheRangeAreIgnoredAtBothEnds) {
  struct Case {
    int16_t column, row;
  } addresses[] = {{4, 1}, {1, 10}, {-1, 1}, {1, -1}, {-1, 0}, {300, 0}, {-32768, -32768}};
  struct Kind {
    const char* name;
    void (*write)(Wk1Builder&, int16_t, int16_t);
  } kinds[] = {
      {"integer", [](Wk1Builder& b, int16_t c, int16_t r) { b.integerCell(c, r, 5); }},
      {"number", [](Wk1Builder& b, int16_t c, int16_t r) { b.numberCell(c, r, 5.0); }},
      {"formula", [](Wk1Builder& b, int16_t c, int16_t r) { b.formulaCell(c, r, 5.0); }},
      {"label", [](Wk1Builder& b, int16_t c, int16_t r) { b.labelCell(c, r, "'Outside"); }},
      {"blank", [](Wk1Builder& b, int16_t c, int16_t r) { b.blankCell(c, r); }},
  };
  for (const auto& kind : kinds) {
    for (const auto& a : addresses) {
      SCOPED_TRACE(std::string(kind.name) + " at column " + std::to_string(a.column) + ", row " +
                   std::to_string(a.row));
      Wk1Builder b = smallSheet();
      b.integerCell(0, 1, 7);
      kind.write(b, a.column, a.row);
      b.integerCell(0, 2, 8).endOfFile();
      Worksheet sheet;
      std::string reason;
      ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
      EXPECT_EQ(filledCells(sheet), 2);
      EXPECT_EQ(sheetCell(sheet, 0, 2), 8.0);
      EXPECT_EQ(sheet.lastDataRow, 2);
      EXPECT_EQ(sheet.lastLabelledColumn, 0);
      for (const auto& name : sheet.columnNames) EXPECT_EQ(name, " Noname");
    }
  }
}

TEST(Wk1Reader, NonFiniteValuesAreStoredAsEmpty) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  double lotusNa = 0.0;  // a Lotus NA pattern: all exponent and fraction bits set
  const uint64_t naBits = 0xFFFFFFFFFFFFFFFFull;
  std::memcpy(&lotusNa, &naBits, sizeof lotusNa);
  struct Case {
    const char* why;
    bool formula;
    double value;
  } cases[] = {
      {"number +inf", false, inf},   {"number -inf", false, -inf},
      {"number NaN", false, nan},    {"number NA pattern", false, lotusNa},
      {"formula +inf", true, inf},   {"formula NaN", true, nan},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Wk1Builder b = smallSheet();
    b.numberCell(1, 3, 4.0);
    if (c.formula) {
      b.formulaCell(1, 3, c.value);
    } else {
      b.numberCell(1, 3, c.value);
    }
    b.endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheetCell(sheet, 1, 3), kEmptyCell);
    EXPECT_EQ(sheet.lastDataRow, 3);
  }
}

TEST(Wk1Reader, RangeRecordRules) {
  {
    SCOPED_TRACE("end row 0 gives one row, the names row");
    Wk1Builder b;
    b.beginningOfFile().range(2, 0).labelCell(1, 0, "'Only").integerCell(1, 1, 3).endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheet.rowCount, 1);
    EXPECT_EQ(sheet.lastDataRow, 0);
    EXPECT_EQ(filledCells(sheet), 0);
    EXPECT_EQ(sheet.columnNames[1], "'Only");
  }
  {
    SCOPED_TRACE("a second range record is passed over; the first stands");
    Wk1Builder b = smallSheet();
    b.numberCell(1, 1, 2.0).range(100, 100).numberCell(1, 2, 3.0).endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheet.rowCount, 10);
    EXPECT_EQ(sheet.columnCount, 4);
    EXPECT_EQ(sheetCell(sheet, 1, 1), 2.0);
    EXPECT_EQ(sheetCell(sheet, 1, 2), 3.0);
  }
  {
    SCOPED_TRACE("the format's full size, with its far corner filled");
    Wk1Builder b;
    b.beginningOfFile().range(255, 8191).numberCell(255, 8191, 6.5).endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheet.rowCount, 8192);
    EXPECT_EQ(sheet.columnCount, 256);
    EXPECT_EQ(sheetCell(sheet, 255, 8191), 6.5);
    EXPECT_EQ(sheet.lastDataRow, 8191);
  }
}

// Each damaged file is refused with the reason the user will read, and no worksheet is left.
TEST(Wk1Reader, DamagedFilesAreRefusedWithAReason) {
  // The BOF record takes bytes 0..5 and the range record 6..17, so the first record after
  // them starts at byte 18.
  auto head = [] { return smallSheet(); };
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"empty file", {}, "the file ends without its end-of-file record"},
      {"no end-of-file record", head().numberCell(1, 1, 2.0).bytes,
       "the file ends without its end-of-file record"},
      {"half an opcode", head().putBytes({0x0E}).bytes,
       "the file ends inside a record header at byte 18"},
      {"opcode without its length", head().put16(0x0E).bytes,
       "the file ends inside a record header at byte 18"},
      {"negative length", head().record(0x0E, -3, {}).endOfFile().bytes,
       "the number cell at byte 18 declares a negative length (-3)"},
      {"length of 32768 or more", head().record(0x99, -32768, {}).endOfFile().bytes,
       "the record of type 0x0099 at byte 18 declares a negative length (-32768)"},
      {"truncated beginning of file", Wk1Builder().record(0x00, 2, {0x06}).bytes,
       "the file ends inside a beginning-of-file record at byte 0"},
      {"truncated range", Wk1Builder().beginningOfFile().record(0x06, 8, {0, 0, 0, 0, 3}).bytes,
       "the file ends inside a range record at byte 6"},
      {"truncated number", [&] {
         auto b = head().numberCell(1, 1, 2.0);
         b.bytes.resize(b.bytes.size() - 1);
         return b.bytes;
       }(),
       "the file ends inside a number cell at byte 18"},
      {"truncated integer", head().record(0x0D, 7, {0xFF, 1, 0, 1, 0, 5}).bytes,
       "the file ends inside an integer cell at byte 18"},
      {"cell address cut short", head().record(0x0C, 5, {0xFF, 1, 0, 1}).bytes,
       "the file ends inside a blank cell at byte 18"},
      {"label without its NUL", head().record(0x0F, 9, {0xFF, 1, 0, 0, 0, '\'', 'a', 'b'}).bytes,
       "the file ends inside a label cell at byte 18"},
      {"formula bytes cut short", [&] {
         auto b = head().formulaCell(1, 1, 2.0, {1, 2, 3, 4});
         b.bytes.resize(b.bytes.size() - 2);
         return b.bytes;
       }(),
       "the file ends inside a formula cell at byte 18"},
      {"unknown record longer than the file", head().record(0x25, 40, {1, 2, 3}).bytes,
       "the file ends inside a record of type 0x0025 at byte 18"},
      {"cell before the range record", Wk1Builder().beginningOfFile().numberCell(1, 1, 2.0)
                                           .range(3, 9).endOfFile().bytes,
       "the number cell at byte 6 comes before the range record"},
      {"label before the range record",
       Wk1Builder().beginningOfFile().labelCell(0, 0, "'A").endOfFile().bytes,
       "the label cell at byte 6 comes before the range record"},
      {"range with end column 256",
       Wk1Builder().beginningOfFile().range(256, 9).endOfFile().bytes,
       "the declared range of 257 columns and 10 rows is outside 1 to 256 columns and 1 to "
       "8192 rows"},
      {"range with end row 8192",
       Wk1Builder().beginningOfFile().range(3, 8192).endOfFile().bytes,
       "the declared range of 4 columns and 8193 rows is outside 1 to 256 columns and 1 to "
       "8192 rows"},
      // Row and column numbers are unsigned 16-bit: 0xFFFF is row 65535, never -1.
      {"range with end row 0xFFFF",
       Wk1Builder().beginningOfFile().range(3, -1).endOfFile().bytes,
       "the declared range of 4 columns and 65536 rows is outside 1 to 256 columns and 1 to "
       "8192 rows"},
      {"range with end column 0xFFFE",
       Wk1Builder().beginningOfFile().range(-2, 5).endOfFile().bytes,
       "the declared range of 65535 columns and 6 rows is outside 1 to 256 columns and 1 to "
       "8192 rows"},
      {"range of 256 x 65535 cells",
       Wk1Builder().beginningOfFile().range(255, -2).endOfFile().bytes,
       "the declared range of 256 columns and 65535 rows is outside 1 to 256 columns and 1 to "
       "8192 rows"},
      {"no range record", Wk1Builder().beginningOfFile().record(0x08, {0, 0, 9}).endOfFile().bytes,
       "the file has no range record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    expectRefused(readWk1Vector(c.bytes, sheet, reason), sheet, reason, c.reason);
    EXPECT_TRUE(sheet.values.empty());
  }
}

// Every cut of a sound file is refused, except a cut that keeps the end-of-file opcode.
TEST(Wk1Reader, EveryTruncationIsRefused) {
  Wk1Builder b = smallSheet();
  b.labelCell(1, 0, "'Name").integerCell(1, 1, 3).numberCell(1, 2, 4.5).formulaCell(1, 3, 6.0)
      .blankCell(1, 4).record(0x08, {0, 0, 9}).endOfFile();
  for (std::size_t size = 0; size + 2 < b.bytes.size(); ++size) {
    Worksheet sheet;
    std::string reason;
    std::vector<uint8_t> cut(b.bytes.begin(), b.bytes.begin() + static_cast<long>(size));
    EXPECT_FALSE(readWk1Vector(cut, sheet, reason)) << size;
    EXPECT_FALSE(reason.empty()) << size;
    EXPECT_EQ(sheet.worksheetAllocated, 0) << size;
  }
  Worksheet sheet;
  std::string reason;
  std::vector<uint8_t> withOpcodeOnly(b.bytes.begin(), b.bytes.end() - 2);
  EXPECT_TRUE(readWk1Vector(withOpcodeOnly, sheet, reason)) << reason;
}

TEST(Wk1Reader, AnEarlierWorksheetIsReplaced) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, 50, 20, reason));
  sheet.values[1][1] = 99.0;
  sheet.lastLabelledColumn = 15;
  ASSERT_TRUE(readWk1Vector(smallSheet().integerCell(2, 2, 1).endOfFile().bytes, sheet, reason));
  EXPECT_EQ(sheet.rowCount, 10);
  EXPECT_EQ(sheet.columnCount, 4);
  EXPECT_EQ(sheetCell(sheet, 1, 1), kEmptyCell);
  EXPECT_EQ(sheet.lastLabelledColumn, 0);
}

TEST(Wk1Reader, ReadsFilesFromDisk) {
  const std::filesystem::path dir = freshTestDirectory("vwk1");
  const std::string path = (dir / "SMALL.WK1").string();
  Wk1Builder b = smallSheet();
  b.labelCell(1, 0, "'Dose").numberCell(1, 5, 0.1).endOfFile();
  ASSERT_TRUE(writeBytesToFile(path, b.bytes));

  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWk1File(path, sheet, reason)) << reason;
  EXPECT_EQ(sheetCell(sheet, 1, 5), 0.1);
  EXPECT_EQ(sheet.columnNames[1], "'Dose");

  EXPECT_FALSE(readWk1File((dir / "MISSING.WK1").string(), sheet, reason));
  EXPECT_EQ(reason, "the file cannot be opened: No such file or directory");
  EXPECT_EQ(sheet.worksheetAllocated, 0);
  EXPECT_FALSE(readWk1File(dir.string(), sheet, reason));
  EXPECT_EQ(reason, "the file cannot be opened: Is a directory");
  std::filesystem::remove_all(dir);
}
