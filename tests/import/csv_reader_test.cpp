// Delimited text read into the worksheet: the dialects labs' files come in, the RFC 4180
// quoting rules, numbers as strtod reads them, and the files that are refused.
#include "import/csv_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/read_checks.h"

namespace {

struct Cell {
  int column, row;
  double value;
};

// The cells holding numbers, column by column, as the dump lists them.
std::vector<Cell> numberCells(const Worksheet& sheet) {
  std::vector<Cell> cells;
  for (int c = 0; c < sheet.columnCount; ++c)
    for (int r = 0; r < sheet.rowCount; ++r) {
      const double v = sheet.values[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      if (v != kEmptyCell) cells.push_back({c, r, v});
    }
  return cells;
}

bool readText(const std::string& text, Worksheet& sheet, std::string& reason) {
  return readCsvBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), sheet, reason);
}

std::string utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

}  // namespace

TEST(CsvDialect, TheSeparatorIsToldFromTheFirstRecords) {
  struct Case {
    const char* text;
    char separator;
    const char* why;
  } cases[] = {
      {"a,b\n1,2\n", ',', "plain comma"},
      {"a;b\n1,5;2,5\n", ';', "semicolons split alike, the decimal commas do not"},
      {"a\tb\n1\t2\n", '\t', "tab"},
      {"a\tb,c\n1\t2,5\n", '\t', "a tab before a comma when both split alike"},
      {"\"x,y\";z\n1;2\n", ';', "a comma inside quotes does not count"},
      {"\"a\nb\",c\n1,2\n", ',', "a quoted line break stays in its record"},
      {"Dose;mg,Weight\n1,2\n3,4\n", ',', "a semicolon in one name only"},
      {"a;b;c\n1;2\n", ';', "ragged records: the most frequent in the first"},
      {"Glucose\n5.5\n6.1\n", ',', "one column: the comma"},
      {"", ',', "an empty text"},
      {"\n\na;b\n\n1;2\n", ';', "blank lines are no records for the count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const CsvDialect dialect = detectCsvDialect(c.text);
    EXPECT_EQ(dialect.separator, c.separator);
    EXPECT_EQ(dialect.decimalComma, c.separator == ';');
  }
}

// One case per rule; the expected cells were worked out by hand from the text.
TEST(CsvReader, ReadsNamesNumbersAndLabelsOfEveryDialect) {
  struct Case {
    const char* why;
    std::string text;
    std::vector<std::string> names;  // stored slots of columns 0..
    std::vector<Cell> cells;         // every number cell
    int rowCount, columnCount, lastDataRow, lastLabelledColumn;
  } cases[] = {
      {"comma, CR LF", "Sample,Glucose\r\n1,5.5\r\n2,6.25\r\n", {"'Sample", "'Glucose"},
       {{0, 1, 1}, {0, 2, 2}, {1, 1, 5.5}, {1, 2, 6.25}}, 3, 2, 2, 1},
      {"LF and lone CR line ends, no final line end", "a,b\n1,2\r3,4\r\n5,6", {"'a", "'b"},
       {{0, 1, 1}, {0, 2, 3}, {0, 3, 5}, {1, 1, 2}, {1, 2, 4}, {1, 3, 6}}, 4, 2, 3, 1},
      {"RFC 4180 quoting: separators, doubled quotes and line breaks in fields",
       "\"Dose, mg\",\"He said \"\"hi\"\"\",\"two\r\nlines\"\n\"1,5\",2,\"3\"\n",
       {"'Dose, mg", "'He said \"hi\"", "'two lines"}, {{1, 1, 2}, {2, 1, 3}}, 2, 3, 1, 2},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBFName,X\n1,2\n", {"'Name", "'X"},
       {{0, 1, 1}, {1, 1, 2}}, 2, 2, 1, 1},
      {"semicolon with decimal commas", "A;B\n8,2;-1,5e3\n0,001;7\n", {"'A", "'B"},
       {{0, 1, 8.2}, {0, 2, 0.001}, {1, 1, -1500}, {1, 2, 7}}, 3, 2, 2, 1},
      {"tab with spaces around fields", "  Left \t Right  \n 12 \t 3.5 \n", {"'Left", "'Right"},
       {{0, 1, 12}, {1, 1, 3.5}}, 2, 2, 1, 1},
      {"the forms strtod reads", "a,b,c,d,e,f,g\n1e3,.5,5.,-0,+7,0x10,1E-2\n",
       {"'a", "'b", "'c", "'d", "'e", "'f", "'g"},
       {{0, 1, 1000}, {1, 1, 0.5}, {2, 1, 5}, {3, 1, -0.0}, {4, 1, 7}, {5, 1, 16}, {6, 1, 0.01}},
       2, 7, 1, 6},
      {"numbers out of range or not finite are empty but count as data",
       "a,b,c\n1e400,nan,-inf\n", {"'a", "'b", "'c"}, {}, 2, 3, 1, 2},
      {"labels below row 0 raise lastLabelledColumn and are empty",
       "x,y,z\n1,n/a,abc\n2,,\n", {"'x", "'y", "'z"}, {{0, 1, 1}, {0, 2, 2}}, 3, 3, 2, 2},
      {"text after a number is a label", "a,b\n12abc,1 2\n", {"'a", "'b"}, {}, 2, 2, 0, 1},
      {"blank lines and empty fields keep their rows", "a,b\n\n1,\n,2\n\n\n", {"'a", "'b"},
       {{0, 2, 1}, {1, 3, 2}}, 4, 2, 3, 1},
      {"trailing separators make no column", "a,b,\n1,2,\n", {"'a", "'b"},
       {{0, 1, 1}, {1, 1, 2}}, 2, 2, 1, 1},
      {"text after a closing quote is kept", "\"ab\"cd,x\n\"1\"2,3\n", {"'abcd", "'x"},
       {{0, 1, 12}, {1, 1, 3}}, 2, 2, 1, 1},
      {"a number in row 0 is a number, not a name", "2024,Name\n1,2\n", {" Noname", "'Name"},
       {{0, 0, 2024}, {0, 1, 1}, {1, 1, 2}}, 2, 2, 1, 1},
      {"names are kept whole, however long",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ,Gr\xC3\xB6\xC3\x9F" "e of the sample in \xC2\xB5g/L,Gr\xF6\xDF" "e\n",
       {"'ABCDEFGHIJKLMNOPQRSTUVWXYZ", "'Gr\xC3\xB6\xC3\x9F" "e of the sample in \xC2\xB5g/L",
        "'Gr\xF6\xDF" "e"}, {},
       1, 3, 0, 2},
      // 254 ASCII bytes and a two-byte character: 256 bytes, one more than a name holds.
      {"names are cut at 255 bytes without splitting a UTF-8 character",
       std::string(254, 'n') + "\xC3\xA9x\n", {"'" + std::string(254, 'n')}, {}, 1, 1, 0, 0},
      {"a name of 255 bytes is whole", std::string(253, 'n') + "\xC3\xA9x\n",
       {"'" + std::string(253, 'n') + "\xC3\xA9"}, {}, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readText(c.text, sheet, reason)) << reason;
    EXPECT_EQ(sheet.rowCount, c.rowCount);
    EXPECT_EQ(sheet.columnCount, c.columnCount);
    EXPECT_EQ(sheet.lastDataRow, c.lastDataRow);
    EXPECT_EQ(sheet.lastLabelledColumn, c.lastLabelledColumn);
    for (std::size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(sheet.columnNames[k], c.names[k]) << k;
    const std::vector<Cell> cells = numberCells(sheet);
    ASSERT_EQ(cells.size(), c.cells.size());
    for (std::size_t k = 0; k < cells.size(); ++k) {
      EXPECT_EQ(cells[k].column, c.cells[k].column) << k;
      EXPECT_EQ(cells[k].row, c.cells[k].row) << k;
      EXPECT_EQ(cells[k].value, c.cells[k].value) << k;
      EXPECT_EQ(std::signbit(cells[k].value), std::signbit(c.cells[k].value)) << k;
    }
  }
}

// The same sheet in UTF-16 ("Unicode text" exports, tab separated) reads as in UTF-8.
TEST(CsvReader, Utf16TextWithItsMarkIsRead) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readText(utf16(u"Probe\tGr\u00f6\u00dfe \u00b5g\r\n1\t2.5\r\n", bigEndian), sheet,
                         reason))
        << reason;
    EXPECT_EQ(sheet.columnNames[0], "'Probe");
    EXPECT_EQ(sheet.columnNames[1], "'Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5g");
    EXPECT_EQ(sheet.values[1][1], 2.5);
  }
}

TEST(CsvReader, RefusedFilesSayWhy) {
  std::string wide, tall = "x\n";
  for (int c = 0; c < 257; ++c) wide += (c > 0 ? "," : "") + std::to_string(c);
  for (int r = 1; r < 8193; ++r) tall += std::to_string(r) + "\n";
  std::string tallEnough = "x\n";
  for (int r = 1; r < 8192; ++r) tallEnough += std::to_string(r) + "\n";
  struct Case {
    const char* why;
    std::string text;
    std::string reason;
  } cases[] = {
      {"a quote that never closes", "a,b\n1,2\n3,\"open\n4,5\n",
       "the quoted field that starts on line 3 has no closing quote"},
      {"257 columns", "a\n" + wide + "\n",
       "the file has 257 columns and 2 rows; at most 256 columns and 8192 rows can be read"},
      {"8193 rows", tall, "the file has 1 column and 8193 rows; at most 256 columns and 8192 rows can be read"},
      {"only blanks", "\n , \n\t\n", "the file holds no number and no label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    expectRefused(readText(c.text, sheet, reason), sheet, reason, c.reason);
  }
  Worksheet sheet;
  std::string reason;
  EXPECT_TRUE(readText(tallEnough, sheet, reason)) << "8192 rows fit: " << reason;
  EXPECT_EQ(sheet.rowCount, 8192);
  EXPECT_EQ(sheet.values[0][8191], 8191.0);
}
