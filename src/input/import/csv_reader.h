// Reads delimited text (.CSV, .TSV, .TXT, .PRN) into the Worksheet: RFC 4180 fields (quoted
// fields may hold separators, quotes doubled, and line breaks), records ended by CR LF, LF or
// CR, an optional UTF-8 byte-order mark (UTF-16 text with its mark is read too), the
// separator told from the first records or named by a first line "sep=;", or columns aligned
// by runs of spaces. Record r is row r, field c column c; row 0 names the columns. The decimal
// mark and digit grouping of the numbers are decided once for the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "worksheet/worksheet.h"

struct CsvDialect {
  char separator = ',';       // ',', ';', '\t' (or '|' named by a "sep=" line)
  bool decimalComma = false;  // "8,2" is 8.2
  // Digit grouping of the integer part: '.' or ',' (the mark that is not the decimal one),
  // 0 for none; spaceGrouping for groups parted by a space, a no-break space (U+00A0) or a
  // narrow no-break space (U+202F): "12 346".
  char grouping = 0;
  bool spaceGrouping = false;
  // Columns parted by runs of at least whitespaceRun spaces or tabs instead of a separator.
  bool whitespace = false;
  int whitespaceRun = 1;
  // The first line was "sep=X": it named the separator and is no record.
  bool separatorLine = false;
};

// The separator that splits the first records (up to 64 of them) the same way: tab before
// semicolon before comma; when none does, columns aligned by runs of spaces when runs of two
// or more (else of one) split every one of those records (at least two) into the same number
// of fields, two or more; otherwise the separator found most often in the first record.
// Commas count outside quoted fields only. A first line "sep=;" (or "sep=," "sep=|" or
// "sep=" and a tab) names the separator. A semicolon separator reads decimal commas; the
// grouping is left to decideNumberForm.
CsvDialect detectCsvDialect(std::string_view text);

// Decides the decimal mark and the grouping from every field of the text (the separator
// already chosen): the decimal mark is the one more fields show unambiguously ("8,2", a
// comma after points "1.047,7"; "1.047" alone is ambiguous); with no such field, single
// points in groups of three ("5.250") are decimal points, else a semicolon separator has the
// comma and any other the point; a comma separator always has the point. The other mark
// groups digits when a field uses it in two groups of three or before the decimal mark
// ("1.234.567", "1.047,7"), or in one group of three ("1.047") beside fields that show the
// decimal mark. Spaces group digits when a field shows such groups and spaces do not part the
// columns.
void decideNumberForm(std::string_view text, CsvDialect& dialect);

// The field as a number in the dialect's form, or false (a label).
bool csvFieldNumber(std::string_view field, const CsvDialect& dialect, std::string& buffer,
                    double& value);

// Reads the text (after its "sep=" line when the dialect has one). A field that is a number
// as strtod reads it in the C locale once its grouping is dropped and its decimal mark made
// a point (spaces around it ignored) is a number; any other non-empty field is a label. False with a reason for a quoted field without its closing
// quote, a sheet larger than a worksheet, or no cell at all.
bool readCsvText(std::string_view text, const CsvDialect& dialect, Worksheet& sheet,
                 std::string& reason);

// Reads the bytes of a text file: drops a UTF-8 mark, turns UTF-16 into UTF-8, detects the
// dialect, decides the number form and reads the text.
bool readCsvBytes(const uint8_t* bytes, std::size_t size, Worksheet& sheet, std::string& reason);
