// Reads a Lotus 1-2-3 worksheet (.WK1) into the Worksheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "worksheet/worksheet.h"

// Reads the file into sheet (which must be released). On failure returns false with a reason
// naming what is wrong, and leaves no worksheet allocated.
bool readWk1File(const std::string& path, Worksheet& sheet, std::string& reason);

// The same for a file's bytes already in memory; readWk1File reads the file whole and
// hands it here. Reasons name the record and the byte offset where it starts.
bool readWk1Bytes(const uint8_t* bytes, std::size_t size, Worksheet& sheet, std::string& reason);
