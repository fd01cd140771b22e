/*
 * Runs the program by two routes that both capture its output in files and read them back once it
 * has ended. The shell route blocks until the command is done and reuses the same two file names,
 * so runs that overlap in one directory need the other route, where a tag keeps their files apart.
 * That route forks and returns at once, and the caller must later finish it with the same
 * directory and tag.
 */
#include "batch_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Exit code 3 stays 3, while an end by signal 9 becomes 137.
int shellStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added and the text reopened: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

BatchRun runShell(const std::string& commandLine, const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  // BATCH is set in a command of its own so that it has its value when the next one expands it.
  // The braces make the redirections cover a whole pipeline, not just its last program.
  const std::string script = "cd " + shellQuoted(dir.string()) + " && BATCH=" +
                             shellQuoted(VELMORA_BATCH_EXE) + " && { " + commandLine + "; } >" +
                             shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
  const std::string command = "bash -c " + shellQuoted(script);
  const int status = std::system(command.c_str());
  BatchRun r;
  // system() gives the status of bash, whose own exit code is the pipeline's.
  r.exitCode = shellStatus(status);
  r.out = fileText(out);
  r.err = fileText(err);
  return r;
}

BatchRun runBatch(const std::string& arguments, const std::filesystem::path& dir,
                  const std::string& environment) {
  return runShell(environment + (environment.empty() ? "" : " ") + "\"$BATCH\" " + arguments,
                  dir);
}

pid_t startBatch(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                 const std::string& tag) {
  // The parent also leaves here when fork fails, with -1 as the process id.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // _Exit ends the child without running the exit handlers or flushing the buffers it inherited
  // from the test process.
  if (::chdir(dir.c_str()) != 0) std::_Exit(126);
  const int out = ::open((tag + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((tag + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VELMORA_BATCH_EXE));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(VELMORA_BATCH_EXE, argv.data());
  std::_Exit(127);
}

BatchRun finishBatch(pid_t pid, const std::filesystem::path& dir, const std::string& tag) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  BatchRun r;
  r.exitCode = shellStatus(status);
  r.out = fileText(dir / (tag + ".out"));
  r.err = fileText(dir / (tag + ".err"));
  return r;
}

std::string writeFailureEnvironment(const std::string& match, long budget, bool failClose) {
  // A sanitizer's runtime wants to come first among the loaded libraries; the preloaded shim
  // comes before it, which is harmless here.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept and joined with a colon: a=1 becomes
  // a=1:verify_asan_link_order=0.
  std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                            "verify_asan_link_order=0";
  return "ASAN_OPTIONS=" + shellQuoted(asanOptions) + " LD_PRELOAD=" +
         shellQuoted(VELMORA_WRITE_FAILURE_SHIM) + " VELMORA_SHIM_MATCH=" + shellQuoted(match) +
         " VELMORA_SHIM_BUDGET=" + std::to_string(budget) +
         (failClose ? " VELMORA_SHIM_FAIL_CLOSE=1" : "");
}
