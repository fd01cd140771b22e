#include "worksheet/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

bool readFileBytes(const std::string& path, FileBytes& bytes, std::string& reason) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    reason = "the file cannot be opened: " + error.message();
    return false;
  }
  bytes.data.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (!bytes.data) {
    reason = "there is not enough memory to read the file";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::string("the file cannot be opened: ") + std::strerror(errno);
    return false;
  }
  const std::size_t got = std::fread(bytes.data.get(), 1, size, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || got != size) {
    reason = "the file cannot be read to its end";
    return false;
  }
  bytes.size = static_cast<std::size_t>(size);
  return true;
}
