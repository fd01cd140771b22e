#include "core/safe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/file.h>
#include <sys/random.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

namespace {

// Bytes kept before they are handed to the system; a results row is written a character at a
// time, so the buffer, not the system call, takes each one.
constexpr std::size_t kBufferSize = 64 * 1024;

// Of a file's own name, the temporary name keeps this much (NAME_MAX is 255 bytes).
constexpr std::size_t kLongestNameKept = 200;

// Temporary names tried before an output gives up (each is a new random name).
constexpr int kTemporaryAttempts = 100;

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

// What a pipe or device path does when the caller does not say (setDefaultSpecialTarget).
std::atomic<SpecialTarget> gDefaultSpecial{SpecialTarget::kWait};

// The file no output may replace (protectFromOutput): its device and inode, 0 when none.
std::atomic<uint64_t> gProtectedDevice{0}, gProtectedInode{0};
std::atomic<bool> gProtected{false};

// The folders whose leftover temporary files this process has already looked for.
std::mutex gSweptMutex;
std::set<std::string> gSweptFolders;

constexpr std::size_t kRandomLetters = 10;
constexpr const char kLetters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// At most this many symbolic links are followed, as the kernel's limit (ELOOP beyond).
constexpr int kMostLinks = 40;

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderText(const std::string& folder) {
  return folder.empty() ? std::string("the current folder") : folder;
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

// The process's umask. Read from /proc where it is shown (Linux 4.7 on), since setting it to
// learn it would leave it 0 for a moment for every other thread creating a file.
mode_t currentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status))
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string errorText(int error) { return std::strerror(error); }

// A folder anyone may write to but only owners delete from (/tmp, a shared scratch folder):
// there a link or pipe of another user is a trap laid for whoever writes under its name. The
// rule is the kernel's (protected_symlinks, protected_fifos): an entry of the folder's owner
// or of the user who runs the program may be used, any other is refused.
bool plantedInSharedFolder(const std::string& path, const struct stat& entry) {
  struct stat folder {};
  const std::string name = folderOf(path);
  if (::stat(name.empty() ? "." : name.c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return shared && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

bool isProtected(const struct stat& info) {
  return gProtected.load() && static_cast<uint64_t>(info.st_dev) == gProtectedDevice.load() &&
         static_cast<uint64_t>(info.st_ino) == gProtectedInode.load();
}

// The permissions of a replacement: the earlier file's read and write bits, except that a
// write bit for everyone survives only where the umask allows it (a file another user left
// open to all does not stay so once this program's results are in it); a new file's are
// 0666 less the umask.
mode_t replacementMode(bool exists, mode_t earlier, mode_t mask) {
  if (!exists) return 0666 & ~mask;
  return earlier & 0666 & ~(mask & S_IWOTH);
}

// Random letters for a temporary name, from the kernel's generator as mkstemp takes them.
std::string randomLetters() {
  unsigned char bytes[kRandomLetters];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof bytes) {
    // No generator (a very old kernel): the clock and the address space still differ per try.
    uint64_t seed = static_cast<uint64_t>(::clock()) ^ reinterpret_cast<uintptr_t>(&got) ^
                    (static_cast<uint64_t>(::getpid()) << 32);
    for (unsigned char& byte : bytes) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string letters;
  for (unsigned char byte : bytes) letters.push_back(kLetters[byte % (sizeof kLetters - 1)]);
  return letters;
}

// The process id of a temporary name ".<name>.<pid>-<letters>.part", or -1 when the name is
// not one.
long temporaryOwnerPid(std::string_view name) {
  constexpr std::string_view kSuffix = ".part";
  if (name.size() < 1 + kSuffix.size() || name[0] != '.' ||
      name.substr(name.size() - kSuffix.size()) != kSuffix)
    return -1;
  name.remove_suffix(kSuffix.size());
  const std::size_t dash = name.find_last_of('-');
  if (dash == std::string_view::npos) return -1;
  const std::string_view letters = name.substr(dash + 1);
  if (letters.empty() || letters.size() > 16) return -1;
  for (char c : letters)
    if (!std::isalnum(static_cast<unsigned char>(c))) return -1;
  const std::size_t dot = name.find_last_of('.', dash);
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == dash) return -1;
  long pid = -1;
  const auto [end, error] = std::from_chars(name.data() + dot + 1, name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return -1;
  return pid;
}

// Removes the temporary files a process that no longer runs left in folder (a run killed
// outright cannot remove its own), once per folder and process. Only regular files of the
// user who runs the program are touched, and only when no process holds their lock: a run
// on another machine writing into a shared folder keeps its file.
void removeLeftoverTemporaries(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(gSweptMutex);
    if (!gSweptFolders.insert(folder).second) return;
  }
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return;
  const int folderFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const long pid = temporaryOwnerPid(entry->d_name);
    if (pid < 0 || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const int fd = ::openat(folderFd, entry->d_name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(folderFd, entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace

bool OutputFailure::diskFull() const { return error == ENOSPC || error == EDQUOT; }

std::string OutputFailure::text() const { return path + ": " + reason; }

SafeOutput::~SafeOutput() { abandon(); }

bool SafeOutput::open(const std::string& path, OutputFailure& failure, SpecialTarget special) {
  startOutput(path);
  if (special == SpecialTarget::kDefault) special = gDefaultSpecial.load();
  if (path.empty()) return refuse(failure, ENOENT);
  const int named = path == "-" ? STDOUT_FILENO : namedDescriptor(path);
  if (named >= 0) return openNamedDescriptor(named, failure);
  Target target;
  if (!resolveTarget(path, target, failure)) return false;
  if (target.exists && !S_ISREG(target.info.st_mode))
    return openSpecialFile(target, special, failure);
  if (target.exists && !mayReplace(target, failure)) return false;
  removeLeftoverTemporaries(folderOf(finalPath_));
  return createTemporary(target, failure);
}

void SafeOutput::startOutput(const std::string& path) {
  abandon();
  path_ = path;
  error_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
}

bool SafeOutput::refuse(OutputFailure& failure, int error, const std::string& reason) {
  failure = {path_, reason.empty() ? errorText(error) : reason, error};
  closeDescriptor();
  return false;
}

bool SafeOutput::openNamedDescriptor(int named, OutputFailure& failure) {
  if (::fcntl(named, F_GETFD) < 0) return refuse(failure, errno);
  if (named == STDOUT_FILENO || named == STDERR_FILENO) {
    // Text already given to stdio must come out before these bytes.
    std::fflush(named == STDOUT_FILENO ? stdout : stderr);
    fd_ = named;
    ownsDescriptor_ = false;
  } else {
    fd_ = ::fcntl(named, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) return refuse(failure, errno);
    ownsDescriptor_ = true;
  }
  direct_ = true;
  return true;
}

bool SafeOutput::resolveTarget(const std::string& path, Target& target, OutputFailure& failure) {
  // Links are followed one at a time, so that each is judged in its own folder; a dangling
  // link names the file to create.
  std::string current = path;
  for (int links = 0;; ++links) {
    struct stat entry {};
    if (::lstat(current.c_str(), &entry) != 0) {
      if (errno != ENOENT) return refuse(failure, errno);
      target.exists = false;
      break;
    }
    if (!S_ISLNK(entry.st_mode)) {
      target.exists = true;
      target.info = entry;
      break;
    }
    if (plantedInSharedFolder(current, entry))
      return refuse(failure, EACCES,
                    current + " is a symbolic link of another user in " +
                        folderText(folderOf(current)) +
                        ", which anyone may write to; it is not followed");
    if (links == kMostLinks) return refuse(failure, ELOOP);
    current = linkTarget(current);
  }
  finalPath_ = current;
  if (target.exists && S_ISDIR(target.info.st_mode)) return refuse(failure, EISDIR);
  if (target.exists && isProtected(target.info))
    return refuse(failure, 0,
                  "it is the worksheet being read; writing there would destroy the data");
  return true;
}

bool SafeOutput::mayReplace(const Target& target, OutputFailure& failure) {
  // Opening a read-only file for writing fails; replacing it must not succeed instead, and
  // not for the superuser either, whom access() lets write anything.
  if ((target.info.st_mode & 0222) == 0)
    return refuse(failure, EACCES, "the file is read-only (it has no write permission)");
  if (::access(finalPath_.c_str(), W_OK) != 0) return refuse(failure, errno);
  return true;
}

bool SafeOutput::openSpecialFile(const Target& target, SpecialTarget special,
                                 OutputFailure& failure) {
  // A device, pipe or socket: written as it is. Without waiting, a pipe nobody reads from
  // fails with ENXIO instead of blocking; the descriptor then blocks as usual for writes.
  if (S_ISFIFO(target.info.st_mode) && plantedInSharedFolder(finalPath_, target.info))
    return refuse(failure, EACCES,
                  finalPath_ + " is a pipe of another user in " +
                      folderText(folderOf(finalPath_)) +
                      ", which anyone may write to; it is not written to");
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW;
  if (special == SpecialTarget::kNoWait) flags |= O_NONBLOCK;
  fd_ = ::open(finalPath_.c_str(), flags);
  if (fd_ < 0) {
    const int error = errno;
    if (error == ENXIO && S_ISFIFO(target.info.st_mode))
      return refuse(failure, error, "no program reads from this pipe");
    return refuse(failure, error);
  }
  // What was opened is what was judged: nothing took the name's place meanwhile.
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0 || opened.st_dev != target.info.st_dev ||
      opened.st_ino != target.info.st_ino)
    return refuse(failure, EAGAIN, "the file changed while it was opened");
  if (special == SpecialTarget::kNoWait)
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  direct_ = true;
  ownsDescriptor_ = true;
  return true;
}

bool SafeOutput::createTemporary(const Target& target, OutputFailure& failure) {
  // Beside the file (beside a link's target), so that the rename stays on one file system.
  // It is created with the permissions it will keep, so that no other user can open it
  // meanwhile; the name is shortened where the suffix would take it past NAME_MAX.
  const std::string folder = folderOf(finalPath_);
  const std::string stem = folder + "." + nameOf(finalPath_).substr(0, kLongestNameKept) + "." +
                           std::to_string(::getpid()) + "-";
  const mode_t mask = currentUmask();
  const mode_t mode = replacementMode(target.exists, target.info.st_mode, mask);
  int error = EEXIST;
  for (int attempt = 0; attempt < kTemporaryAttempts && fd_ < 0; ++attempt) {
    temporaryPath_ = stem + randomLetters() + ".part";
    // Registered before it exists, so that no moment passes in which an interrupt would
    // leave it behind; removing a name that is not there yet does no harm.
    temporarySlot_ = registerTemporary(temporaryPath_);
    fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                 mode);
    if (fd_ >= 0) break;
    error = errno;
    forgetTemporary(temporarySlot_);
    temporarySlot_ = -1;
    if (error != EEXIST) break;
  }
  if (fd_ < 0) {
    const std::string temporary = temporaryPath_;
    temporaryPath_.clear();
    // The folder refuses a new file: say so, since the file itself may be writable. Names
    // that stay taken: say which, as the file itself is not the one that exists.
    if (error == EACCES || error == EPERM)
      return refuse(failure, error,
                    errorText(error) + " (a new file in " + folderText(folder) +
                        "; the file is replaced whole)");
    if (error == EEXIST)
      return refuse(failure, error,
                    errorText(error) + " (the temporary file " + temporary + ", after " +
                        std::to_string(kTemporaryAttempts) + " random names)");
    return refuse(failure, error);
  }
  keepTemporaryModeAndOwner(target, mode, mask);
  // Held while the file is written: a later run's removal of leftovers passes it over.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  direct_ = false;
  ownsDescriptor_ = true;
  return true;
}

void SafeOutput::keepTemporaryModeAndOwner(const Target& target, mode_t mode, mode_t mask) {
  // open(2) took the umask off; an earlier file readable more widely than the umask allows
  // gets those bits back (never more than the earlier file had).
  if ((mode & ~mask) != mode) ::fchmod(fd_, mode);
  if (target.exists && ::fchown(fd_, target.info.st_uid, target.info.st_gid) != 0) {
    // Only the superuser may give a file away; the file then belongs to whoever writes it.
  }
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

void setDefaultSpecialTarget(SpecialTarget special) {
  gDefaultSpecial.store(special == SpecialTarget::kDefault ? SpecialTarget::kWait : special);
}

void protectFromOutput(const std::string& path) {
  struct stat info {};
  const bool known = path == "-" ? ::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)
                                 : ::stat(path.c_str(), &info) == 0;
  gProtected.store(false);
  if (!known) return;
  gProtectedDevice.store(static_cast<uint64_t>(info.st_dev));
  gProtectedInode.store(static_cast<uint64_t>(info.st_ino));
  gProtected.store(true);
}

void clearOutputProtection() { gProtected.store(false); }

bool outputIsInput(const std::string& output, const std::string& input) {
  if (output.empty() || output == "-" || input.empty()) return false;
  struct stat in {}, out {};
  if (input == "-") {
    if (::fstat(STDIN_FILENO, &in) != 0 || !S_ISREG(in.st_mode)) return false;
  } else if (::stat(input.c_str(), &in) != 0) {
    return false;
  }
  const int named = namedDescriptor(output);
  const bool found = named >= 0 ? ::fstat(named, &out) == 0 : ::stat(output.c_str(), &out) == 0;
  return found && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}
