/*
 * Writes a whole file so that its path shows either the old content or the complete new one: the
 * bytes go to a temporary file that is then renamed over the target. A path that exists but is no
 * regular file, such as a device or a pipe, is written in place. Failures return false with a
 * reason taken from errno.
 */
#include "report/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so no call that may change it should come between the failure and this.
std::string systemReason(const std::string& what) { return what + ": " + std::strerror(errno); }

// Writes every byte to the descriptor, going on after short writes and interrupts.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

bool writeDirectly(const std::string& path, std::string_view bytes, std::string& reason) {
  // There is no O_CREAT or O_TRUNC, since the target already exists and is no regular file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = systemReason("cannot open " + path);
    return false;
  }
  const bool written = writeAll(fd, bytes);
  const int savedErrno = errno;
  if (::close(fd) != 0 || !written) {
    // The first failure is the one to report, and close may have overwritten its errno.
    if (!written) errno = savedErrno;
    reason = systemReason("cannot write " + path);
    return false;
  }
  return true;
}

// The permissions a newly created file gets: 0666 less the process's file mode mask.
mode_t newFileMode() {
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    return writeDirectly(path, bytes, reason);

  // In the same directory the temporary file is on the same file system, which rename requires.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    reason = systemReason("cannot create a file beside " + path);
    return false;
  }
  // mkostemp creates the file readable by its owner alone, so the usual permissions are set first.
  bool ok = ::fchmod(fd, newFileMode()) == 0 && writeAll(fd, bytes);
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  if (ok) savedErrno = errno;
  ::unlink(temporary.c_str());
  // unlink may have changed errno.
  errno = savedErrno;
  reason = systemReason("cannot write " + path);
  return false;
}
