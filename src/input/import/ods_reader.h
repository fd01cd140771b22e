// Reads one table of an OpenDocument spreadsheet (.ODS) into the Worksheet: float,
// percentage and currency cells and the cached values of formulas are numbers, dates and
// times their serial numbers (days since the document's null date); strings, booleans and
// errors are labels; repeated rows and cells are expanded, and covered cells (the hidden
// part of merged cells) are empty, so merged cells count with their top-left value.
#pragma once

#include <string>
#include <string_view>

#include "import/read_options.h"
#include "import/zip_archive.h"
#include "worksheet/worksheet.h"

// The table options.sheet names (by default the first). False with a reason when the package
// is another kind of OpenDocument file, the table does not exist, content.xml is damaged, or
// the table does not fit a worksheet.
bool readOdsArchive(ZipArchive& archive, const ReadOptions& options, Worksheet& sheet,
                     std::string& reason);

// The same from the text of content.xml; what the archive reader does once it has the part.
bool readOdsContentXml(std::string_view contentXml, const ReadOptions& options,
                       Worksheet& sheet, std::string& reason);
