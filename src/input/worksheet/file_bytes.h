// A whole file read into memory: readers parse from memory, which is far faster than reading
// field by field, and even a sheet of the largest size is a few tens of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// No worksheet the program can hold (256 columns by 8192 rows) takes more bytes than this in
// any format it reads: 256 bytes for each of its cells. A larger file is refused before it is
// read, so that a huge file or stream never fills the memory.
inline constexpr std::uint64_t kLargestWorksheetFileBytes = std::uint64_t{512} << 20;

struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  std::size_t size = 0;
};

// False with a reason when the file cannot be opened or read to its end, when it is larger
// than kLargestWorksheetFileBytes (the reason gives its size), or when memory for it cannot
// be had. A file whose first bytes already show a kind no reader takes (a PDF, a 1-2-3
// release 3 worksheet, ...) is read no further: data then holds those first bytes only.
bool readFileBytes(const std::string& path, FileBytes& bytes, std::string& reason);

// Standard input, as readFileBytes reads a file (what, in reasons: "standard input").
bool readStandardInputBytes(FileBytes& bytes, std::string& reason);

// "4.0 GiB (4294967297 bytes)", "600 MiB (629145600 bytes)": a size as the reasons give it.
std::string fileSizeText(std::uint64_t bytes);
