// Office Open XML workbooks built in the test, read through the one reader interface: cell
// types, formulas' cached values, dates, merged cells, sheet choice, damaged parts and zip
// bombs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/worksheet_reader.h"
#include "import/xlsx_reader.h"
#include "support/workbook_builder.h"
#include "support/workbook_reading.h"

namespace {

// A sheet holding one number in A1, to tell sheets apart by their value.
XlsxSheet markedSheet(const std::string& name, int mark) {
  return {name, "<sheetData><row r=\"1\"><c r=\"A1\"><v>" + std::to_string(mark) +
                    "</v></c></row></sheetData>"};
}

}  // namespace

// Every kind of cell Excel writes, with what each becomes (worked by hand: 2024-03-15 is
// serial day 45366 counted from 1899-12-30).
TEST(XlsxReader, ReadsEveryKindOfCell) {
  const std::vector<std::string> strings = {
      "<t>Glucose</t>",
      "<r><rPr><b/></rPr><t>Lac</t></r><r><t>tate</t></r>",  // rich text runs
      "<t xml:space=\"preserve\"> Gr&#246;&#223;e  &#181;g </t>"
      "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh>",  // phonetic runs are no part of it
      "<t>   </t>",
  };
  const std::string body =
      "<dimension ref=\"A1:F6\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>"
      "<row r=\"1\" spans=\"1:6\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>Inline</t></is></c><c r=\"D1\" t=\"s\" s=\"1\"><v>2</v></c>"
      "<c r=\"E1\" t=\"str\"><f>\"Formula \"&amp;\"name\"</f><v>Formula name</v></c>"
      "<c r=\"F1\" t=\"b\"><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\"><v>1.5</v></c><c r=\"B2\" s=\"3\"><v>45366</v></c>"
      "<c r=\"C2\"><f>A2*2</f><v>3</v></c><c r=\"D2\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
      "<c r=\"E2\" t=\"d\"><v>2024-03-15T12:00:00</v></c><c r=\"F2\" t=\"b\"><v>0</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f>SUM(A9)</f></c><c r=\"B3\" t=\"s\"><v>3</v></c>"
      "<c r=\"C3\" s=\"2\"/><c r=\"D3\" t=\"str\"><f>\"\"</f><v></v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><v>-2.5E-3</v></c><c r=\"B4\"><v>7</v></c><c r=\"C4\"><v>8</v></c></row>"
      "<row r=\"5\"><c r=\"C5\"><v>9</v></c></row>"
      "<row r=\"6\"><c><v>10</v></c><c><v>11</v></c></row>"
      "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"B4:C5\"/></mergeCells>"
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWorkbookBytes(xlsxWorkbook({{"Data", body}}, strings), {}, sheet, reason)) << reason;
  EXPECT_EQ(sheet.rowCount, 6);
  EXPECT_EQ(sheet.columnCount, 6);
  EXPECT_EQ(sheet.lastDataRow, 5);
  EXPECT_EQ(sheet.lastLabelledColumn, 5);
  const std::vector<std::string> names = {"'Glucose", "'Lactate", "'Inline",
                                          "'Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5g", "'Formula name",
                                          "'TRUE"};
  for (std::size_t c = 0; c < names.size(); ++c) EXPECT_EQ(sheet.columnNames[c], names[c]) << c;
  const std::vector<ExpectedCell> cells = {
      {0, 1, 1.5, "a number"},
      {1, 1, 45366.0, "a date-styled number stays its serial number"},
      {2, 1, 3.0, "a formula's cached value"},
      {3, 1, kEmptyCell, "an error is a label"},
      {4, 1, 45366.5, "an ISO date cell as its serial number"},
      {5, 1, kEmptyCell, "a boolean is a label"},
      {0, 2, kEmptyCell, "a formula without a cached value"},
      {1, 2, kEmptyCell, "a string of spaces"},
      {2, 2, kEmptyCell, "a styled empty cell"},
      {0, 3, -0.0025, "an exponent"},
      {1, 3, 7.0, "the top-left cell of a merge"},
      {2, 3, kEmptyCell, "a value hidden under a merge"},
      {2, 4, kEmptyCell, "another value under the merge"},
      {0, 5, 10.0, "a cell without a reference follows the row"},
      {1, 5, 11.0, "and the cell before it"},
  };
  expectCells(sheet, cells);
}

TEST(XlsxReader, TheSheetIsChosenByNameOrNumber) {
  const std::vector<XlsxSheet> sheets = {
      {"Chart1", "", true}, {"Hidden", markedSheet("", 2).body, false, true},
      markedSheet("Data", 3), markedSheet("Second", 4), markedSheet("7", 5)};
  const std::vector<SheetChoiceCase> cases = {
      {"", 3, "the first visible worksheet by default"},
      {"Second", 4, ""},
      {"second", 4, ""},
      {"4", 4, ""},
      {"2", 2, ""},
      {"7", 5, "a sheet named 7 goes before the seventh sheet"},
      {"1", 0, "the sheet \"Chart1\" is a chart, not a worksheet"},
      {"9", 0,
       "the workbook has 5 sheets (\"Chart1\", \"Hidden\", \"Data\", \"Second\", \"7\"); there is "
       "no sheet 9"},
      {"Nope", 0,
       "the workbook has no sheet named \"Nope\" (its sheets: \"Chart1\", \"Hidden\", \"Data\", "
       "\"Second\", \"7\")"},
  };
  const std::vector<uint8_t> bytes = xlsxWorkbook(sheets);
  expectSheetChoices(bytes, cases);
}

// A date cell counts from the workbook's null date; numbers stay as stored.
TEST(XlsxReader, DateCellsCountFromTheWorkbooksNullDate) {
  const std::string body =
      "<sheetData><row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-15</v></c>"
      "<c r=\"B1\"><v>43904</v></c></row></sheetData>";
  for (const bool date1904 : {false, true}) {
    SCOPED_TRACE(date1904 ? "1904-based" : "1900-based");
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWorkbookBytes(xlsxWorkbook({{"S", body}}, {}, date1904), {}, sheet, reason)) << reason;
    EXPECT_EQ(sheetCell(sheet, 0, 0), date1904 ? 43904.0 : 45366.0);  // 1462 days between the two
    EXPECT_EQ(sheetCell(sheet, 1, 0), 43904.0);
  }
}

TEST(XlsxReader, SheetsLargerThanAWorksheetAreRefusedWithTheirSize) {
  struct Case {
    const char* cellRef;
    std::string reason;
  } cases[] = {
      {"IW1", "the sheet \"Wide\" has 257 columns and 2 rows; at most 256 columns and 8192 rows "
              "can be read"},
      {"A8193", "the sheet \"Wide\" has 2 columns and 8193 rows; at most 256 columns and 8192 "
                "rows can be read"},
      {"XFD1048576", "the sheet \"Wide\" has 16384 columns and 1048576 rows; at most 256 "
                     "columns and 8192 rows can be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cellRef);
    const std::string body = std::string("<sheetData><row><c r=\"B2\"><v>1</v></c><c r=\"") +
                             c.cellRef + "\"><v>2</v></c></row></sheetData>";
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(xlsxWorkbook({{"Wide", body}}), {}, sheet, reason));
    EXPECT_EQ(reason, c.reason);
  }
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWorkbookBytes(xlsxWorkbook({{"Full", "<sheetData><row r=\"8192\"><c r=\"IV8192\">"
                                               "<v>6.5</v></c></row></sheetData>"}}),
                        {}, sheet, reason))
      << reason;
  EXPECT_EQ(sheet.columnCount, 256);
  EXPECT_EQ(sheet.rowCount, 8192);
  EXPECT_EQ(sheetCell(sheet, 255, 8191), 6.5);
}

// Each damaged part is refused with a reason naming the part and what is wrong in it.
TEST(XlsxReader, DamagedPartsAreRefusedWithAReason) {
  const auto sheetWith = [](const std::string& cells) {
    return xlsxWorkbook({{"S", "<sheetData><row r=\"1\">" + cells + "</row></sheetData>"}},
                        {"<t>only</t>"});
  };
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reasonPart;  // the reason contains this
  } cases[] = {
      {"text where a number belongs", sheetWith("<c r=\"A1\"><v>1,5</v></c>"),
       "xl/worksheets/sheet1.xml, line 2, column "},
      {"text where a number belongs, what", sheetWith("<c r=\"A1\"><v>1,5</v></c>"),
       ": the cell A1 holds \"1,5\" where a number belongs"},
      {"a shared string the table does not have", sheetWith("<c r=\"C1\" t=\"s\"><v>1</v></c>"),
       "the cell C1 refers to shared string \"1\", but the workbook has 1"},
      {"a date that is none", sheetWith("<c r=\"A1\" t=\"d\"><v>2024-02-30</v></c>"),
       "the cell A1 holds the date \"2024-02-30\", which cannot be read"},
      {"an unknown cell type", sheetWith("<c r=\"A1\" t=\"zz\"><v>1</v></c>"),
       "the cell A1 has the unknown type \"zz\""},
      {"a reference that is none", sheetWith("<c r=\"1A\"><v>1</v></c>"),
       "the cell reference \"1A\" cannot be read"},
      {"XML that is not well-formed", sheetWith("<c r=\"A1\"><v>1</c>"), "mismatched tag"},
      {"an entity declaration",
       zipArchive({{"xl/workbook.xml",
                    "<!DOCTYPE workbook [<!ENTITY big \"xxxxxxxx\">]><workbook/>"}}),
       "xl/workbook.xml, line 1, column "},
      {"a sheet part that is missing",
       zipArchive({{"xl/workbook.xml", std::string("<workbook ") + kXlsxNamespaces +
                                           "><sheets><sheet name=\"S\" r:id=\"rId1\"/>"
                                           "</sheets></workbook>"},
                   {"xl/_rels/workbook.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                    "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                    "openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet1.xml\"/></Relationships>"}}),
       "the archive has no member \"xl/worksheets/sheet1.xml\""},
      {"a target outside the package",
       zipArchive({{"xl/workbook.xml", std::string("<workbook ") + kXlsxNamespaces +
                                           "><sheets><sheet name=\"S\" r:id=\"rId1\"/>"
                                           "</sheets></workbook>"},
                   {"xl/_rels/workbook.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                    "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                    "openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"../../etc/passwd\"/></Relationships>"}}),
       "the sheet \"S\" points outside the package (to \"../../etc/passwd\")"},
      {"a word-processing document",
       zipArchive({{"[Content_Types].xml", "<Types/>"},
                   {"_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                    "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                    "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                    "Target=\"word/document.xml\"/></Relationships>"},
                   {"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats."
                                         "org/wordprocessingml/2006/main\"/>"}}),
       "the file is an Office Open XML document, but not a workbook"},
      {"a zip of something else", zipArchive({{"notes.txt", "hello"}}),
       "the file is a zip archive that holds no XLSX or ODS spreadsheet"},
      {"a zip that is cut short", [] {
         auto bytes = xlsxWorkbook({markedSheet("S", 1)});
         bytes.resize(bytes.size() / 2);
         return bytes;
       }(),
       "the zip archive cannot be read: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(c.bytes, {}, sheet, reason));
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_EQ(sheet.worksheetAllocated, 0);
  }
}

// Members that declare, or inflate to, more than the workbook may expand to are refused
// before their bytes pile up.
TEST(XlsxReader, ZipBombsAreRefused) {
  // A sheet part of 4 MiB of white space compresses to a few kilobytes.
  const std::string padding(std::size_t{4} << 20, ' ');
  const std::vector<uint8_t> bomb =
      xlsxWorkbook({{"S", "<sheetData>" + padding + "<row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                          "</row></sheetData>"}});
  ASSERT_LT(bomb.size(), 64u * 1024u);
  ReadOptions small;
  small.maxExpandedBytes = std::size_t{1} << 20;
  {
    SCOPED_TRACE("the declared size is over the limit");
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(bomb, small, sheet, reason));
    EXPECT_EQ(reason, "the archive member \"xl/worksheets/sheet1.xml\" declares 5 MiB "
                      "uncompressed, more than the 1 MiB a workbook may expand to (a zip bomb?)");
  }
  {
    SCOPED_TRACE("the declared size lies: the limit holds while inflating");
    std::vector<uint8_t> lying = bomb;
    ASSERT_TRUE(patchDeclaredSize(lying, "xl/worksheets/sheet1.xml", 1000));
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(lying, small, sheet, reason));
    EXPECT_EQ(reason, "the archive member \"xl/worksheets/sheet1.xml\" expands beyond the "
                      "1 MiB a workbook may expand to (a zip bomb?)");
    EXPECT_EQ(sheet.worksheetAllocated, 0);
  }
  {
    SCOPED_TRACE("a declared size far beyond the default limit");
    std::vector<uint8_t> huge = bomb;
    ASSERT_TRUE(patchDeclaredSize(huge, "xl/worksheets/sheet1.xml", 0xF0000000u));
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(huge, {}, sheet, reason));
    EXPECT_EQ(reason, "the archive member \"xl/worksheets/sheet1.xml\" declares 3840 MiB "
                      "uncompressed, more than the 512 MiB a workbook may expand to (a zip bomb?)");
  }
  {
    SCOPED_TRACE("under the default limit the same file is read");
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWorkbookBytes(bomb, {}, sheet, reason)) << reason;
    EXPECT_EQ(sheetCell(sheet, 0, 0), 1.0);
  }
}

// What the archive reader hands on once it has found the parts, for the fuzzer.
TEST(XlsxReader, ReadsASheetPartWithItsSharedStrings) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readXlsxSheetXml(
      std::string("<worksheet ") + kXlsxNamespaces +
          "><sheetData><row r=\"1\"><c r=\"B1\" t=\"s\"><v>0</v></c></row><row r=\"2\">"
          "<c r=\"B2\"><v>4</v></c></row></sheetData></worksheet>",
      std::string("<sst ") + kXlsxNamespaces + "><si><t>Name</t></si></sst>", sheet, reason))
      << reason;
  EXPECT_EQ(sheet.columnNames[1], "'Name");
  EXPECT_EQ(sheetCell(sheet, 1, 1), 4.0);
  EXPECT_FALSE(readXlsxSheetXml("<chartsheet/>", "", sheet, reason));
  EXPECT_EQ(reason, "xl/worksheets/sheet1.xml, line 1, column 1: the part is not a worksheet");
}
