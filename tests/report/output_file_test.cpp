#include "report/output_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;

size_t filesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(OutputFile, ReplacesTheFileWholeWithTheUsualPermissions) {
  const fs::path dir = freshTestDirectory("outfile");
  const fs::path path = dir / "study.html";
  std::ofstream(path) << "an earlier, longer report";
  std::string reason;
  ASSERT_TRUE(writeWholeFile(path.string(), "new", reason)) << reason;
  EXPECT_EQ(fileText(path), "new");
  EXPECT_EQ(filesIn(dir), 1u) << "no temporary file is left beside it";
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// A file size limit makes the write fail part way, as a full disk does; the earlier file
// must stay as it was and nothing be left beside it.
TEST(OutputFile, FailedWriteKeepsTheEarlierFile) {
  const fs::path dir = freshTestDirectory("outfile");
  const fs::path path = dir / "study.html";
  std::ofstream(path) << "earlier";
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string reason;
  const bool written = writeWholeFile(path.string(), std::string(5000, 'x'), reason);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(reason.find("cannot write " + path.string() + ": File too large"), std::string::npos)
      << reason;
  EXPECT_EQ(fileText(path), "earlier");
  EXPECT_EQ(filesIn(dir), 1u);
}

TEST(OutputFile, MissingFolderAndFullDeviceAreReported) {
  std::string reason;
  const fs::path missing = freshTestDirectory("outfile") / "no" / "study.html";
  EXPECT_FALSE(writeWholeFile(missing.string(), "x", reason));
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(writeWholeFile("/dev/full", "x", reason));
    EXPECT_EQ(reason, "cannot write /dev/full: No space left on device");
  }
}

TEST(OutputFile, DeviceIsWrittenDirectly) {
  std::string reason;
  EXPECT_TRUE(writeWholeFile("/dev/null", "x", reason)) << reason;
  EXPECT_TRUE(fs::is_character_file("/dev/null")) << "the device is not replaced";
}

}  // namespace
