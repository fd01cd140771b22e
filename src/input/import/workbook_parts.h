// What the two workbook readers (XLSX, ODS) share: parsing an archive member as it inflates,
// choosing the sheet the options name, and cell addresses in reasons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/xml_parser.h"
#include "import/zip_archive.h"

// Streams the member through the parser to the document's end. False with the parser's or
// the archive's reason. The member inflates on a second thread while the parser runs.
bool parseMember(ZipArchive& archive, const std::string& member, XmlParser& parser,
                 std::string& reason);

// The same on one thread: each piece is parsed as soon as it is inflated. parseMember gives
// the parser the same pieces and ends with the same result and reason.
bool parseMemberInTurn(ZipArchive& archive, const std::string& member, XmlParser& parser,
                       std::string& reason);

// The index into names of the sheet that choice names: empty for firstDefault; a name (exact,
// else without regard to case); else a 1-based number. False with a reason listing the sheets.
// With byNumber the choice is a number only.
bool chooseSheet(const std::vector<std::string>& names, const std::string& choice,
                 std::size_t firstDefault, std::size_t& index, std::string& reason,
                 bool byNumber = false);

// The sheet choice as a 1-based number, or 0 when it is no number.
std::size_t sheetNumber(const std::string& choice);

// Names compared as sheet names are: without regard to case (of ASCII letters).
bool sameIgnoringCase(std::string_view a, std::string_view b);

// "B7" for 0-based row 6, column 1.
std::string cellName(int64_t row, int64_t column);

// "\"Data\"", the name quoted for a reason.
std::string quotedName(const std::string& name);
