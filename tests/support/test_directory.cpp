#include "support/test_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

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
