#include "support/test_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <functional>
#include <iterator>

std::filesystem::path freshTestDirectory(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::to_string(std::hash<std::string>{}(test) % 1000000) + "_" +
       std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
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
