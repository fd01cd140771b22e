#include "import/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Pieces handed to the consumer: large enough that libzip's and the parser's per-call costs
// vanish, small enough to stay in the cache.
constexpr std::size_t kPieceBytes = kZipPieceBytes;

std::string mebibytes(uint64_t bytes) {
  return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipArchive::~ZipArchive() {
  if (archive_ != nullptr) zip_discard(archive_);
}

bool ZipArchive::open(const uint8_t* bytes, std::size_t size, uint64_t expansionLimit,
                      std::string& reason) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
  if (source != nullptr) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive_ == nullptr) zip_source_free(source);
  }
  if (archive_ == nullptr) {
    reason = std::string("the zip archive cannot be read: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return false;
  }
  zip_error_fini(&error);
  limit_ = left_ = expansionLimit;
  return true;
}

int64_t ZipArchive::locate(const std::string& name) const {
  if (archive_ == nullptr) return -1;
  const zip_int64_t exact = zip_name_locate(archive_, name.c_str(), 0);
  if (exact >= 0) return exact;
  return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
}

bool ZipArchive::has(const std::string& name) const { return locate(name) >= 0; }

std::string ZipArchive::roomText() const {
  // Members read before (they may share their compressed bytes with this one) have used part
  // of the limit: what was left is what counts.
  const uint64_t used = limit_ - left_;
  if (used < (uint64_t{1} << 20)) return "the " + mebibytes(limit_) + " a workbook may expand to";
  return "the " + std::to_string(left_ >> 20) + " MiB left of the " + mebibytes(limit_) +
         " a workbook may expand to (" + std::to_string(used >> 20) +
         " MiB went to the members read before)";
}

bool ZipArchive::stream(const std::string& name,
                        const std::function<bool(const char*, std::size_t)>& consume,
                        std::string& reason) {
  const int64_t index = locate(name);
  if (index < 0) {
    reason = "the archive has no member " + quoted(name);
    return false;
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, entry, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    reason = "the archive member " + quoted(name) + " has no readable size";
    return false;
  }
  if (stat.size > left_) {
    reason = "the archive member " + quoted(name) + " declares " + mebibytes(stat.size) +
             " uncompressed, more than " + roomText() + " (a zip bomb?)";
    return false;
  }
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, entry, 0));
  if (!file) {
    const int code = zip_error_code_zip(zip_get_error(archive_));
    reason = "the archive member " + quoted(name) +
             (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD
                  ? std::string(" is encrypted")
                  : std::string(" cannot be opened: ") + zip_strerror(archive_));
    return false;
  }
  std::vector<char> piece(kPieceBytes);
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), piece.data(), piece.size());
    if (got < 0) {
      reason = "the archive member " + quoted(name) + " is damaged: " + zip_file_strerror(file.get());
      return false;
    }
    if (got == 0) return true;
    // The declared size may lie: the limit is kept while inflating too.
    if (static_cast<uint64_t>(got) > left_) {
      reason = "the archive member " + quoted(name) + " expands beyond " + roomText() +
               " (a zip bomb?)";
      return false;
    }
    left_ -= static_cast<uint64_t>(got);
    if (!consume(piece.data(), static_cast<std::size_t>(got))) return false;
  }
}

bool ZipArchive::readPrefix(const std::string& name, std::size_t maxBytes, std::string& bytes,
                            std::string& reason) {
  bytes.clear();
  bool full = false;
  const bool streamed = stream(
      name,
      [&](const char* data, std::size_t size) {
        bytes.append(data, std::min(size, maxBytes - bytes.size()));
        full = bytes.size() == maxBytes;
        return !full;
      },
      reason);
  return streamed || full;
}
