#include "batch_runner.h"

#include <sys/wait.h>

#include <cstdlib>

BatchRun runBatch(const std::string& arguments, const std::filesystem::path& dir) {
  const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  const std::string command = "cd '" + dir.string() + "' && '" + VELMORA_BATCH_EXE + "' " +
                              arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  BatchRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = fileText(out);
  r.err = fileText(err);
  return r;
}
