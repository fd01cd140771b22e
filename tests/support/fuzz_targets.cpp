#include "support/fuzz_targets.h"

#include <cstring>
#include <string>
#include <string_view>

#include "import/csv_reader.h"
#include "import/ods_reader.h"
#include "import/worksheet_reader.h"
#include "import/xls_reader.h"
#include "import/xlsx_reader.h"
#include "support/worksheet_checks.h"

namespace {

std::string_view textOf(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Inputs are small; a lower expansion limit keeps a fuzzed archive's inflating short.
ReadOptions fuzzOptions() {
  ReadOptions options;
  options.maxExpandedBytes = std::size_t{64} << 20;
  return options;
}

}  // namespace

bool csvReaderKeepsItsPromise(const uint8_t* data, std::size_t size) {
  Worksheet sheet;
  std::string reason;
  const bool read = readCsvBytes(data, size, sheet, reason);
  return readOutcomeIsSound(read, sheet, reason);
}

bool xlsxXmlReaderKeepsItsPromise(const uint8_t* data, std::size_t size) {
  const std::string_view text = textOf(data, size);
  const std::size_t nul = text.find('\0');
  const std::string_view sheetXml = text.substr(0, nul);
  const std::string_view strings = nul == std::string_view::npos ? "" : text.substr(nul + 1);
  Worksheet sheet;
  std::string reason;
  const bool read = readXlsxSheetXml(sheetXml, strings, sheet, reason);
  return readOutcomeIsSound(read, sheet, reason);
}

bool odsXmlReaderKeepsItsPromise(const uint8_t* data, std::size_t size) {
  Worksheet sheet;
  std::string reason;
  const bool read = readOdsContentXml(textOf(data, size), fuzzOptions(), sheet, reason);
  return readOutcomeIsSound(read, sheet, reason);
}

bool xlsReaderKeepsItsPromise(const uint8_t* data, std::size_t size) {
  Worksheet sheet;
  std::string reason;
  const bool read = readXlsBytes(data, size, fuzzOptions(), sheet, reason);
  return readOutcomeIsSound(read, sheet, reason);
}

bool worksheetReaderKeepsItsPromise(const uint8_t* data, std::size_t size) {
  Worksheet sheet;
  std::string reason;
  const bool read = readWorksheetBytes(data, size, fuzzOptions(), sheet, reason);
  return readOutcomeIsSound(read, sheet, reason) && reason.find('\n') == std::string::npos;
}
