// Namespaces as the XML parser resolves them itself: any prefix bound to the namespace, the
// default namespace, a declaration that ends with its element, and prefixes never declared.
#include <gtest/gtest.h>

#include <string>

#include "import/ods_reader.h"
#include "import/xlsx_reader.h"
#include "support/read_checks.h"

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

}  // namespace

TEST(XmlNamespaces, PrefixesAreResolvedInTheirScope) {
  struct Case {
    const char* why;
    std::string xml;
    std::vector<ExpectedCell> cells;
    int columnCount;
  } cases[] = {
      {"any prefix bound to the namespace",
       std::string("<x:worksheet xmlns:x=\"") + kMain + "\"><x:sheetData><x:row r=\"1\">"
       "<x:c r=\"A1\"><x:v>4</x:v></x:c></x:row></x:sheetData></x:worksheet>",
       {{0, 0, 4, "A1"}}, 1},
      {"a default namespace redeclared for one element only",
       std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData><row r=\"1\">"
       "<c r=\"A1\" xmlns=\"urn:other\"><v>5</v></c><c r=\"B1\"><v>6</v></c></row></sheetData>"
       "</worksheet>",
       {{1, 0, 6, "B1 (A1 is no cell of the sheet's namespace)"}}, 2},
      {"a prefix rebound inside, then back in force",
       std::string("<s:worksheet xmlns:s=\"") + kMain + "\"><s:sheetData><s:row r=\"1\">"
       "<s:c r=\"A1\" xmlns:s=\"urn:other\"><s:v>7</s:v></s:c><s:c r=\"C1\"><s:v>8</s:v></s:c>"
       "</s:row></s:sheetData></s:worksheet>",
       {{2, 0, 8, "C1"}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readXlsxSheetXml(c.xml, "", sheet, reason)) << reason;
    EXPECT_EQ(sheet.columnCount, c.columnCount);
    expectCells(sheet, c.cells);
    EXPECT_EQ(sheetCell(sheet, 0, 0), c.cells.front().column == 0 ? c.cells.front().value
                                                                   : kEmptyCell);
  }
  Worksheet sheet;
  std::string reason;
  EXPECT_FALSE(readXlsxSheetXml("<q:worksheet><q:sheetData/></q:worksheet>", "", sheet, reason));
  EXPECT_EQ(reason, "xl/worksheets/sheet1.xml, line 1, column 1: the part is not a worksheet");

  // OpenDocument with prefixes of the writer's own choosing.
  const std::string ods =
      "<o:document-content xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><o:body><o:spreadsheet>"
      "<t:table t:name=\"T\"><t:table-row><t:table-cell o:value-type=\"string\"><p:p>Dose</p:p>"
      "</t:table-cell></t:table-row><t:table-row><t:table-cell o:value-type=\"float\" "
      "o:value=\"2.5\"/></t:table-row></t:table></o:spreadsheet></o:body></o:document-content>";
  ASSERT_TRUE(readOdsContentXml(ods, {}, sheet, reason)) << reason;
  EXPECT_EQ(sheet.columnNames[0], "'Dose");
  EXPECT_EQ(sheetCell(sheet, 0, 1), 2.5);
}
