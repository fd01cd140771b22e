#include <cstdio>

#include "batch/batch_commands.h"

void addDumpCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand("dump", "Print a worksheet as JSON");
  auto* file = new std::string;
  cmd->add_option("file", *file, "worksheet file (.WK1)")->required();
  cmd->callback([&result]() {
    std::fputs("velmora-batch: dump is not built yet\n", stderr);
    result.exitCode = 1;
  });
}
