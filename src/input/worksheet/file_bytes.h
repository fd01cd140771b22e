// A whole file read into memory: readers parse from memory, which is far faster than reading
// field by field, and even a sheet of the largest size is a few tens of megabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct FileBytes {
  std::unique_ptr<uint8_t[]> data;
  std::size_t size = 0;
};

// False with a reason when the file cannot be opened or read to its end.
bool readFileBytes(const std::string& path, FileBytes& bytes, std::string& reason);
