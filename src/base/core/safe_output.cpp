#include "core/safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes kept before they are handed to the system; a results row is written a character at a
// time, so the buffer, not the system call, takes each one.
constexpr std::size_t kBufferSize = 64 * 1024;

// Of a file's own name, the temporary name keeps this much (NAME_MAX is 255 bytes).
constexpr std::size_t kLongestNameKept = 200;

// ---------------------------------------------------------------------------------------------
// The registry of temporary files not yet committed, read by the signal handlers. A handler
// may run between any two instructions of the program, so the registry is a fixed array whose
// entries change state by atomic stores only: a path is written while its entry is kFilling
// and read by a handler only while it is kReady.

constexpr int kSlots = 128;
constexpr int kFree = 0, kFilling = 1, kReady = 2;

struct TemporarySlot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};

TemporarySlot gSlots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need lock-free atomics");

// -1 when the registry is full or the path too long: the file is then still written safely,
// only an interrupt cannot remove it.
int registerTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
      gSlots[i].state.store(kReady);
      return i;
    }
  }
  return -1;
}

void forgetTemporary(int slot) {
  if (slot >= 0) gSlots[slot].state.store(kFree);
}

// Async-signal-safe: atomic loads and unlink only.
void removeRegisteredTemporaries() {
  for (TemporarySlot& slot : gSlots)
    if (slot.state.load() == kReady) ::unlink(slot.path);
}

char gProgramName[64] = "program";

// Writes the text with write(2), the one output call a signal handler may make.
void writeRaw(const char* text) {
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<std::size_t>(written);
  }
}

const char* signalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void onInterrupt(int number) {
  removeRegisteredTemporaries();
  if (number != SIGPIPE) {
    writeRaw("\n");
    writeRaw(gProgramName);
    writeRaw(": interrupted by ");
    writeRaw(signalName(number));
    writeRaw("; no output was changed\n");
  }
  // The signal is blocked while its handler runs: it is delivered, with the default action of
  // ending the process, as soon as the handler returns.
  ::signal(number, SIG_DFL);
  ::raise(number);
}

// ---------------------------------------------------------------------------------------------

std::atomic<unsigned> gTemporaryCounter{0};

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The descriptor a path names by itself: /dev/stdout, /dev/stderr, /dev/fd/N and
// /proc/self/fd/N. Opening those anew would start a second, independent offset in a
// redirected file (or fail for a socket), so their descriptor is used as it is.
int namedDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t length = std::strlen(prefix);
    if (path.compare(0, length, prefix) != 0 || path.size() == length) continue;
    int fd = -1;
    const char* first = path.c_str() + length;
    const char* last = path.c_str() + path.size();
    const auto [end, error] = std::from_chars(first, last, fd);
    if (error == std::errc() && end == last && fd >= 0) return fd;
  }
  return -1;
}

// Where a symbolic link points, one level deep and relative to the link's folder; the path
// itself when it is no link.
std::string linkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
  if (length <= 0) return path;
  target[length] = '\0';
  if (target[0] == '/') return target;
  return folderOf(path) + target;
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string errorText(int error) { return std::strerror(error); }

}  // namespace

bool OutputFailure::diskFull() const { return error == ENOSPC || error == EDQUOT; }

std::string OutputFailure::text() const { return path + ": " + reason; }

SafeOutput::~SafeOutput() { abandon(); }

bool SafeOutput::open(const std::string& path, OutputFailure& failure, SpecialTarget special) {
  abandon();
  path_ = path;
  error_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
  auto refuse = [&](int error) {
    failure = {path, errorText(error), error};
    closeDescriptor();
    return false;
  };

  if (path.empty()) return refuse(ENOENT);
  const int named = path == "-" ? STDOUT_FILENO : namedDescriptor(path);
  if (named >= 0) {
    if (::fcntl(named, F_GETFD) < 0) return refuse(errno);
    if (named == STDOUT_FILENO || named == STDERR_FILENO) {
      // Text already given to stdio must come out before these bytes.
      std::fflush(named == STDOUT_FILENO ? stdout : stderr);
      fd_ = named;
      ownsDescriptor_ = false;
    } else {
      fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 0);
      if (fd_ < 0) return refuse(errno);
      ownsDescriptor_ = true;
    }
    direct_ = true;
    return true;
  }

  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return refuse(errno);
  if (exists && S_ISDIR(info.st_mode)) return refuse(EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    // A device, pipe or socket: written as it is. Without waiting, a pipe nobody reads from
    // fails with ENXIO instead of blocking; the descriptor then blocks as usual for writes.
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    if (special == SpecialTarget::kNoWait) flags |= O_NONBLOCK;
    fd_ = ::open(path.c_str(), flags);
    if (fd_ < 0) return refuse(errno);
    if (special == SpecialTarget::kNoWait)
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    direct_ = true;
    ownsDescriptor_ = true;
    return true;
  }

  // A regular file, or one still to be made: replaced through a temporary file in its folder
  // (the folder of a link's target), so that the rename stays on one file system.
  finalPath_ = exists ? path : linkTarget(path);
  if (exists) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) finalPath_ = resolved;
    // Opening a read-only file for writing fails; replacing it must not succeed instead.
    if (::access(finalPath_.c_str(), W_OK) != 0) return refuse(errno);
  }
  const std::string folder = folderOf(finalPath_);
  // The name is shortened where the suffix would take the temporary name past NAME_MAX.
  const std::string stem =
      folder + "." + nameOf(finalPath_).substr(0, kLongestNameKept) + "." + std::to_string(::getpid());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryPath_ = stem + "-" + std::to_string(gTemporaryCounter.fetch_add(1)) + ".part";
    // Registered before it exists, so that no moment passes in which an interrupt would
    // leave it behind; removing a name that is not there yet does no harm.
    temporarySlot_ = registerTemporary(temporaryPath_);
    fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) break;
    const int error = errno;
    forgetTemporary(temporarySlot_);
    temporarySlot_ = -1;
    temporaryPath_.clear();
    if (error == EACCES || error == EPERM) {
      // The folder refuses a new file; say so, since the file itself may be writable.
      failure = {path, errorText(error) + " (a new file in " +
                           (folder.empty() ? std::string("the current folder") : folder) +
                           "; the file is replaced whole)",
                 error};
      closeDescriptor();
      return false;
    }
    if (error != EEXIST) return refuse(error);
  }
  if (fd_ < 0) return refuse(EEXIST);
  // The replacement keeps the earlier file's permissions and, where allowed, its owner.
  if (exists) {
    ::fchmod(fd_, info.st_mode & 07777);
    if (::fchown(fd_, info.st_uid, info.st_gid) != 0) {
      // Only the superuser may give a file away; the file then belongs to whoever writes it.
    }
  } else {
    ::fchmod(fd_, 0666 & ~currentUmask());
  }
  direct_ = false;
  ownsDescriptor_ = true;
  return true;
}

bool SafeOutput::write(std::string_view bytes) {
  if (fd_ < 0 || error_ != 0) return false;
  if (buffer_.size() + bytes.size() > kBufferSize && !flushBuffer()) return false;
  if (bytes.size() >= kBufferSize) {
    buffer_.assign(bytes);
    return flushBuffer();
  }
  buffer_.append(bytes);
  return true;
}

bool SafeOutput::put(char c) {
  if (fd_ < 0 || error_ != 0) return false;
  if (buffer_.size() >= kBufferSize && !flushBuffer()) return false;
  buffer_.push_back(c);
  return true;
}

bool SafeOutput::flushBuffer() {
  if (fd_ == STDOUT_FILENO) std::fflush(stdout);
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return false;
    }
    if (written == 0) {
      fail(EIO);
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
  return true;
}

void SafeOutput::fail(int error) {
  if (error_ == 0) error_ = error;
  buffer_.clear();
}

void SafeOutput::closeDescriptor() {
  if (fd_ >= 0 && ownsDescriptor_) ::close(fd_);
  fd_ = -1;
  ownsDescriptor_ = false;
}

bool SafeOutput::commit(OutputFailure& failure) {
  if (fd_ < 0) {
    failure = {path_, errorText(EBADF), EBADF};
    return false;
  }
  if (error_ == 0) flushBuffer();
  if (ownsDescriptor_) {
    const int closed = ::close(fd_);
    if (closed != 0 && error_ == 0 && errno != EINTR) fail(errno);
    fd_ = -1;
    ownsDescriptor_ = false;
  } else {
    fd_ = -1;
  }
  if (error_ == 0 && !direct_ && ::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0)
    fail(errno);
  if (error_ != 0) {
    failure = {path_, errorText(error_), error_, !direct_};
    if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  }
  release();
  return error_ == 0;
}

void SafeOutput::abandon() {
  closeDescriptor();
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  release();
}

void SafeOutput::release() {
  forgetTemporary(temporarySlot_);
  temporarySlot_ = -1;
  temporaryPath_.clear();
  direct_ = false;
  buffer_.clear();
}

bool writeFileSafely(const std::string& path, std::string_view bytes, OutputFailure& failure,
                     SpecialTarget special) {
  SafeOutput output;
  if (!output.open(path, failure, special)) return false;
  output.write(bytes);
  return output.commit(failure);
}

void installInterruptCleanup(const char* programName) {
  std::snprintf(gProgramName, sizeof gProgramName, "%s", programName);
  for (int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction previous {};
    if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Every handled signal is held off while one handler runs, so two never interleave.
    for (int other : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, other);
    action.sa_flags = 0;
    ::sigaction(number, &action, nullptr);
  }
}

void removeUncommittedTemporaries() { removeRegisteredTemporaries(); }
