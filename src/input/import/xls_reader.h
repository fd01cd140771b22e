// Reads one worksheet of an Excel 97-2003 workbook (.XLS, BIFF5 and BIFF8) into the Worksheet
// through FreeXL: numbers and the saved values of formulas are numbers, dates and times their
// serial numbers (as in XLSX files); text cells are labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "import/read_options.h"
#include "worksheet/worksheet.h"

// The sheet options.sheet names (by default the first). False with a reason when the
// workbook cannot be read (damaged, encrypted, not BIFF5/BIFF8), the sheet does not exist,
// or it does not fit a worksheet.
bool readXlsBytes(const uint8_t* bytes, std::size_t size, const ReadOptions& options,
                  Worksheet& sheet, std::string& reason);
