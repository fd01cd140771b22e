// Worksheets saved by real spreadsheet programs. The expected values were read by hand from
// the files' record bytes (opcode, length, format, column, row, value; little-endian).
#include <gtest/gtest.h>

#include <string>

#include "worksheet/wk1_reader.h"

namespace {

struct SampleCell {
  int column, row;
  // Compared for exact equality, so the literals need enough digits to give back the same double.
  double value;  // kEmptyCell: the cell holds no number
  const char* record;
};

struct SampleName {
  int column;
  const char* stored;
};

// The counts are one more than the last column and row the file declares. The last data row can
// lie well below the end of the range: PFVALUES has 101 rows but data only up to row 98, as the
// blanks in row 100 do not count.
struct Sample {
  const char* file;
  int rowCount, columnCount, lastDataRow, lastLabelledColumn, numberCells;
  std::vector<SampleName> names;
  std::vector<SampleCell> cells;
};

// Counts within the declared range only, leaving out the spare column and row. Cells that held
// infinity are stored as the marker, so they are not part of the expected totals.
int numberCells(const Worksheet& sheet) {
  int n = 0;
  for (int32_t c = 0; c < sheet.columnCount; ++c)
    for (int32_t r = 0; r < sheet.rowCount; ++r)
      n += sheet.values[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] != kEmptyCell;
  return n;
}

}  // namespace

TEST(Wk1Samples, RealWorksheetsLoadAsTheirBytesSay) {
  const Sample samples[] = {
      {"KSBASE.WK1", 85, 15, 83, 14, 1060,
       {{0, "'OBSERV"}, {1, "^DATE"}, {6, "^DEPTH"}, {13, "^burp"}, {14, "'KSAV"}},
       {{0, 2, 4001.0, "integer at byte 1258"},
        {6, 2, 32.0, "integer at byte 1344"},
        {0, 48, 4047.0, "integer at byte 14224"},
        {14, 2, 0.25153768659966846, "formula at byte 1488"},
        {13, 42, 1.0, "formula at byte 12708"},
        {8, 47, 46.9, "number"},
        {14, 82, 0.9661037450044327, "number"},
        // The six number cells that hold +infinity (bytes 00 .. 00 F0 7F).
        {6, 35, kEmptyCell, "+inf"},
        {6, 69, kEmptyCell, "+inf"},
        {2, 82, kEmptyCell, "+inf"},
        {3, 82, kEmptyCell, "+inf"},
        {2, 83, kEmptyCell, "+inf"},
        {3, 83, kEmptyCell, "+inf"}}},
      {"PF.WK1", 99, 15, 98, 14, 1234,
       {{0, "^OBS"}, {3, "^W(PF0)"}, {9, "'W(PF2.3)"}, {14, "'W(RING)"}},
       {{0, 1, 6001.0, "number"},
        {11, 46, 245.717, "number at byte 11953"},
        {7, 31, 243.348, "number"},
        {14, 98, 95.291, "number, last row"}}},
      {"PFVALUES.WK1", 101, 19, 98, 18, 1376,
       {{0, "^OBS"}, {1, "'X"}, {8, "'t(PF0)"}, {18, "'REMARKS"}},
       {{10, 97, 0.3673449163619437, "number"},
        {17, 98, 0.1513560362857617, "number"},
        {8, 100, kEmptyCell, "blank at byte 30543"},
        {11, 100, kEmptyCell, "blank at byte 30552"}}},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(s.file);
    Worksheet sheet;
    std::string reason;
    // The sample directory is a string macro that has to be defined when this is compiled;
    // wrapping it in std::string lets the rest of the path be added with +.
    ASSERT_TRUE(readWk1File(std::string(VELMORA_SAMPLES_DIR) + "/" + s.file, sheet, reason))
        << reason;
    EXPECT_EQ(sheet.rowCount, s.rowCount);
    EXPECT_EQ(sheet.columnCount, s.columnCount);
    EXPECT_EQ(sheet.lastDataRow, s.lastDataRow);
    EXPECT_EQ(sheet.lastLabelledColumn, s.lastLabelledColumn);
    // The total catches lost or extra cells that the few listed ones would miss.
    EXPECT_EQ(numberCells(sheet), s.numberCells);
    // Only the listed columns are compared; the others may hold any name.
    for (const auto& n : s.names) {
      EXPECT_EQ(sheet.columnNames[static_cast<std::size_t>(n.column)], n.stored);
    }
    for (const auto& c : s.cells) {
      EXPECT_EQ(sheet.values[static_cast<std::size_t>(c.column)][static_cast<std::size_t>(c.row)],
                c.value)
          << c.record << " at column " << c.column << ", row " << c.row;
    }
  }
}
