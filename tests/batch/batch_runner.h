// Runs the built velmora-batch as a user would, for the command tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_directory.h"

struct BatchRun {
  int exitCode = -1;  // as a shell reports it: the exit code, or 128 + the ending signal
  std::string out, err;
};

// Runs velmora-batch with the arguments (a shell command line's tail: quote paths) in dir;
// what it prints goes through files in dir and is read back. environment, when given, is put
// before the program as shell variable assignments ("A=1 B=2").
BatchRun runBatch(const std::string& arguments, const std::filesystem::path& dir,
                  const std::string& environment = "");

// Runs a shell command line in dir with velmora-batch in $BATCH, for pipelines; its stdout
// and stderr are read back as for runBatch, and exitCode is the shell's.
BatchRun runShell(const std::string& commandLine, const std::filesystem::path& dir);

// Starts velmora-batch with the arguments in dir, stdout and stderr to files there (named
// after tag), and returns at once with its process id.
pid_t startBatch(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                 const std::string& tag);
// Waits for a process of startBatch and gives its status as a shell reports it, and what it
// printed.
BatchRun finishBatch(pid_t pid, const std::filesystem::path& dir, const std::string& tag);

// The environment assignments that preload the write-failure shim: files whose path holds
// match share a budget of bytes, after which writes fail with ENOSPC (failClose: the close
// fails with EIO instead).
std::string writeFailureEnvironment(const std::string& match, long budget, bool failClose = false);
