// SafeOutput: a file appears whole or not at all, the earlier file survives every failure and
// interrupt, and devices, pipes and descriptors are written directly.
#include "core/safe_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every entry of the folder, hidden ones included: a temporary file left behind shows here.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SafeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDirectory("vso"); }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir, fs::perms::owner_all, ignored);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(SafeOutputTest, FileAppearsOnlyWhenCommitted) {
  const fs::path path = dir / "RESCORR.TMP";
  writeText(path, "earlier");
  SafeOutput out;
  OutputFailure failure;
  ASSERT_TRUE(out.open(path.string(), failure)) << failure.text();
  EXPECT_FALSE(out.isDirect());
  out.write("Printed: ");
  for (char c : std::string("row\r\n")) out.put(c);
  // Until the commit, the earlier file is what the path holds, and one temporary lies beside.
  EXPECT_EQ(fileText(path), "earlier");
  EXPECT_EQ(entries(dir).size(), 2u);
  ASSERT_TRUE(out.commit(failure)) << failure.text();
  EXPECT_EQ(fileText(path), "Printed: row\r\n");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"RESCORR.TMP"});
}

TEST_F(SafeOutputTest, LargeOutputsArriveWhole) {
  // More than the buffer holds, in pieces of every size, among them one larger than it.
  std::string expected;
  SafeOutput out;
  OutputFailure failure;
  ASSERT_TRUE(out.open((dir / "big").string(), failure));
  for (std::size_t size : {1u, 70000u, 3u, 65536u, 200000u, 17u}) {
    const std::string piece(size, static_cast<char>('a' + size % 26));
    out.write(piece);
    expected += piece;
  }
  ASSERT_TRUE(out.commit(failure)) << failure.text();
  EXPECT_EQ(fileText(dir / "big"), expected);
}

TEST_F(SafeOutputTest, AbandonedOutputLeavesTheEarlierFileAndNoTemporary) {
  const fs::path path = dir / "3_5.PIC";
  writeText(path, "old picture");
  {
    SafeOutput out;
    OutputFailure failure;
    ASSERT_TRUE(out.open(path.string(), failure));
    out.write("half a pic");
    // Destroyed without a commit, as when a run stops.
  }
  EXPECT_EQ(fileText(path), "old picture");
  EXPECT_EQ(entries(dir), std::vector<std::string>{"3_5.PIC"});
}

TEST_F(SafeOutputTest, ReplacementKeepsPermissionsAndNewFilesFollowTheUmask) {
  const fs::path kept = dir / "kept", fresh = dir / "fresh";
  writeText(kept, "x");
  ::chmod(kept.c_str(), 0640);
  const mode_t mask = ::umask(027);
  for (const fs::path& path : {kept, fresh}) {
    OutputFailure failure;
    ASSERT_TRUE(writeFileSafely(path.string(), "new", failure)) << failure.text();
  }
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(kept.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // 0666 less 027
}

TEST_F(SafeOutputTest, SymbolicLinkKeepsPointingAtTheReplacedFile) {
  const fs::path target = dir / "target.txt", link = dir / "link.txt";
  writeText(target, "before");
  fs::create_symlink(target.filename(), link);
  OutputFailure failure;
  ASSERT_TRUE(writeFileSafely(link.string(), "after", failure)) << failure.text();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fileText(target), "after");
}

TEST_F(SafeOutputTest, OutputsThatCannotStartSayWhyAndChangeNothing) {
  fs::create_directory(dir / "folder");
  struct Case {
    fs::path path;
    int error;
  };
  const Case cases[] = {
      {dir / "folder", EISDIR},                  // a directory is no file
      {dir / "missing" / "RESCORR.TMP", ENOENT},  // its folder does not exist
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    SafeOutput out;
    OutputFailure failure;
    EXPECT_FALSE(out.open(c.path.string(), failure));
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(failure.path, c.path.string());
    EXPECT_FALSE(failure.reason.empty());
    EXPECT_FALSE(out.isOpen());
  }
  EXPECT_EQ(entries(dir), std::vector<std::string>{"folder"});
}

TEST_F(SafeOutputTest, ReadOnlyFileAndFolderAreRefused) {
  const fs::path locked = dir / "locked";
  writeText(locked, "keep");
  ::chmod(locked.c_str(), 0444);
  const fs::path folder = dir / "readonly";
  fs::create_directory(folder);
  writeText(folder / "RESCORR.TMP", "earlier");
  ::chmod(folder.c_str(), 0555);
  ::chmod(dir.c_str(), 0755);
  // 1: the read-only file was replaced; 2: the file in the read-only folder was.
  const int result = exitCodeAsOrdinaryUser([&] {
    OutputFailure failure;
    int wrong = 0;
    if (writeFileSafely(locked.string(), "new", failure) || failure.error != EACCES) wrong |= 1;
    if (writeFileSafely((folder / "RESCORR.TMP").string(), "new", failure) ||
        failure.error != EACCES)
      wrong |= 2;
    return wrong;
  });
  EXPECT_EQ(result, 0);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(fileText(locked), "keep");
  EXPECT_EQ(fileText(folder / "RESCORR.TMP"), "earlier");
  EXPECT_EQ(entries(folder), std::vector<std::string>{"RESCORR.TMP"});
}

TEST_F(SafeOutputTest, FullDeviceFailsTheCommitWithDiskFull) {
  SafeOutput out;
  OutputFailure failure;
  ASSERT_TRUE(out.open("/dev/full", failure)) << failure.text();
  EXPECT_TRUE(out.isDirect());
  out.write("Nothing calculated");
  EXPECT_FALSE(out.commit(failure));
  EXPECT_EQ(failure.error, ENOSPC);
  EXPECT_TRUE(failure.diskFull());
  EXPECT_EQ(failure.text(), "/dev/full: " + std::string(std::strerror(ENOSPC)));
}

TEST_F(SafeOutputTest, DescriptorPathsWriteToTheOpenDescriptor) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string path = "/dev/fd/" + std::to_string(ends[1]);
  OutputFailure failure;
  ASSERT_TRUE(writeFileSafely(path, "through the pipe", failure)) << failure.text();
  // The caller's descriptor stays open; only the copy was closed.
  EXPECT_NE(::fcntl(ends[1], F_GETFD), -1);
  ::close(ends[1]);
  char text[64] = {};
  const ssize_t got = ::read(ends[0], text, sizeof text - 1);
  ::close(ends[0]);
  EXPECT_EQ(std::string(text, got > 0 ? static_cast<size_t>(got) : 0), "through the pipe");
  EXPECT_EQ(entries(dir), std::vector<std::string>{});

  EXPECT_FALSE(writeFileSafely("/dev/fd/987", "x", failure));
  EXPECT_EQ(failure.error, EBADF);
}

TEST_F(SafeOutputTest, PipeWithoutReaderFailsAtOnceUnlessTheCallerWaits) {
  const fs::path fifo = dir / "ZELPO.ADJ";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  OutputFailure failure;
  EXPECT_FALSE(writeFileSafely(fifo.string(), "x", failure, SpecialTarget::kNoWait));
  EXPECT_EQ(failure.error, ENXIO);

  // With a reader the bytes go through the pipe, and the pipe stays a pipe.
  std::string received;
  std::thread reader([&] { received = fileText(fifo); });
  EXPECT_TRUE(writeFileSafely(fifo.string(), "WRITE.EXE,Editor\r\r\n", failure)) << failure.text();
  reader.join();
  EXPECT_EQ(received, "WRITE.EXE,Editor\r\r\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(SafeOutputTest, RunsAtOnceEachLeaveAWholeFile) {
  // Two outputs of one path open together: both commits succeed, and the file is whole, the
  // last one committed.
  const fs::path path = dir / "RESCORR.TMP";
  SafeOutput first, second;
  OutputFailure failure;
  ASSERT_TRUE(first.open(path.string(), failure));
  ASSERT_TRUE(second.open(path.string(), failure));
  first.write(std::string(100000, '1'));
  second.write(std::string(50000, '2'));
  ASSERT_TRUE(second.commit(failure));
  ASSERT_TRUE(first.commit(failure));
  EXPECT_EQ(fileText(path), std::string(100000, '1'));
  EXPECT_EQ(entries(dir), std::vector<std::string>{"RESCORR.TMP"});
}

TEST_F(SafeOutputTest, CommitWithoutOpenFails) {
  SafeOutput out;
  OutputFailure failure;
  EXPECT_FALSE(out.write("x"));
  EXPECT_FALSE(out.commit(failure));
  EXPECT_EQ(failure.error, EBADF);
}

// In a child: an output half written when a signal arrives. The handler removes the
// temporary file and the child ends by the signal.
[[noreturn]] void interruptMidOutput(const fs::path& path, int signal) {
  installInterruptCleanup("safe_output_test");
  SafeOutput out;
  OutputFailure failure;
  if (!out.open(path.string(), failure)) std::_Exit(10);
  out.write(std::string(200000, 'x'));
  ::raise(signal);
  std::_Exit(11);  // not reached: the signal ends the process
}

TEST_F(SafeOutputTest, InterruptRemovesTheTemporaryAndEndsBySignal) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    const fs::path path = dir / "RESCORR.TMP";
    writeText(path, "earlier");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) interruptMidOutput(path, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(fileText(path), "earlier");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"RESCORR.TMP"});
  }
}


// ---------------------------------------------------------------------------------------------
// Shared folders: no moment in which others may read, no name to guess, no planted link or
// pipe followed, no read-only file replaced, no leftovers of dead runs, and never the input.

// Every fchmod the code under test makes, with the mode the file had before it: a temporary
// file that had to be narrowed after its creation was open to others for a moment.
struct ModeChange {
  std::string file;
  mode_t before, after;
};
std::vector<ModeChange> gModeChanges;

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
  struct stat info {};
  char link[64], target[PATH_MAX] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, target, sizeof target - 1);
  if (::fstat(fd, &info) == 0 && length > 0)
    gModeChanges.push_back({std::string(target, static_cast<size_t>(length)),
                            static_cast<mode_t>(info.st_mode & 07777), mode});
  return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}

namespace {

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

uid_t ownerOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : 0;
}

// The temporary file beside path while an output is open, or "" when there is none.
std::string temporaryBeside(const fs::path& path) {
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    if (entry.path().extension() == ".part") return entry.path().filename();
  return {};
}

TEST_F(SafeOutputTest, TheTemporaryIsCreatedWithItsFinalPermissions) {
  struct Case {
    const char* why;
    mode_t earlier;  // 0: no earlier file
    mode_t umask, final;
  } cases[] = {
      {"a private earlier file under a lax umask", 0600, 022, 0600},
      {"a group-readable earlier file", 0640, 022, 0640},
      {"a new file under a strict umask", 0, 077, 0600},
      {"a new file under the usual umask", 0, 022, 0644},
      {"an earlier file readable more widely than the umask", 0644, 077, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const fs::path path = dir / "RESCORR.TMP";
    fs::remove(path);
    if (c.earlier != 0) {
      writeText(path, "earlier");
      ::chmod(path.c_str(), c.earlier);
    }
    const mode_t mask = ::umask(c.umask);
    gModeChanges.clear();
    SafeOutput out;
    OutputFailure failure;
    ASSERT_TRUE(out.open(path.string(), failure)) << failure.text();
    const std::string temporary = temporaryBeside(path);
    ASSERT_FALSE(temporary.empty());
    EXPECT_EQ(modeOf(dir / temporary), c.final);
    // Never narrowed after creation: the mode open(2) gave it was never wider than this.
    for (const ModeChange& change : gModeChanges)
      EXPECT_EQ(change.before & ~change.after, 0u)
          << change.file << " was " << std::oct << change.before << ", then " << change.after;
    ASSERT_TRUE(out.commit(failure)) << failure.text();
    ::umask(mask);
    EXPECT_EQ(modeOf(path), c.final);
  }
}

TEST_F(SafeOutputTest, TemporaryNamesAreRandomSoPlantedNamesDoNotStopTheWrite) {
  // Every name a counter from 0 would give, taken beforehand.
  const fs::path path = dir / "RESCORR.TMP";
  const std::string stem = ".RESCORR.TMP." + std::to_string(::getpid()) + "-";
  for (int n = 0; n < 200; ++n) writeText(dir / (stem + std::to_string(n) + ".part"), "planted");
  std::set<std::string> names;
  for (int run = 0; run < 3; ++run) {
    SafeOutput out;
    OutputFailure failure;
    ASSERT_TRUE(out.open(path.string(), failure)) << failure.text();
    std::string temporary;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename();
      if (name.rfind(stem, 0) == 0 && fileText(entry.path()) != "planted") temporary = name;
    }
    EXPECT_TRUE(std::regex_match(temporary, std::regex(R"(\.RESCORR\.TMP\.\d+-[A-Za-z0-9]{10}\.part)")))
        << temporary;
    names.insert(temporary);
    out.write("run " + std::to_string(run));
    ASSERT_TRUE(out.commit(failure)) << failure.text();
  }
  EXPECT_EQ(names.size(), 3u) << "each output draws a new name";
  EXPECT_EQ(fileText(path), "run 2");
}

TEST_F(SafeOutputTest, OthersLinksAndPipesInASharedFolderAreRefused) {
  if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root to plant files as the user nobody";
  const fs::path shared = makeStickySharedFolder(dir);
  const fs::path victim = dir / "victim";
  fs::create_directory(victim);
  writeText(victim / "secret", "the victim's own");
  const fs::path name = shared / "RESCORR.TMP";
  struct Case {
    const char* why;
    std::function<int()> plant;  // as nobody
    const char* reason;          // part of the refusal
  } cases[] = {
      {"a link to another file", [&] { return ::symlink((victim / "secret").c_str(), name.c_str()); },
       "is a symbolic link of another user"},
      {"a dangling link", [&] { return ::symlink((victim / "new").c_str(), name.c_str()); },
       "is a symbolic link of another user"},
      {"a pipe", [&] { return ::mkfifo(name.c_str(), 0666); }, "is a pipe of another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove(name);
    ASSERT_EQ(exitCodeAsNobody(c.plant), 0);
    OutputFailure failure;
    EXPECT_FALSE(writeFileSafely(name.string(), "results", failure, SpecialTarget::kNoWait));
    EXPECT_EQ(failure.error, EACCES);
    EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << failure.reason;
    EXPECT_NE(failure.reason.find("anyone may write to"), std::string::npos) << failure.reason;
    EXPECT_EQ(fileText(victim / "secret"), "the victim's own");
    EXPECT_FALSE(fs::exists(victim / "new"));
    EXPECT_EQ(ownerOf(name), 65534u) << "the planted entry stays as it was";
  }
  // The user's own link in the same folder is followed as before.
  fs::remove(name);
  writeText(dir / "mine", "before");
  fs::create_symlink(dir / "mine", name);
  OutputFailure failure;
  EXPECT_TRUE(writeFileSafely(name.string(), "after", failure)) << failure.text();
  EXPECT_EQ(fileText(dir / "mine"), "after");
}

TEST_F(SafeOutputTest, AReplacedFileDoesNotStayWritableByEveryone) {
  const fs::path path = dir / "RESCORR.TMP";
  writeText(path, "earlier");
  ::chmod(path.c_str(), 0666);
  const mode_t mask = ::umask(022);
  OutputFailure failure;
  EXPECT_TRUE(writeFileSafely(path.string(), "new", failure)) << failure.text();
  EXPECT_EQ(modeOf(path), 0664u);
  // Where the umask allows it, the earlier permissions stay.
  ::chmod(path.c_str(), 0666);
  ::umask(0);
  EXPECT_TRUE(writeFileSafely(path.string(), "newer", failure)) << failure.text();
  EXPECT_EQ(modeOf(path), 0666u);
  ::umask(mask);
  if (!canActAsAnotherUser()) return;
  // Another user's world-writable file, replaced by root, goes back to that user, but not
  // open to everyone.
  const fs::path shared = makeStickySharedFolder(dir);
  const fs::path theirs = shared / "RESCORR.TMP";
  ASSERT_EQ(exitCodeAsNobody([&] {
              const int fd = ::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
              return fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0 ? 0 : 1;
            }),
            0);
  ::umask(022);
  EXPECT_TRUE(writeFileSafely(theirs.string(), "root's results", failure)) << failure.text();
  ::umask(mask);
  EXPECT_EQ(ownerOf(theirs), 65534u);
  EXPECT_EQ(modeOf(theirs), 0664u);
}

TEST_F(SafeOutputTest, AFileWithoutWritePermissionIsRefusedEvenForRoot) {
  // As whoever runs the tests: root included, whom access() would let write.
  for (mode_t mode : {0444, 0400, 0000}) {
    SCOPED_TRACE(mode);
    const fs::path locked = dir / "locked";
    fs::remove(locked);
    writeText(locked, "keep");
    ::chmod(locked.c_str(), mode);
    OutputFailure failure;
    EXPECT_FALSE(writeFileSafely(locked.string(), "new", failure));
    EXPECT_EQ(failure.error, EACCES);
    EXPECT_EQ(failure.reason, "the file is read-only (it has no write permission)");
    ::chmod(locked.c_str(), 0600);
    EXPECT_EQ(fileText(locked), "keep");
  }
  EXPECT_EQ(entries(dir), std::vector<std::string>{"locked"});
}

// A process id that no longer runs: a child that has ended and been waited for.
pid_t endedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(SafeOutputTest, LeftoversOfEndedRunsAreRemovedByTheNextOutputInTheFolder) {
  const pid_t ended = endedProcessId();
  const std::string dead = std::to_string(ended), alive = std::to_string(::getppid());
  const std::vector<std::string> removed = {
      ".RESCORR.TMP." + dead + "-aB3dE9xY0q.part",  // a run killed outright
      ".3_5.PIC." + dead + "-7.part",               // an older run's counter name
  };
  std::vector<std::string> kept = {
      ".RESCORR.TMP." + alive + "-aB3dE9xY0q.part",  // a run still going
      ".RESCORR.TMP.part",                           // no temporary name
      "notes." + dead + "-1.part",                   // not hidden: no temporary name
      ".RESCORR.TMP." + dead + "-a_b.part",          // letters out of the alphabet
  };
  for (const std::string& name : removed) writeText(dir / name, "leftover");
  for (const std::string& name : kept) writeText(dir / name, "kept");
  // One that a process still holds (as a run on another machine of a shared folder would).
  const std::string locked = ".GRAPH.PNG." + dead + "-Zz9Zz9Zz9Z.part";
  writeText(dir / locked, "in use");
  const int lockFd = ::open((dir / locked).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  kept.push_back(locked);
  if (canActAsAnotherUser()) {
    // Another user's leftover is theirs to remove.
    const std::string theirs = ".RESCORR.TMP." + dead + "-Nobody0000.part";
    ::chmod(dir.c_str(), 0777);
    ASSERT_EQ(exitCodeAsNobody([&] {
                const int fd = ::open((dir / theirs).c_str(), O_WRONLY | O_CREAT, 0644);
                return fd >= 0 ? 0 : 1;
              }),
              0);
    ::chmod(dir.c_str(), 0700);
    kept.push_back(theirs);
  }
  OutputFailure failure;
  ASSERT_TRUE(writeFileSafely((dir / "RESCORR.TMP").string(), "new", failure)) << failure.text();
  ::close(lockFd);
  std::vector<std::string> expected = kept;
  expected.push_back("RESCORR.TMP");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir), expected);
}

TEST_F(SafeOutputTest, TheProtectedInputIsNeverAnOutput) {
  const fs::path data = dir / "GLUCOSE.WK1", link = dir / "link.WK1";
  writeText(data, "the data");
  fs::create_symlink(data.filename(), link);
  protectFromOutput(data.string());
  for (const fs::path& path : {data, link, dir / "." / "GLUCOSE.WK1"}) {
    SCOPED_TRACE(path.string());
    OutputFailure failure;
    EXPECT_FALSE(writeFileSafely(path.string(), "results", failure));
    EXPECT_EQ(failure.reason, "it is the worksheet being read; writing there would destroy the data");
    EXPECT_EQ(fileText(data), "the data");
  }
  OutputFailure failure;
  EXPECT_TRUE(writeFileSafely((dir / "other").string(), "results", failure)) << failure.text();
  EXPECT_TRUE(outputIsInput(link.string(), data.string()));
  EXPECT_FALSE(outputIsInput((dir / "other").string(), data.string()));
  EXPECT_FALSE(outputIsInput((dir / "missing").string(), data.string()));
  clearOutputProtection();
  EXPECT_TRUE(writeFileSafely(data.string(), "results", failure)) << failure.text();
}

TEST_F(SafeOutputTest, APipeNobodyReadsIsRefusedAtOnceWhenTheProgramSaysSo) {
  const fs::path fifo = dir / "results.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  setDefaultSpecialTarget(SpecialTarget::kNoWait);
  OutputFailure failure;
  const bool written = writeFileSafely(fifo.string(), "x", failure);
  setDefaultSpecialTarget(SpecialTarget::kWait);
  EXPECT_FALSE(written);
  EXPECT_EQ(failure.error, ENXIO);
  EXPECT_EQ(failure.text(), fifo.string() + ": no program reads from this pipe");
}

}  // namespace
