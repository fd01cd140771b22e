// The one way worksheet files are read, whatever their format: Lotus 1-2-3 (.WK1, .WKS),
// delimited text (.CSV, .TSV, .TXT), Office Open XML (.XLSX) and OpenDocument (.ODS)
// workbooks. The format is told by the file's content, never by its name, and every refusal
// is one line saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/read_options.h"
#include "worksheet/worksheet.h"

// One sheet of a workbook as a listing shows it: its name (empty for files of one sheet),
// whether the workbook hides it, and its size as read (0 and 0 with the reason when it cannot
// be read, a chart sheet for one).
struct SheetSummary {
  std::string name;
  bool hidden = false;
  int32_t columns = 0, rows = 0;
  std::string reason;
};

// Reads the file into sheet (any earlier worksheet is released). On failure returns false
// with the reason and leaves no worksheet.
bool readWorksheetFile(const std::string& path, const ReadOptions& options, Worksheet& sheet,
                       std::string& reason);

// The same for a file's bytes already in memory (a file read whole, standard input).
bool readWorksheetBytes(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                        Worksheet& sheet, std::string& reason);

// Every sheet of the file's bytes in the workbook's order (one for files of one sheet). False
// with a reason when the file cannot be read at all.
bool listWorksheetSheets(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                         std::vector<SheetSummary>& sheets, std::string& reason);
