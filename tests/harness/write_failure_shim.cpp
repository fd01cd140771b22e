// A preloaded library that makes a disk run full under a program, for the tests of what the
// program does then (LD_PRELOAD=libvelmora_write_failure_shim.so velmora-batch ...).
//
// Files whose path contains VELMORA_SHIM_MATCH (every file when it is empty or unset) share a
// budget of VELMORA_SHIM_BUDGET bytes (default 0): a write that would pass it writes what fits
// and fails with ENOSPC (VELMORA_SHIM_ERRNO gives another error number), as a full file system
// does. VELMORA_SHIM_FAIL_CLOSE=1 makes close fail with EIO for those files instead, as a
// network file system that reports a lost write only at close. Other files, standard output
// and standard error are not touched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTracked = 4096;
std::atomic<bool> gTracked[kTracked];
std::atomic<long long> gBudget{-1};

long long budget() {
  long long value = gBudget.load();
  if (value >= 0) return value;
  const char* text = std::getenv("VELMORA_SHIM_BUDGET");
  value = text ? std::atoll(text) : 0;
  gBudget.store(value);
  return value;
}

int failureErrno() {
  const char* text = std::getenv("VELMORA_SHIM_ERRNO");
  return text ? std::atoi(text) : ENOSPC;
}

bool failsAtClose() {
  const char* text = std::getenv("VELMORA_SHIM_FAIL_CLOSE");
  return text && std::strcmp(text, "1") == 0;
}

bool matches(const char* path) {
  const char* match = std::getenv("VELMORA_SHIM_MATCH");
  return path && (!match || !*match || std::strstr(path, match));
}

void track(int fd, const char* path, int flags) {
  if (fd < 0 || fd >= kTracked) return;
  gTracked[fd].store((flags & O_ACCMODE) != O_RDONLY && matches(path));
}

bool tracked(int fd) { return fd >= 0 && fd < kTracked && gTracked[fd].load(); }

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int openWith(const char* name, int dirfd, const char* path, int flags, mode_t mode, bool at) {
  int fd;
  if (at) {
    static auto real = next<int (*)(int, const char*, int, ...)>(name);
    fd = real(dirfd, path, flags, mode);
  } else {
    static auto real = next<int (*)(const char*, int, ...)>(name);
    fd = real(path, flags, mode);
  }
  track(fd, path, flags);
  return fd;
}

mode_t modeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  static auto real = next<int (*)(const char*, int, ...)>("open");
  const int fd = real(path, flags, mode);
  track(fd, path, flags);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  static auto real = next<int (*)(const char*, int, ...)>("open64");
  const int fd = real(path, flags, mode);
  track(fd, path, flags);
  return fd;
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openWith("openat", dirfd, path, flags, mode, true);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openWith("openat64", dirfd, path, flags, mode, true);
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (!tracked(fd) || failsAtClose()) return real(fd, data, size);
  const long long left = budget();
  if (static_cast<long long>(size) <= left) {
    const ssize_t written = real(fd, data, size);
    if (written > 0) gBudget.fetch_sub(written);
    return written;
  }
  if (left > 0) {
    const ssize_t written = real(fd, data, static_cast<size_t>(left));
    if (written > 0) gBudget.fetch_sub(written);
    return written;
  }
  errno = failureErrno();
  return -1;
}

int close(int fd) {
  static auto real = next<int (*)(int)>("close");
  const bool failing = tracked(fd) && failsAtClose();
  if (fd >= 0 && fd < kTracked) gTracked[fd].store(false);
  const int result = real(fd);
  if (failing && result == 0) {
    errno = EIO;
    return -1;
  }
  return result;
}

}  // extern "C"
