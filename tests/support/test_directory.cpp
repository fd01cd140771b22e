#include "support/test_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Removes the folder and all it holds, making folders a test left without rights writable
// and searchable first when that is what stands in the way.
void removeTree(const fs::path& dir) {
  std::error_code ec;
  if (fs::remove_all(dir, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(dir, ec);
}

// Removes the folders made for a test when the test ends, unless it failed: then they stay
// for a look, and the output names them. A folder made outside a test (in a suite's set-up)
// belongs to its suite and goes when the suite ends.
class TestDirectoryCleaner : public ::testing::EmptyTestEventListener {
 public:
  void add(const fs::path& dir) {
    (::testing::UnitTest::GetInstance()->current_test_info() ? testDirs_ : suiteDirs_)
        .insert(dir);
  }

  void OnTestEnd(const ::testing::TestInfo& info) override {
    settle(testDirs_, info.result()->Failed(),
           std::string(info.test_suite_name()) + "." + info.name());
  }
  void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
    settle(suiteDirs_, suite.Failed(), suite.name());
  }
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    settle(testDirs_, unit.Failed(), "the test program");
    settle(suiteDirs_, unit.Failed(), "the test program");
  }

 private:
  static void settle(std::set<fs::path>& dirs, bool failed, const std::string& owner) {
    for (const fs::path& dir : dirs) {
      if (failed)
        std::printf("[  KEPT    ] %s: the folder of %s, which failed\n", dir.c_str(),
                    owner.c_str());
      else
        removeTree(dir);
    }
    std::fflush(stdout);
    dirs.clear();
  }

  std::set<fs::path> testDirs_, suiteDirs_;
};

// The cleaner, joined to the test program's listeners the first time a folder is made
// (gtest owns it from then on).
TestDirectoryCleaner& testDirectoryCleaner() {
  static TestDirectoryCleaner* cleaner = [] {
    auto* made = new TestDirectoryCleaner;
    ::testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return *cleaner;
}

}  // namespace

std::filesystem::path freshTestDirectory(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::to_string(std::hash<std::string>{}(test) % 1000000) + "_" +
       std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  testDirectoryCleaner().add(dir);
  return dir;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int exitCodeAsOrdinaryUser(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return 100;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(101);
    std::_Exit(check());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

bool canActAsAnotherUser() { return ::geteuid() == 0; }

int exitCodeAsNobody(const std::function<int()>& action) {
  const pid_t child = ::fork();
  if (child < 0) return 100;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(101);
    std::_Exit(action());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

std::filesystem::path makeStickySharedFolder(const std::filesystem::path& parent) {
  const std::filesystem::path shared = parent / "shared";
  std::filesystem::create_directories(shared);
  ::chmod(parent.c_str(), 0755);
  ::chmod(shared.c_str(), 01777);
  return shared;
}
