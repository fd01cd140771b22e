// Runs the built velmora-batch as a user would, for the command tests.
#pragma once

#include <filesystem>
#include <string>

#include "support/test_directory.h"

struct BatchRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs velmora-batch with the arguments (a shell command line's tail: quote paths) in dir;
// what it prints goes through files in dir and is read back.
BatchRun runBatch(const std::string& arguments, const std::filesystem::path& dir);
