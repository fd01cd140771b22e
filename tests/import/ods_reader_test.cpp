// OpenDocument spreadsheets built in the test, read through the one reader interface: value
// types, repeated and covered cells, text in paragraphs, the null date, table choice and the
// refused files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/ods_reader.h"
#include "import/worksheet_reader.h"
#include "support/workbook_builder.h"
#include "support/workbook_reading.h"

namespace {

std::string table(const std::string& name, const std::string& rows) {
  return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
}

std::string floatCell(const std::string& value, const std::string& attributes = "") {
  return "<table:table-cell " + attributes + " office:value-type=\"float\" office:value=\"" +
         value + "\" calcext:value-type=\"float\"><text:p>" + value + "</text:p></table:table-cell>";
}

std::string row(const std::string& cells, const std::string& attributes = "") {
  return "<table:table-row " + attributes + ">" + cells + "</table:table-row>";
}

}  // namespace

// The cells LibreOffice writes, with what each becomes (2024-03-15 is serial day 45366;
// PT36H is a day and a half).
TEST(OdsReader, ReadsEveryKindOfCell) {
  const std::string names = row(
      "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\">"
      "<text:p>Glucose</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><text:p>Lac<text:span "
      "text:style-name=\"T1\">tate</text:span></text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><text:p>Two</text:p><text:p>lines"
      "</text:p></table:table-cell>"
      "<table:table-cell table:formula=\"of:=&quot;Form&quot;&amp;&quot;ula&quot;\" "
      "office:value-type=\"string\" office:string-value=\"Formula\" calcext:value-type=\"string\">"
      "<text:p>Formula</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\">"
      "<text:p>TRUE</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>a comment"
      "</text:p></office:annotation><text:p>Noted</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-spanned=\"2\" table:number-rows-spanned=\"1\" "
      "office:value-type=\"string\"><text:p>Merged</text:p></table:table-cell>"
      "<table:covered-table-cell office:value-type=\"string\"><text:p>hidden</text:p>"
      "</table:covered-table-cell>");
  const std::string data =
      row(floatCell("1.5") + floatCell("7", "table:number-columns-repeated=\"2\"") +
              "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" "
              "office:value=\"0\" calcext:value-type=\"error\"><text:p>#DIV/0!</text:p>"
              "</table:table-cell>"
              "<table:table-cell office:value-type=\"percentage\" office:value=\"0.125\">"
              "<text:p>12.50%</text:p></table:table-cell>"
              "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-15T12:00:00\">"
              "<text:p>03/15/24 12:00</text:p></table:table-cell>"
              "<table:table-cell office:value-type=\"time\" office:time-value=\"PT36H00M00S\"/>"
              "<table:table-cell office:value-type=\"currency\" office:currency=\"EUR\" "
              "office:value=\"-2.25\"/>",
          "table:number-rows-repeated=\"2\"") +
      row(floatCell("3", "table:formula=\"of:=[.A2]*2\"") + "<table:table-cell/>" +
          "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\">"
          "<text:p>FALSE</text:p></table:table-cell>"
          "<table:table-cell table:number-columns-repeated=\"1020\"/>") +
      row("<table:table-cell table:number-columns-repeated=\"1024\"/>",
          "table:number-rows-repeated=\"1048572\"");
  const std::string xml =
      "<table:calculation-settings><table:null-date table:date-value=\"1899-12-30\"/>"
      "</table:calculation-settings>" +
      table("Lab", "<table:table-column table:number-columns-repeated=\"8\"/>"
                   "<table:table-header-rows>" + names + "</table:table-header-rows>" + data) +
      table("Second", row(floatCell("99")));
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWorkbookBytes(odsDocument(xml), {}, sheet, reason)) << reason;
  EXPECT_EQ(sheet.rowCount, 4);
  EXPECT_EQ(sheet.columnCount, 8);
  EXPECT_EQ(sheet.lastDataRow, 3);
  EXPECT_EQ(sheet.lastLabelledColumn, 6);
  const std::vector<std::string> expectedNames = {"'Glucose", "'Lactate", "'Two lines", "'Formula",
                                                  "'TRUE", "'Noted", "'Merged", " Noname"};
  for (std::size_t c = 0; c < expectedNames.size(); ++c)
    EXPECT_EQ(sheet.columnNames[c], expectedNames[c]) << c;
  const std::vector<ExpectedCell> cells = {
      {0, 1, 1.5, "a float"},
      {0, 2, 1.5, "the same in the repeated row"},
      {1, 1, 7.0, "a repeated cell"},
      {2, 2, 7.0, "its repeat in the repeated row"},
      {3, 1, kEmptyCell, "an error is a label"},
      {4, 1, 0.125, "a percentage is its value"},
      {5, 2, 45366.5, "a date as its serial number"},
      {6, 1, 1.5, "a time as days"},
      {7, 2, -2.25, "a currency value"},
      {0, 3, 3.0, "a formula's cached value"},
      {1, 3, kEmptyCell, "an empty cell"},
      {2, 3, kEmptyCell, "a boolean is a label"},
  };
  expectCells(sheet, cells);
}

TEST(OdsReader, DatesCountFromTheDocumentsNullDate) {
  const std::string dated = row(
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-15\"/>");
  for (const auto& [nullDate, serial] :
       std::vector<std::pair<std::string, double>>{{"", 45366.0}, {"1899-12-30", 45366.0},
                                                   {"1904-01-01", 43904.0}}) {
    SCOPED_TRACE(nullDate.empty() ? "the default" : nullDate);
    const std::string settings =
        nullDate.empty() ? "" : "<table:calculation-settings><table:null-date table:date-value=\"" +
                                    nullDate + "\"/></table:calculation-settings>";
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWorkbookBytes(odsDocument(settings + table("T", dated)), {}, sheet, reason)) << reason;
    EXPECT_EQ(sheetCell(sheet, 0, 0), serial);
  }
}

TEST(OdsReader, TheTableIsChosenByNameOrNumber) {
  const std::vector<uint8_t> bytes = odsDocument(
      table("A", row(floatCell("1"))) + table("3", row(floatCell("2"))) + table("B", row(floatCell("3"))));
  const std::vector<SheetChoiceCase> cases = {
      {"", 1, ""},
      {"B", 3, ""},
      {"b", 3, ""},
      {"1", 1, ""},
      {"3", 2, "a table named 3 goes before the third table"},
      {"9", 0, "the workbook has 3 sheets (\"A\", \"3\", \"B\"); there is no sheet 9"},
      {"C", 0, "the workbook has no sheet named \"C\" (its sheets: \"A\", \"3\", \"B\")"},
  };
  expectSheetChoices(bytes, cases);
}

// Repeats are counted, not expanded, beyond the worksheet's limits, so even a count of a
// billion is refused at once with the size it gives.
TEST(OdsReader, RepeatsBeyondAWorksheetAreRefusedWithTheSheetsSize) {
  struct Case {
    std::string rows;
    std::string reason;
  } cases[] = {
      {row(floatCell("1", "table:number-columns-repeated=\"300\"")),
       "the sheet \"T\" has 300 columns and 1 row; at most 256 columns and 8192 rows can be read"},
      {row(floatCell("1"), "table:number-rows-repeated=\"10000\""),
       "the sheet \"T\" has 1 column and 10000 rows; at most 256 columns and 8192 rows can be read"},
      {row(floatCell("1", "table:number-columns-repeated=\"1000000000\""),
           "table:number-rows-repeated=\"1000000000\""),
       "the sheet \"T\" has 1000000000 columns and 1000000000 rows; at most 256 columns and 8192 "
       "rows can be read"},
  };
  for (const auto& c : cases) {
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(odsDocument(table("T", c.rows)), {}, sheet, reason));
    EXPECT_EQ(reason, c.reason);
  }
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWorkbookBytes(odsDocument(table("T", row(floatCell("2", "table:number-columns-repeated=\"256\""),
                                                   "table:number-rows-repeated=\"8192\""))),
                        {}, sheet, reason))
      << reason;
  EXPECT_EQ(sheet.columnCount, 256);
  EXPECT_EQ(sheet.rowCount, 8192);
  EXPECT_EQ(sheetCell(sheet, 255, 8191), 2.0);
}

TEST(OdsReader, RefusedFilesSayWhy) {
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reasonPart;
  } cases[] = {
      {"a text document", odsDocument("", "application/vnd.oasis.opendocument.text"),
       "the file is an OpenDocument text document, not a spreadsheet"},
      {"no content.xml", zipArchive({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}}),
       "the OpenDocument file has no content.xml"},
      {"content without a spreadsheet",
       zipArchive({{"content.xml", std::string("<office:document-content ") + kOdsNamespaces +
                                       "><office:body><office:text/></office:body>"
                                       "</office:document-content>"}}),
       "the OpenDocument file holds no spreadsheet"},
      {"a float that is none", odsDocument(table("T", row(floatCell("1,5")))),
       "the cell A1 holds \"1,5\" where a number belongs"},
      {"a repeat count of 0", odsDocument(table("T", row(floatCell("1", "table:number-columns-repeated=\"0\"")))),
       "a cell gives a repeat count that cannot be read"},
      {"a date that is none",
       odsDocument(table("T", row("<table:table-cell office:value-type=\"date\" "
                                  "office:date-value=\"15.03.2024\"/>"))),
       "the cell A1 holds the date \"15.03.2024\", which cannot be read"},
      {"XML cut short", zipArchive({{"content.xml", odsContent(table("T", row(floatCell("1")))).substr(0, 300)}}),
       "content.xml, line "},
      {"an empty table", odsDocument(table("T", row("<table:table-cell/>"))),
       "the sheet \"T\" holds no number and no label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorkbookBytes(c.bytes, {}, sheet, reason));
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    EXPECT_EQ(sheet.worksheetAllocated, 0);
  }
}

TEST(OdsReader, ReadsContentXmlGivenWhole) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readOdsContentXml(odsContent(table("T", row(floatCell("4.5")))), {}, sheet, reason))
      << reason;
  EXPECT_EQ(sheetCell(sheet, 0, 0), 4.5);
  EXPECT_FALSE(readOdsContentXml("<a><b></a>", {}, sheet, reason));
  EXPECT_EQ(reason, "content.xml, line 1, column 9: mismatched tag");
}
