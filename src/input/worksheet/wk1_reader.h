// Reads a Lotus 1-2-3 worksheet (.WK1) into the Worksheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "worksheet/worksheet.h"

// Reads the file into sheet (which must be released). On failure returns false with a reason
// naming what is wrong, and leaves no worksheet allocated. A file whose first record is no
// beginning-of-file record of a WKS/WK1 version is refused saying what it is when its first
// bytes tell (a 1-2-3 release 3/4 worksheet, a Works spreadsheet, a text file, ...).
bool readWk1File(const std::string& path, Worksheet& sheet, std::string& reason);

// The same for a file's bytes already in memory; readWk1File reads the file whole and
// hands it here. Reasons name the record and the byte offset where it starts. Records read by
// their fields end where their length says; a length shorter than the fields is refused.
bool readWk1Bytes(const uint8_t* bytes, std::size_t size, Worksheet& sheet, std::string& reason);
