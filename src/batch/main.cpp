// velmora-batch: the analyses of Velmora from the command line.
#include <CLI/CLI.hpp>

#include "batch/batch_commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Velmora batch: pair analyses of worksheets (WK1, CSV, XLSX, ODS) from the command line"};
  app.require_subcommand(1);
  BatchResult result;
  result.arguments.assign(argv, argv + argc);
  addDumpCommand(app, result);
  addCalcAllCommand(app, result);
  addShoestrapCommand(app, result);
  addPairCommand(app, result);
  addPlotCommand(app, result);
  addReportCommand(app, result);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  return result.exitCode;
}
