// Workbook files for tests, written with libzip: zip archives of given members, XLSX and ODS
// packages around given sheet XML, and one small table saved in every format the readers take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipMember {
  std::string name;
  std::string bytes;
  bool deflate = true;  // else stored
};

// A zip archive holding the members in order.
std::vector<uint8_t> zipArchive(const std::vector<ZipMember>& members);

// Sets the uncompressed size that the central directory declares for the member, leaving its
// data as it is (for archives that lie about their sizes). False when the member is missing.
bool patchDeclaredSize(std::vector<uint8_t>& archive, const std::string& member, uint32_t size);

// The sheets of an XLSX workbook: each sheet's name and the XML inside its <worksheet>
// element (the sheetData and any mergeCells); chartsheets get a chart part instead.
struct XlsxSheet {
  std::string name;
  std::string body;
  bool chart = false;
  bool hidden = false;
};

// The prefix-free SpreadsheetML namespace declarations a sheet or workbook element carries.
inline constexpr const char* kXlsxNamespaces =
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A whole package as Excel lays it out: [Content_Types].xml, the package and workbook
// relationships, xl/workbook.xml, one xl/worksheets/sheetN.xml per sheet and, when
// sharedStrings is not empty, xl/sharedStrings.xml holding those <si> items.
std::vector<uint8_t> xlsxWorkbook(const std::vector<XlsxSheet>& sheets,
                                  const std::vector<std::string>& sharedStrings = {},
                                  bool date1904 = false);

// The OpenDocument namespace declarations of an office:document-content element.
inline constexpr const char* kOdsNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";

// content.xml with the given XML inside office:spreadsheet (table:table elements and any
// settings before them).
std::string odsContent(const std::string& spreadsheetXml);

// A package as LibreOffice lays it out: the stored mimetype first, the manifest, content.xml.
std::vector<uint8_t> odsDocument(const std::string& spreadsheetXml,
                                 const std::string& mimetype =
                                     "application/vnd.oasis.opendocument.spreadsheet");

// One table of names (row 0) and numbers (empty where absent), saved in each format.
struct TestTable {
  std::vector<std::string> names;
  std::vector<std::vector<std::optional<double>>> rows;  // the data rows, from row 1 on
};

// Numbers are written with "%.17g", which reads back as the same double; with decimalComma
// their point becomes a comma. Fields are quoted when they hold the separator.
std::string tableAsText(const TestTable& table, char separator, bool decimalComma = false,
                        const char* numberFormat = "%.17g");
std::vector<uint8_t> tableAsWk1(const TestTable& table);
std::vector<uint8_t> tableAsXlsx(const TestTable& table, const char* numberFormat = "%.17g");
std::vector<uint8_t> tableAsOds(const TestTable& table);
