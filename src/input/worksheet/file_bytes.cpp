#include "worksheet/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "worksheet/file_kind.h"

namespace {

// The first bytes, from which a file's kind is told.
constexpr std::size_t kHeadBytes = kTextSniffBytes;

std::string roundedSize(std::uint64_t bytes) {
  char text[32];
  const double mib = static_cast<double>(bytes) / (1 << 20);
  if (mib >= 1024)
    std::snprintf(text, sizeof text, "%.1f GiB", mib / 1024);
  else
    std::snprintf(text, sizeof text, "%.0f MiB", mib);
  return text;
}

std::string tooLargeText(const char* what, std::uint64_t size, bool atLeast) {
  return std::string(what) + " is " + (atLeast ? "more than " : "") + fileSizeText(size) +
         ", larger than the " + roundedSize(kLargestWorksheetFileBytes) +
         " any worksheet the program can hold (256 columns by 8192 rows) could take";
}

// Kinds refused on their first bytes alone: nothing further could change the answer.
bool refusedOnItsFirstBytes(const uint8_t* head, std::size_t size) {
  switch (identifyFileKind(head, size)) {
    case FileKind::Pdf:
    case FileKind::Markup:
    case FileKind::LotusRelease3:
    case FileKind::LotusOtherVersion:
      return true;
    default:
      return false;
  }
}

bool allocate(FileBytes& bytes, std::size_t size, const char* what, std::string& reason) {
  bytes.data.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
  if (bytes.data) return true;
  reason = std::string("there is not enough memory to read ") + what + " (" +
           fileSizeText(size) + ")";
  return false;
}

// Reads up to want bytes at data; how many came, or -1 with errno.
long long readUpTo(int fd, uint8_t* data, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, data + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(got);
}

// A regular file: its size is known, so it is checked before any byte is read.
bool readRegular(int fd, std::uint64_t size, const char* what, FileBytes& bytes,
                 std::string& reason) {
  if (size > kLargestWorksheetFileBytes) {
    reason = tooLargeText(what, size, false);
    return false;
  }
  if (!allocate(bytes, static_cast<std::size_t>(size), what, reason)) return false;
  const std::size_t head = std::min<std::size_t>(static_cast<std::size_t>(size), kHeadBytes);
  long long got = readUpTo(fd, bytes.data.get(), head);
  if (got == static_cast<long long>(head) && refusedOnItsFirstBytes(bytes.data.get(), head)) {
    bytes.size = head;
    return true;
  }
  if (got == static_cast<long long>(head))
    got = readUpTo(fd, bytes.data.get() + head, static_cast<std::size_t>(size) - head);
  if (got >= 0) got += static_cast<long long>(head);
  if (got != static_cast<long long>(size)) {
    reason = std::string(what) + " cannot be read to its end";
    return false;
  }
  bytes.size = static_cast<std::size_t>(size);
  return true;
}

// A pipe, a terminal or a device: read in growing pieces until its end, or until it holds
// more than any worksheet could.
bool readStream(int fd, const char* what, FileBytes& bytes, std::string& reason) {
  std::size_t capacity = kHeadBytes, size = 0;
  if (!allocate(bytes, capacity, what, reason)) return false;
  for (;;) {
    if (size == capacity) {
      // One byte beyond the largest worksheet is enough to know the stream is too large.
      if (capacity > kLargestWorksheetFileBytes) {
        reason = tooLargeText(what, kLargestWorksheetFileBytes, true);
        return false;
      }
      const std::size_t larger = static_cast<std::size_t>(
          std::min<std::uint64_t>(std::uint64_t{capacity} * 2, kLargestWorksheetFileBytes + 1));
      std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[larger]);
      if (!grown) {
        reason = std::string("there is not enough memory to read ") + what + " (more than " +
                 fileSizeText(capacity) + ")";
        return false;
      }
      std::memcpy(grown.get(), bytes.data.get(), size);
      bytes.data = std::move(grown);
      capacity = larger;
    }
    const long long got = readUpTo(fd, bytes.data.get() + size, capacity - size);
    if (got < 0) {
      reason = std::string("reading ") + what + " failed: " + std::strerror(errno);
      return false;
    }
    size += static_cast<std::size_t>(got);
    if (size < capacity) break;
  }
  bytes.size = size;
  return true;
}

bool readDescriptor(int fd, const char* what, FileBytes& bytes, std::string& reason) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reason = std::string(what) + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = std::string(what) + " cannot be opened: " + std::strerror(EISDIR);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    // From where the descriptor stands (standard input may have been read into).
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const std::uint64_t left =
        at > 0 && at <= info.st_size ? static_cast<std::uint64_t>(info.st_size - at)
                                     : static_cast<std::uint64_t>(info.st_size);
    return readRegular(fd, left, what, bytes, reason);
  }
  return readStream(fd, what, bytes, reason);
}

}  // namespace

std::string fileSizeText(std::uint64_t bytes) {
  return roundedSize(bytes) + " (" + std::to_string(bytes) + " bytes)";
}

bool readFileBytes(const std::string& path, FileBytes& bytes, std::string& reason) {
  bytes = FileBytes{};
  // Without waiting: a pipe of that name with nobody writing is read as empty, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    reason = std::string("the file cannot be opened: ") + std::strerror(errno);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const bool read = readDescriptor(fd, "the file", bytes, reason);
  ::close(fd);
  return read;
}

bool readStandardInputBytes(FileBytes& bytes, std::string& reason) {
  bytes = FileBytes{};
  return readDescriptor(STDIN_FILENO, "standard input", bytes, reason);
}
