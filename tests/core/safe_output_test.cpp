// SafeOutput: a file appears whole or not at all, the earlier file survives every failure and
// interrupt, and devices, pipes and descriptors are written directly.
#include "core/safe_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

}  // namespace
