// Files as labs' instruments and spreadsheets export them, read through readWorksheetFile as
// the programs read them: the file-kind faults (UTF-16 text, Works magics with zero bytes,
// SYLK, DIF, XLSB), space-aligned text, "sep=" lines, decimal commas and digit grouping decided
// once per file, the warnings about text cells, whole column names, and XLS workbooks saved
// by a spreadsheet program. Every expected value is worked out by hand from the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "import/worksheet_reader.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "support/workbook_builder.h"

namespace {

namespace fs = std::filesystem;

struct Number {
  int column, row;
  double value;
};

struct Case {
  const char* why;
  std::vector<uint8_t> bytes;
  std::vector<std::string> names;     // shown names of columns 0..; checked when given
  std::vector<Number> numbers;        // every number cell, column by column
  std::vector<std::string> warnings;  // columnWarnings of every column, in column order
  std::string refusal;                // the reason, when the file is refused
  ReadOptions options{};
};

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> utf16le(const std::string& ascii) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (const char ch : ascii) {
    bytes.push_back(static_cast<uint8_t>(ch));
    bytes.push_back(0);
  }
  return bytes;
}

std::vector<Number> numbersOf(const Worksheet& sheet) {
  std::vector<Number> cells;
  for (int c = 0; c < sheet.columnCount; ++c)
    for (int r = 0; r < sheet.rowCount; ++r) {
      const double v = sheet.values[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
      if (v != kEmptyCell) cells.push_back({c, r, v});
    }
  return cells;
}

std::vector<std::string> warningsOf(const Worksheet& sheet) {
  std::vector<std::string> lines;
  for (int c = 0; c < sheet.columnCount; ++c)
    for (const std::string& line : columnWarnings(sheet, c)) lines.push_back(line);
  return lines;
}

// Reads each case's bytes from a file, as the programs do, and checks what it holds.
void expectCases(const std::vector<Case>& cases) {
  const fs::path dir = freshTestDirectory("vforms");
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = (dir / ("file" + std::to_string(k++))).string();
    ASSERT_TRUE(writeBytesToFile(path, c.bytes));
    Worksheet sheet;
    std::string reason;
    const bool read = readWorksheetFile(path, c.options, sheet, reason);
    if (!c.refusal.empty()) {
      EXPECT_FALSE(read);
      EXPECT_EQ(reason, c.refusal);
      continue;
    }
    ASSERT_TRUE(read) << reason;
    for (std::size_t n = 0; n < c.names.size(); ++n)
      EXPECT_EQ(shownColumnName(sheet, static_cast<int>(n)), c.names[n]) << "name " << n;
    const std::vector<Number> cells = numbersOf(sheet);
    ASSERT_EQ(cells.size(), c.numbers.size());
    for (std::size_t n = 0; n < cells.size(); ++n) {
      EXPECT_EQ(cells[n].column, c.numbers[n].column) << n;
      EXPECT_EQ(cells[n].row, c.numbers[n].row) << n;
      EXPECT_EQ(cells[n].value, c.numbers[n].value) << n;
    }
    EXPECT_EQ(warningsOf(sheet), c.warnings);
  }
  fs::remove_all(dir);
}

std::string repeated(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

const std::string kCannotBeRead = ", which cannot be read: save it as .WK1, .CSV, .XLSX or .ODS";

}  // namespace

TEST(ReaderForms, FilesTakenForAnotherFormat) {
  expectCases({
      {"UTF-16LE text with its mark, as a spreadsheet's Unicode text export writes it",
       utf16le("X,Y\r\n1,2\r\n"), {"X", "Y"}, {{0, 1, 1}, {1, 1, 2}}, {}, {}},
      {"UTF-16LE text separated by tabs", utf16le("Probe\tWert\r\n1\t2.5\r\n3\t4\r\n"),
       {"Probe", "Wert"}, {{0, 1, 1}, {0, 2, 3}, {1, 1, 2.5}, {1, 2, 4}}, {}, {}},
      {"text that starts as the Works database magic cut at its zero byte",
       bytesOf(" T\x02x,y\n" + repeated("1,2\n", 60)), {"T x", "y"},
       [] {
         std::vector<Number> cells;
         for (int column : {0, 1})
           for (int r = 1; r <= 60; ++r) cells.push_back({column, r, column + 1.0});
         return cells;
       }(),
       {}, {}},
      {"a SYLK file", bytesOf("ID;PWXL;N;E\r\nC;Y1;X1;K\"Glucose\"\r\nC;Y2;X1;K5.5\r\nE\r\n"), {},
       {}, {}, "the file is a SYLK file (.SLK)" + kCannotBeRead},
      {"a DIF file", bytesOf("TABLE\r\n0,1\r\n\"EXCEL\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nEOD\r\n"), {},
       {}, {}, "the file is a DIF file (.DIF)" + kCannotBeRead},
      {"an Excel binary workbook",
       zipArchive({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.bin", "\x83\x01"}}), {}, {},
       {}, "the file is an Excel binary workbook (.xlsb); save it as .xlsx"},
      {"the Works spreadsheet magic still is one", {0xFF, 0x00, 0x02, 0x00, 0x04, 0x04, 0, 0},
       {}, {}, {}, "the file is a Works spreadsheet" + kCannotBeRead},
  });
}

TEST(ReaderForms, InstrumentAndEuropeanText) {
  expectCases({
      {"columns aligned by runs of spaces",
       bytesOf("Sample  Ref    Test\n1       5.4    5.2\n2       6.1    6.35\n"),
       {"Sample", "Ref", "Test"},
       {{0, 1, 1}, {0, 2, 2}, {1, 1, 5.4}, {1, 2, 6.1}, {2, 1, 5.2}, {2, 2, 6.35}}, {}, {}},
      {"aligned columns whose names hold single spaces",
       bytesOf("Sample ID   Glucose ref   Glucose test\r\nA 1         5.4           5.2\r\n"
               "B 2         6.1           6.3\r\n"),
       {"Sample ID", "Glucose ref", "Glucose test"},
       {{1, 1, 5.4}, {1, 2, 6.1}, {2, 1, 5.2}, {2, 2, 6.3}}, {}, {}},
      {"columns parted by single spaces", bytesOf("x y\n1 2\n3 4\n"), {"x", "y"},
       {{0, 1, 1}, {0, 2, 3}, {1, 1, 2}, {1, 2, 4}}, {}, {}},
      {"aligned columns with decimal commas", bytesOf("A    B\n8,5  1,25\n3    4\n"), {"A", "B"},
       {{0, 1, 8.5}, {0, 2, 3}, {1, 1, 1.25}, {1, 2, 4}}, {}, {}},
      {"a sep=; line names the separator", bytesOf("sep=;\nA;B\n1,5;2\n"), {"A", "B"},
       {{0, 1, 1.5}, {1, 1, 2}}, {}, {}},
      {"a sep=, line with CR LF", bytesOf("sep=,\r\nA,B\r\n1.5,2\r\n"), {"A", "B"},
       {{0, 1, 1.5}, {1, 1, 2}}, {}, {}},
      {"a sep= line naming the tab", bytesOf("sep=\t\nA\tB\n1\t2\n"), {"A", "B"},
       {{0, 1, 1}, {1, 1, 2}}, {}, {}},
      {"a sep=; line overrides what the commas suggest", bytesOf("sep=;\nA,x;B\n1,5;2,5\n"),
       {"A,x", "B"}, {{0, 1, 1.5}, {1, 1, 2.5}}, {}, {}},
      {"decimal commas with tabs", bytesOf("A\tB\n8,2\t1,5\n3\t-0,25\n"), {"A", "B"},
       {{0, 1, 8.2}, {0, 2, 3}, {1, 1, 1.5}, {1, 2, -0.25}}, {}, {}},
      {"points group digits where commas are decimal",
       bytesOf("A;B\n1.047,7;998,2\n12,5;3\n1.234.567;0,5\n"), {"A", "B"},
       {{0, 1, 1047.7}, {0, 2, 12.5}, {0, 3, 1234567}, {1, 1, 998.2}, {1, 2, 3}, {1, 3, 0.5}}, {},
       {}},
      {"groups of three beside decimal commas: points group digits",
       bytesOf("A;B\n1.047;2.500\n3;4,5\n"), {"A", "B"},
       {{0, 1, 1047}, {0, 2, 3}, {1, 1, 2500}, {1, 2, 4.5}}, {}, {}},
      {"single points in groups of three alone, with semicolons: decimal points",
       bytesOf("A;B\n5.250;1.125\n3;4\n"), {"A", "B"},
       {{0, 1, 5.25}, {0, 2, 3}, {1, 1, 1.125}, {1, 2, 4}}, {}, {}},
      {"commas in groups of three alone, with tabs: neither decimal nor grouping, but told",
       bytesOf("A\tB\n1,047\t2\n3\t4\n"), {"A", "B"}, {{0, 2, 3}, {1, 1, 2}, {1, 2, 4}},
       {"column 1 (A): 1 cell is text, e.g. '1,047'"}, {}},
      {"commas group digits in quoted comma-separated fields",
       bytesOf("A,B\n\"1,047.7\",2\n\"12,346\",0.5\n"), {"A", "B"},
       {{0, 1, 1047.7}, {0, 2, 12346}, {1, 1, 2}, {1, 2, 0.5}}, {}, {}},
      {"commas group digits with tabs where points are decimal",
       bytesOf("A\tB\n1,047.7\t5.5\n2\t3\n"), {"A", "B"},
       {{0, 1, 1047.7}, {0, 2, 2}, {1, 1, 5.5}, {1, 2, 3}}, {}, {}},
      {"spaces, no-break and narrow no-break spaces group digits",
       bytesOf("A;B;C\n12 346;1\xC2\xA0" "047,5;2\xE2\x80\xAF" "000\n1;2;3\n"), {"A", "B", "C"},
       {{0, 1, 12346}, {0, 2, 1}, {1, 1, 1047.5}, {1, 2, 2}, {2, 1, 2000}, {2, 2, 3}}, {}, {}},
      {"a semicolon file of decimal points reads them", bytesOf("A;B\n1.5;2.5\n3.25;1\n"),
       {"A", "B"}, {{0, 1, 1.5}, {0, 2, 3.25}, {1, 1, 2.5}, {1, 2, 1}}, {}, {}},
      // One decimal point against one decimal comma: the semicolon's default, the comma,
      // holds for the whole file, and the point field is text, never read another way.
      {"the decimal mark is decided once for the file", bytesOf("A;B\n1.5;1\n2,5;2\n"),
       {"A", "B"}, {{0, 2, 2.5}, {1, 1, 1}, {1, 2, 2}},
       {"column 1 (A): 1 cell is text, e.g. '1.5'"}, {}},
      {"a grouping mark out of place makes text", bytesOf("A;B\n1.047,5;1\n10.47,5;2\n"),
       {"A", "B"}, {{0, 1, 1047.5}, {1, 1, 1}, {1, 2, 2}},
       {"column 1 (A): 1 cell is text, e.g. '10.47,5'"}, {}},
  });
}

TEST(ReaderForms, TextCellsThatMayBeNumbersAreTold) {
  std::vector<XlsxSheet> workbook = {
      {"Data",
       "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is>"
       "<t>Ref</t></is></c></row>"
       "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>1</v></c></row>"
       "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>12</t></is></c><c r=\"B3\"><f>A3*2</f>"
       "</c></row>"
       "<row r=\"4\"><c r=\"A4\"><v>8.5</v></c><c r=\"B4\"><f>A4*2</f></c></row>"
       "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>2</v></c><c r=\"B5\"><v>2</v></c></row>"
       "</sheetData>"}};
  const std::string odsCells =
      "<table:table table:name=\"T\"><table:table-row><table:table-cell office:value-type="
      "\"string\"><text:p>Glucose</text:p></table:table-cell></table:table-row>"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>7.5</text:p>"
      "</table:table-cell></table:table-row><table:table-row><table:table-cell table:formula="
      "\"of:=[.A9]\"/></table:table-row><table:table-row><table:table-cell office:value-type="
      "\"float\" office:value=\"3\"/></table:table-row></table:table>";
  expectCases({
      {"units, limits, per cent and currency signs in text",
       bytesOf("Sample,Glucose\n1,<0.5\n2,7.2 mmol/L\n3,12 %\n4,$3.50\n5,n/a\n6,6.5\n"),
       {"Sample", "Glucose"},
       {{0, 1, 1}, {0, 2, 2}, {0, 3, 3}, {0, 4, 4}, {0, 5, 5}, {0, 6, 6}, {1, 6, 6.5}},
       {"column 2 (Glucose): 4 cells are text, e.g. '<0.5', '7.2 mmol/L'"}, {}},
      {"a workbook's numbers stored as text and formulas without a saved value",
       xlsxWorkbook(workbook, {"<si><t>Glucose</t></si>", "<si><t>7.5</t></si>",
                                "<si><t>4.25</t></si>"}), {"Glucose", "Ref"},
       {{0, 3, 8.5}, {1, 1, 1}, {1, 4, 2}},
       {"column 1 (Glucose): 3 cells are numbers stored as text, e.g. '7.5', '12'",
        "column 2 (Ref): 2 cells are formulas without a saved value"},
       {}},
      {"the same in an ODS table", odsDocument(odsCells), {"Glucose"}, {{0, 3, 3}},
       {"column 1 (Glucose): 1 cell is a number stored as text, e.g. '7.5'",
        "column 1 (Glucose): 1 cell is a formula without a saved value"},
       {}},
  });
}

TEST(ReaderForms, ColumnNamesAreKeptWhole) {
  const std::string longName = "Extra variable number 18 of the study (mmol/L)";  // 46 bytes
  const std::string longest(255, 'n');
  expectCases({
      {"CSV", bytesOf(longName + ",B\n1,2\n"), {longName, "B"}, {{0, 1, 1}, {1, 1, 2}}, {}, {}},
      {"CSV: 255 bytes, and a longer name cut there", bytesOf(longest + "," + longest + "xyz\n1,2\n"),
       {longest, longest}, {{0, 1, 1}, {1, 1, 2}}, {}, {}},
      {"XLSX shared strings",
       xlsxWorkbook({{"S", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
                           "<row r=\"2\"><c r=\"A2\"><v>4</v></c></row></sheetData>"}},
                    {"<si><t>" + longName + "</t></si>"}),
       {longName}, {{0, 1, 4}}, {}, {}},
      {"ODS", odsDocument("<table:table table:name=\"T\"><table:table-row><table:table-cell "
                          "office:value-type=\"string\"><text:p>" + longName +
                          "</text:p></table:table-cell></table:table-row><table:table-row>"
                          "<table:table-cell office:value-type=\"float\" office:value=\"4\"/>"
                          "</table:table-row></table:table>"),
       {longName}, {{0, 1, 4}}, {}, {}},
      {"WK1 keeps its own cut", tableAsWk1({{longName}, {{4.0}}}), {"Extra variable number"},
       {{0, 1, 4}}, {}, {}},
  });
}

// Workbooks saved by gnumeric (scripts/make-format-fixtures.sh): a hidden first sheet, a
// sheet of dates and text cells, a sheet of numbers.
TEST(ReaderForms, WorkbooksOfSeveralSheets) {
  const std::string dir = VELMORA_SOURCE_DIR "/tests/fixtures/formats/";
  const std::vector<std::string> datesWarning = {
      "column 2 (Glucose): 2 cells are text, e.g. '<0.5', '7.2 mmol/L'"};
  // 2024-01-15, 2024-02-29 and 2023-12-31 as days after 1899-12-30.
  const std::vector<Number> dates = {{0, 1, 45306}, {0, 2, 45351}, {0, 3, 45291},
                                     {1, 3, 4.75},  {2, 1, 5.25},  {2, 2, 6.5},
                                     {2, 3, 4.5}};
  const std::vector<Number> second = {{0, 1, 1}, {0, 2, 3}, {1, 1, 2}, {1, 2, 4}};
  ReadOptions datesSheet, secondSheet, thirdByNumber, missing;
  datesSheet.sheet = "Dates";
  secondSheet.sheet = "second";
  thirdByNumber.sheet = "3";
  missing.sheet = "Fourth";
  std::vector<Case> cases;
  for (const char* file : {"sheets.xls", "sheets.xlsx", "sheets.ods"}) {
    const std::string path = dir + file;
    const std::vector<uint8_t> bytes = bytesOf(fileText(path));
    ASSERT_FALSE(bytes.empty()) << path;
    cases.push_back({file, bytes, {"When", "Glucose", "Analyser"}, dates, datesWarning, {}, datesSheet});
    cases.push_back({file, bytes, {"a", "b"}, second, {}, {}, secondSheet});
    cases.push_back({file, bytes, {"a", "b"}, second, {}, {}, thirdByNumber});
    cases.push_back({file, bytes, {}, {}, {},
                     "the workbook has no sheet named \"Fourth\" (its sheets: \"Notes\", "
                     "\"Dates\", \"Second\")",
                     missing});
  }
  // The ODS and the XLS hide their first sheet: they open on the first visible one.
  for (const char* file : {"sheets.ods", "sheets.xls"})
    cases.push_back({file, bytesOf(fileText(dir + file)), {"When", "Glucose", "Analyser"}, dates,
                     datesWarning, {}, {}});
  expectCases(cases);
}

TEST(ReaderForms, ListingTellsEverySheet) {
  const std::string dir = VELMORA_SOURCE_DIR "/tests/fixtures/formats/";
  struct Expected {
    const char* file;
    std::vector<SheetSummary> sheets;
  } cases[] = {
      {"sheets.ods", {{"Notes", true, 1, 2, ""}, {"Dates", false, 3, 4, ""}, {"Second", false, 2, 3, ""}}},
      {"sheets.xls", {{"Notes", true, 1, 2, ""}, {"Dates", false, 3, 4, ""}, {"Second", false, 2, 3, ""}}},
      {"lab.csv", {{"", false, 3, 7, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = fileText(dir + c.file);
    std::vector<SheetSummary> sheets;
    std::string reason;
    ASSERT_TRUE(listWorksheetSheets(reinterpret_cast<const uint8_t*>(text.data()), text.size(), {},
                                    sheets, reason))
        << reason;
    ASSERT_EQ(sheets.size(), c.sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      EXPECT_EQ(sheets[i].name, c.sheets[i].name) << i;
      EXPECT_EQ(sheets[i].hidden, c.sheets[i].hidden) << i;
      EXPECT_EQ(sheets[i].columns, c.sheets[i].columns) << i;
      EXPECT_EQ(sheets[i].rows, c.sheets[i].rows) << i;
    }
  }
}
