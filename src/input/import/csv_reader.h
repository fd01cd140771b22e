// Reads delimited text (.CSV, .TSV, .TXT) into the Worksheet: RFC 4180 fields (quoted fields
// may hold separators, quotes doubled, and line breaks), records ended by CR LF, LF or CR, an
// optional UTF-8 byte-order mark (UTF-16 text with its mark is read too), and the separator
// told from the first records. Record r is row r, field c column c; row 0 names the columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "worksheet/worksheet.h"

struct CsvDialect {
  char separator = ',';       // ',', ';' or '\t'
  bool decimalComma = false;  // with ';': "8,2" is 8.2
};

// The separator that splits the first records (up to 64 of them) the same way: tab before
// semicolon before comma; when none does, the one found most often in the first record.
// Commas count outside quoted fields only. A semicolon separator reads decimal commas.
CsvDialect detectCsvDialect(std::string_view text);

// Reads the text. A field that is a number as strtod reads it in the C locale (spaces around
// it ignored; with decimalComma after its commas became points) is a number; any other
// non-empty field is a label. False with a reason for a quoted field without its closing
// quote, a sheet larger than a worksheet, or no cell at all.
bool readCsvText(std::string_view text, const CsvDialect& dialect, Worksheet& sheet,
                 std::string& reason);

// Reads the bytes of a text file: drops a UTF-8 mark, turns UTF-16 into UTF-8, detects the
// dialect and reads the text.
bool readCsvBytes(const uint8_t* bytes, std::size_t size, Worksheet& sheet, std::string& reason);
