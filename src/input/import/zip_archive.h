// A zip archive held in memory, read through libzip, for the zip-based workbooks (XLSX, ODS).
// Members are found by name and streamed out in pieces; everything taken from one archive
// counts against one expansion limit, checked against the sizes the archive declares before
// a member is opened and again while it inflates, so that a zip bomb is refused early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct zip;

// The default limit of what one workbook may expand to: a sheet of the largest size
// (256 x 8192 cells, about 150 bytes of XML each in the wordiest format) fits with room.
inline constexpr uint64_t kDefaultMaxExpandedBytes = uint64_t{512} << 20;

// stream hands out pieces of at most this many bytes.
inline constexpr std::size_t kZipPieceBytes = 256 * 1024;

class ZipArchive {
 public:
  ZipArchive() = default;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // Opens the archive in the bytes, which must outlive this object. False with a reason when
  // the bytes are no zip archive libzip can read.
  bool open(const uint8_t* bytes, std::size_t size, uint64_t expansionLimit, std::string& reason);

  // Whether a member of that name exists (compared exactly, else without regard to case, as
  // the package formats name their parts case-blind).
  bool has(const std::string& name) const;

  // Hands the member's bytes to consume piece by piece, in order. False with a reason when the
  // member is missing, encrypted or damaged, when it declares or inflates to more than the
  // limit leaves, or when consume returns false (consume gives the reason then).
  bool stream(const std::string& name, const std::function<bool(const char*, std::size_t)>& consume,
              std::string& reason);

  // What is left of the expansion limit; setRoom puts it back to such a figure, for a member
  // streamed again from its start that is to count once.
  uint64_t room() const { return left_; }
  void setRoom(uint64_t room) { left_ = room < limit_ ? room : limit_; }

  // The member's first bytes, at most maxBytes of them, under the same rules.
  bool readPrefix(const std::string& name, std::size_t maxBytes, std::string& bytes,
                  std::string& reason);

 private:
  // "the 512 MiB a workbook may expand to", or what was left of it after earlier members.
  std::string roomText() const;
  int64_t locate(const std::string& name) const;

  zip* archive_ = nullptr;
  uint64_t limit_ = 0;
  uint64_t left_ = 0;  // of the limit, after the members read so far
};
