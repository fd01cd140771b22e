// Reads one worksheet of an Office Open XML workbook (.XLSX) into the Worksheet: numbers and
// the cached values of formulas are numbers (dates are numbers too, their serial numbers);
// shared and inline strings, booleans and errors are labels; merged cells count with their
// top-left value. The package's relationships lead from the workbook to its sheets and to the
// shared strings; every part is parsed as it inflates.
#pragma once

#include <string>
#include <string_view>

#include "import/read_options.h"
#include "import/zip_archive.h"
#include "worksheet/worksheet.h"

// The sheet options.sheet names (by default the first visible worksheet). False with a reason
// when the package holds no workbook, the sheet does not exist or is no worksheet, a part is
// damaged, or the sheet does not fit a worksheet.
bool readXlsxArchive(ZipArchive& archive, const ReadOptions& options, Worksheet& sheet,
                     std::string& reason);

// The cells of one sheet part given with the workbook's shared strings part (empty when it has
// none), both as XML text; what the archive reader does once it has found the two parts.
bool readXlsxSheetXml(std::string_view sheetXml, std::string_view sharedStringsXml,
                      Worksheet& sheet, std::string& reason);
