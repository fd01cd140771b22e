#include "import/worksheet_reader.h"

#include "import/csv_reader.h"
#include "import/ods_reader.h"
#include "import/xls_reader.h"
#include "import/xlsx_reader.h"
#include "import/zip_archive.h"
#include "worksheet/file_bytes.h"
#include "worksheet/file_kind.h"
#include "worksheet/wk1_reader.h"

namespace {

// Files of one sheet take no sheet choice but the first.
bool choosesTheOnlySheet(const ReadOptions& options, const std::string& what,
                         std::string& reason) {
  if (options.sheet.empty() || options.sheet == "1") return true;
  reason = "the file is " + what + ", which has one sheet; there is no sheet \"" + options.sheet +
           "\"";
  return false;
}

// XLSX and ODS are both zip archives; their members tell them apart.
bool readWorkbook(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                  Worksheet& sheet, std::string& reason) {
  ZipArchive archive;
  if (!archive.open(bytes, size, options.maxExpandedBytes, reason)) return false;
  if (archive.has("xl/workbook.bin")) {
    reason = "the file is an Excel binary workbook (.xlsb); save it as .xlsx";
    return false;
  }
  if (archive.has("xl/workbook.xml") || archive.has("[Content_Types].xml"))
    return readXlsxArchive(archive, options, sheet, reason);
  if (archive.has("content.xml") || archive.has("mimetype"))
    return readOdsArchive(archive, options, sheet, reason);
  reason = "the file is a zip archive that holds no XLSX or ODS spreadsheet";
  return false;
}

bool readByKind(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                Worksheet& sheet, std::string& reason) {
  const FileKind kind = identifyFileKind(bytes, size);
  switch (kind) {
    case FileKind::Empty:
      reason = "the file is empty";
      return false;
    case FileKind::Text:
    case FileKind::Utf16Text:
      return choosesTheOnlySheet(options, describeFileKind(kind), reason) &&
             readCsvBytes(bytes, size, sheet, reason);
    case FileKind::Zip:
      return readWorkbook(bytes, size, options, sheet, reason);
    case FileKind::ExcelBinary:
      return readXlsBytes(bytes, size, options, sheet, reason);
    case FileKind::LotusWorksheet:
      if (!choosesTheOnlySheet(options, "a Lotus 1-2-3 worksheet", reason)) return false;
      break;
    default:
      break;  // the WK1 reader says what the file is
  }
  return readWk1Bytes(bytes, size, sheet, reason);
}

// A reason is shown on one line: control characters from a file's names become spaces.
void keepOnOneLine(std::string& reason) {
  for (char& ch : reason)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = ' ';
}

}  // namespace

bool readWorksheetBytes(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                        Worksheet& sheet, std::string& reason) {
  releaseWorksheet(sheet);
  reason.clear();
  const bool read = readByKind(bytes, size, options, sheet, reason);
  if (read && sheet.workbookSheets.empty()) sheet.workbookSheets.push_back({});
  if (!read) {
    releaseWorksheet(sheet);
    if (reason.empty()) reason = "the file cannot be read";
    keepOnOneLine(reason);
  }
  return read;
}

bool readWorksheetFile(const std::string& path, const ReadOptions& options, Worksheet& sheet,
                       std::string& reason) {
  releaseWorksheet(sheet);
  FileBytes bytes;
  if (!readFileBytes(path, bytes, reason)) return false;
  return readWorksheetBytes(bytes.data.get(), bytes.size, options, sheet, reason);
}

bool listWorksheetSheets(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                         std::vector<SheetSummary>& sheets, std::string& reason) {
  sheets.clear();
  ReadOptions first = options;
  first.sheet.clear();
  first.sheetByNumber = false;
  Worksheet sheet;
  if (!readWorksheetBytes(bytes, size, first, sheet, reason)) return false;
  const std::vector<WorkbookSheet> listed = sheet.workbookSheets;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SheetSummary summary;
    summary.name = listed[i].name;
    summary.hidden = listed[i].hidden;
    if (static_cast<int32_t>(i) != sheet.sheetIndex) {
      ReadOptions numbered = options;
      numbered.sheet = std::to_string(i + 1);
      numbered.sheetByNumber = true;
      Worksheet other;
      std::string why;
      if (readWorksheetBytes(bytes, size, numbered, other, why)) {
        summary.columns = other.columnCount;
        summary.rows = other.rowCount;
      } else {
        summary.reason = why;
      }
    } else {
      summary.columns = sheet.columnCount;
      summary.rows = sheet.rowCount;
    }
    sheets.push_back(std::move(summary));
  }
  return true;
}
