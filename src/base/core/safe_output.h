// Output files that never appear half-written. The bytes of a file go to a new temporary file
// beside it, which replaces the file (one rename) only once every write, the flush and the
// close have succeeded; a failure or an interrupt leaves the earlier file as it was. Devices,
// pipes and standard output cannot be replaced, so they are written directly.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

// Why an output could not be written.
struct OutputFailure {
  std::string path;    // the file as it was named
  std::string reason;  // the system's words for it ("No space left on device")
  int error = 0;       // the errno value; 0 when the failure has none
  bool replacing = false;  // a file was to be replaced, and the earlier one is left as it was

  // The file system has no room left (ENOSPC, or the user's quota, EDQUOT).
  bool diskFull() const;
  // "path: reason".
  std::string text() const;
};

// What the caller expects of a pipe or device path.
enum class SpecialTarget {
  kDefault,  // what setDefaultSpecialTarget chose for the process (at first: kWait)
  kWait,     // open it as a shell redirection would, waiting for a pipe's reader
  kNoWait,   // fail at once when a pipe has no reader (a program at start must not hang)
};

class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();  // abandons an output that was not committed
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  // Starts writing path:
  // - "-" is standard output; "/dev/stdout", "/dev/stderr" and "/dev/fd/N" are the open
  //   descriptors they name;
  // - an existing path that is a device, a pipe or a socket is opened and written directly;
  // - a directory is refused (EISDIR), and so is an existing file that may not be written
  //   (EACCES: no write bit, for the superuser too), as opening it for writing would be, and
  //   the file protectFromOutput named;
  // - in a folder anyone may write to with the sticky bit (/tmp), a symbolic link or a pipe
  //   owned neither by the user nor by the folder's owner is refused (EACCES), as the
  //   kernel's protected_symlinks and protected_fifos rules would;
  // - anything else (a regular file, a symbolic link to one, a name not yet used) gets a new
  //   temporary file "." + name + ".<pid>-<random letters>.part" in the file's folder,
  //   created with its final permissions: the earlier file's (a write bit for everyone only
  //   where the umask allows it), 0666 less the umask for a new file; commit renames it onto
  //   the file. The first output in a folder removes the temporary files that processes of
  //   the same user which no longer run left there.
  // An output already open is abandoned first. False with the failure when the output
  // cannot be started; nothing is changed then.
  bool open(const std::string& path, OutputFailure& failure,
            SpecialTarget special = SpecialTarget::kDefault);

  bool isOpen() const { return fd_ >= 0; }
  // Written directly (standard output, a device, a pipe), not through a temporary file.
  bool isDirect() const { return direct_; }
  // Some write has failed; commit reports it.
  bool failed() const { return error_ != 0; }
  const std::string& path() const { return path_; }

  // Appends bytes (buffered). The first failure is kept and every later write is dropped;
  // returns false once the output has failed or when it is not open.
  bool write(std::string_view bytes);
  bool put(char c);

  // Completes the output: writes what is buffered, closes the file and renames the temporary
  // file onto the path (a direct output is flushed and closed; standard output stays open).
  // False with the failure of the first step that went wrong: the temporary file is removed
  // and the earlier file is left as it was. Not open: false with EBADF.
  bool commit(OutputFailure& failure);

  // Drops the output: the temporary file is removed; a direct output gets nothing more (what
  // is still buffered is dropped) and is closed.
  void abandon();

 private:
  // What the path names once its links are followed.
  struct Target {
    bool exists = false;
    struct stat info {};
  };
  // The steps of open.
  void startOutput(const std::string& path);
  bool openNamedDescriptor(int named, OutputFailure& failure);
  bool resolveTarget(const std::string& path, Target& target, OutputFailure& failure);
  bool mayReplace(const Target& target, OutputFailure& failure);
  bool openSpecialFile(const Target& target, SpecialTarget special, OutputFailure& failure);
  bool createTemporary(const Target& target, OutputFailure& failure);
  void keepTemporaryModeAndOwner(const Target& target, mode_t mode, mode_t mask);
  // False with the failure (the system's words for error unless reason is given).
  bool refuse(OutputFailure& failure, int error, const std::string& reason = {});

  bool flushBuffer();
  void fail(int error);
  void closeDescriptor();
  // After commit or abandon: the temporary file is no longer the signal handlers' to remove,
  // and the object holds no file.
  void release();

  int fd_ = -1;
  bool direct_ = false;
  bool ownsDescriptor_ = false;  // false for standard output, which stays open
  int error_ = 0;
  int temporarySlot_ = -1;       // the interrupt registry's entry of the temporary file
  std::string path_;             // as given
  std::string finalPath_;        // what the temporary file is renamed onto
  std::string temporaryPath_;
  std::string buffer_;
};

// Writes bytes as the whole content of path through a SafeOutput.
bool writeFileSafely(const std::string& path, std::string_view bytes, OutputFailure& failure,
                     SpecialTarget special = SpecialTarget::kDefault);

// What a pipe or device path does for every output that does not choose (kDefault): a
// program that must never hang on a pipe nobody reads sets kNoWait once, early in main.
void setDefaultSpecialTarget(SpecialTarget special);

// The file of path ("-": standard input, when that is a file) is what the program reads:
// from now on every output that resolves to it (its device and inode) is refused, so that
// results never overwrite their own data. One file at a time; clearOutputProtection ends it.
void protectFromOutput(const std::string& path);
void clearOutputProtection();

// The output path names the same file as the input path (device and inode; "-" as input:
// standard input when it is a file). False when either does not exist.
bool outputIsInput(const std::string& output, const std::string& input);

// Installs handlers of SIGINT, SIGTERM, SIGHUP and SIGPIPE that remove every temporary file of
// a SafeOutput not yet committed, write "<program>: interrupted by <signal>; no output was
// changed" to stderr (not for SIGPIPE, whose reader has gone) and then end the process by the
// same signal, so that its parent sees it (a shell: 128 + the signal number, 130 for SIGINT,
// 143 for SIGTERM, 129 for SIGHUP, 141 for SIGPIPE). A signal that is ignored at the call (as
// nohup leaves SIGHUP) stays ignored. Call once, early in main.
void installInterruptCleanup(const char* programName);

// Removes the temporary files of every uncommitted SafeOutput now; what the handlers do. For
// tests and for a program that ends itself abnormally.
void removeUncommittedTemporaries();
