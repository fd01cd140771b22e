// The WK1 reader and the length fields of the records it reads by their fields: bytes after
// the fields are passed over, fields longer than the length are refused; and files that are
// no Lotus worksheet are refused saying what they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/read_checks.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

// The cell header (format, column, row) of hand-made record bodies.
std::vector<uint8_t> address(uint8_t column, uint8_t row) { return {0xFF, column, 0, row, 0}; }

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<uint8_t> doubleBytes(double value) {
  Wk1Builder b;
  b.putDouble(value);
  return b.bytes;
}

}  // namespace

// Each case writes one record with more bytes than its fields and then a number cell at
// column 3, row 9: both must be read, and the number found where it was written.
TEST(Wk1RecordLengths, BytesAfterTheFieldsArePassedOver) {
  struct Case {
    const char* why;
    void (*records)(Wk1Builder&);  // after the beginning-of-file record
    int column, row;
    double value;       // at column, row after the read
    const char* name;   // of column 1
  } cases[] = {
      {"a range record of 16 bytes, as Quattro Pro writes it",
       [](Wk1Builder& b) {
         b.record(0x06, {0, 0, 0, 0, 3, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         b.integerCell(2, 2, 5);
       },
       2, 2, 5.0, " Noname"},
      {"bytes after a label's NUL",
       [](Wk1Builder& b) {
         b.range(3, 9).record(0x0F, address(1, 0) + std::vector<uint8_t>{'\'', 'D', 'o', 's', 'e', 0,
                                                                         'x', 'y', 0x0E, 0});
       },
       1, 0, kEmptyCell, "'Dose"},
      {"a number cell with two bytes more",
       [](Wk1Builder& b) {
         b.range(3, 9).record(0x0E, address(2, 4) + doubleBytes(2.5) + std::vector<uint8_t>{1, 2});
       },
       2, 4, 2.5, " Noname"},
      {"an integer cell with one byte more",
       [](Wk1Builder& b) { b.range(3, 9).record(0x0D, address(0, 1) + std::vector<uint8_t>{7, 0, 9}); },
       0, 1, 7.0, " Noname"},
      {"a formula cell with bytes after its formula",
       [](Wk1Builder& b) {
         b.range(3, 9).record(0x10, address(1, 3) + doubleBytes(-4.25) +
                                        std::vector<uint8_t>{2, 0, 0x01, 0x03, 0xAA, 0xBB, 0xCC});
       },
       1, 3, -4.25, " Noname"},
      {"a blank cell with padding",
       [](Wk1Builder& b) { b.range(3, 9).numberCell(1, 1, 3.0).record(0x0C, address(1, 1) + std::vector<uint8_t>{0, 0}); },
       1, 1, kEmptyCell, " Noname"},
      {"a second beginning-of-file record of 4 bytes",
       [](Wk1Builder& b) { b.record(0x00, {0x06, 0x04, 0x00, 0x00}).range(3, 9); },
       3, 9, 1.5, " Noname"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Wk1Builder b;
    b.beginningOfFile();
    c.records(b);
    b.numberCell(3, 9, 1.5).endOfFile();
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
    EXPECT_EQ(sheet.rowCount, 10);
    EXPECT_EQ(sheet.columnCount, 4);
    EXPECT_EQ(sheetCell(sheet, c.column, c.row), c.value);
    EXPECT_EQ(sheetCell(sheet, 3, 9), 1.5) << "the record after it is read in step";
    EXPECT_EQ(sheet.columnNames[1], c.name);
  }
}

// A record that loads today keeps loading to the same worksheet: the builder writes the true
// length of every record, and every field record is read exactly as before.
TEST(Wk1RecordLengths, FilesWhoseLengthsMatchLoadAsBefore) {
  Wk1Builder b;
  b.beginningOfFile().range(2, 3).labelCell(0, 0, "'Name").labelCell(1, 0, "^Other");
  b.integerCell(0, 1, 4).numberCell(1, 2, 0.1).formulaCell(2, 3, 9.5).blankCell(2, 3);
  b.formulaCell(2, 2, 8.0).endOfFile();
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << reason;
  EXPECT_EQ(sheetCell(sheet, 0, 1), 4.0);
  EXPECT_EQ(sheetCell(sheet, 1, 2), 0.1);
  EXPECT_EQ(sheetCell(sheet, 2, 2), 8.0);
  EXPECT_EQ(sheetCell(sheet, 2, 3), kEmptyCell);
  EXPECT_EQ(sheet.columnNames[1], "^Other");
  EXPECT_EQ(sheet.lastDataRow, 3);
  EXPECT_EQ(sheet.lastLabelledColumn, 1);
}

TEST(Wk1RecordLengths, ALengthShorterThanTheFieldsIsADamagedFile) {
  // The beginning-of-file record takes bytes 0..5 and the range record 6..17.
  const auto head = [] {
    Wk1Builder b;
    b.beginningOfFile().range(3, 9);
    return b;
  };
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"a range record declaring 6 bytes",
       Wk1Builder().beginningOfFile().record(0x06, 6, {0, 0, 0, 0, 3, 0, 9, 0}).endOfFile().bytes,
       "the range record at byte 6 declares a length of 6, shorter than its fields (8 bytes)"},
      {"a number cell declaring 12 bytes",
       head().record(0x0E, 12, address(1, 1) + doubleBytes(2.0)).endOfFile().bytes,
       "the number cell at byte 18 declares a length of 12, shorter than its fields (13 bytes)"},
      {"an integer cell declaring none",
       head().record(0x0D, 0, address(1, 1) + std::vector<uint8_t>{1, 0}).endOfFile().bytes,
       "the integer cell at byte 18 declares a length of 0, shorter than its fields (7 bytes)"},
      {"a label whose NUL lies past its length",
       head().record(0x0F, 7, address(1, 0) + std::vector<uint8_t>{'\'', 'A', 'B', 0}).endOfFile().bytes,
       "the label cell at byte 18 declares a length of 7, shorter than its fields (9 bytes)"},
      {"a formula longer than its record",
       head().record(0x10, 17, address(1, 1) + doubleBytes(1.0) + std::vector<uint8_t>{4, 0, 1, 2, 3, 4})
           .endOfFile().bytes,
       "the formula cell at byte 18 declares a length of 17, shorter than its fields (19 bytes)"},
      {"a blank cell declaring 4 bytes", head().record(0x0C, 4, address(1, 1)).endOfFile().bytes,
       "the blank cell at byte 18 declares a length of 4, shorter than its fields (5 bytes)"},
      {"a longer length than the file holds",
       head().record(0x0E, 20, address(1, 1) + doubleBytes(2.0)).bytes,
       "the file ends inside a number cell at byte 18"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    expectRefused(readWk1Vector(c.bytes, sheet, reason), sheet, reason, c.reason);
  }
}

// The first record must be a beginning-of-file record with a WKS/WK1 version; what else a
// file is shows in the reason when its first bytes tell.
TEST(Wk1Reader, AFileThatIsNoLotusWorksheetIsRefusedSayingWhatItIs) {
  const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  // A 1-2-3 release 3 header: BOF of 26 bytes, version 0x1000; release 4 gives 0x1002.
  std::vector<uint8_t> wk3 = {0x00, 0x00, 0x1A, 0x00, 0x00, 0x10, 0x04, 0x00};
  wk3.resize(30, 0);
  std::vector<uint8_t> wk4 = wk3;
  wk4[4] = 0x02;
  std::vector<uint8_t> ole = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  ole.resize(512, 0);
  std::vector<uint8_t> xls = ole;
  for (const char ch : std::string("Workbook")) xls.insert(xls.end(), {static_cast<uint8_t>(ch), 0});
  std::vector<uint8_t> worksCompound = ole;
  for (const char ch : std::string("WksSSWorkBook"))
    worksCompound.insert(worksCompound.end(), {static_cast<uint8_t>(ch), 0});
  const std::string saveAs = ", which cannot be read: save it as .WK1, .CSV, .XLSX or .ODS";
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"1-2-3 release 3", wk3, "the file is a 1-2-3 release 3/4 worksheet (.WK3/.WK4)" + saveAs},
      {"1-2-3 release 4", wk4, "the file is a 1-2-3 release 3/4 worksheet (.WK3/.WK4)" + saveAs},
      {"a Quattro Pro notebook's version", {0x00, 0x00, 0x02, 0x00, 0x20, 0x51, 0x01, 0x00, 0x00, 0x00},
       "the file is not a Lotus 1-2-3 worksheet: its beginning-of-file record gives the version "
       "0x5120, where WKS and WK1 files give 0x0404 to 0x0406"},
      {"Works for Windows", {0xFF, 0x00, 0x02, 0x00, 0x04, 0x04, 0x01, 0x00, 0x00, 0x00},
       "the file is a Works spreadsheet" + saveAs},
      {"a Works spreadsheet in a compound file", worksCompound, "the file is a Works spreadsheet" + saveAs},
      {"Excel 97-2003", xls, "the file is an Excel 97-2003 workbook (.XLS)" + saveAs},
      {"another compound file", ole,
       "the file is an OLE compound document (an older Office or Works file)" + saveAs},
      {"a CSV file", bytes("Sample,Glucose\r\n1,5.5\r\n"),
       "the file is a CSV or text file, not a Lotus 1-2-3 worksheet"},
      {"a zip archive", bytes(std::string("PK\x03\x04", 4) + std::string(26, '\0')),
       "the file is a zip-based spreadsheet (XLSX or ODS), not a Lotus 1-2-3 worksheet"},
      {"a PDF", bytes("%PDF-1.7\n%\xE2\xE3\n"), "the file is a PDF document" + saveAs},
      {"an HTML page", bytes("<!DOCTYPE html><html><table>"), "the file is an XML or HTML file" + saveAs},
      {"a PNG image", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D},
       "the file is not a Lotus 1-2-3 worksheet, and no text file either: it holds a NUL byte "
       "at offset 8 (line 3)"},
      {"a record other than beginning-of-file first",
       Wk1Builder().range(3, 9).endOfFile().bytes,
       "the file is not a Lotus 1-2-3 worksheet, and no text file either: it holds a NUL byte "
       "at offset 1 (line 1)"},
      // Text files that are no text to the CSV reader: what was found, and where.
      {"a CSV file with a NUL byte", bytes(std::string("a,b\n1,2\n3\0,4\n", 13)),
       "the file is not a Lotus 1-2-3 worksheet, and no text file either: it holds a NUL byte "
       "at offset 9 (line 3)"},
      {"UTF-16LE without a mark", bytes(std::string("x\0,\0y\0\n\0001\0,\0002\0\n\0", 16)),
       "the file is not a Lotus 1-2-3 worksheet, and no text file either: it looks like UTF-16 "
       "text without a byte-order mark (little-endian: a NUL byte at every odd offset of its "
       "first 16 bytes); save it as UTF-8, or as UTF-16 with the mark"},
      {"UTF-16BE without a mark", bytes(std::string("\0x\0,\0y\0\n\0001\0,\0002\0\n", 16)),
       "the file is not a Lotus 1-2-3 worksheet, and no text file either: it looks like UTF-16 "
       "text without a byte-order mark (big-endian: a NUL byte at every even offset of its "
       "first 16 bytes); save it as UTF-8, or as UTF-16 with the mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    expectRefused(readWk1Vector(c.bytes, sheet, reason), sheet, reason, c.reason);
  }
  // The three worksheet versions are read.
  for (const int version : {0x0404, 0x0405, 0x0406}) {
    Wk1Builder b;
    b.beginningOfFile(static_cast<int16_t>(version)).range(1, 1).numberCell(1, 1, 2.0).endOfFile();
    Worksheet sheet;
    std::string reason;
    EXPECT_TRUE(readWk1Vector(b.bytes, sheet, reason)) << version << ": " << reason;
  }
}
