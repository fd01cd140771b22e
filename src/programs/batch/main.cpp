// velmora-batch: the analyses of Velmora from the command line.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <new>

#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/version.h"
#include "core/safe_output.h"

namespace {

constexpr const char* kStreams =
    "Standard output carries only data: the results table, JSON or CSV. Warnings, errors and\n"
    "status lines go to standard error, the progress count only when that is a terminal.\n"
    "A file name - is standard input (the worksheet) or standard output (--results, --out,\n"
    "--table-out). Every output file is written under a temporary name beside it and takes\n"
    "its place only when complete.\n";

constexpr const char* kExamples =
    "Examples:\n"
    "  velmora-batch calc-all GLUCOSE.WK1 --columns 2,3,4 --mode paired\n"
    "  velmora-batch pair GLUCOSE.WK1 2 3\n"
    "  velmora-batch agreement GLUCOSE.WK1 2 3 --decision-levels 5,10,15\n"
    "  velmora-batch calc-all - --table csv --results none < GLUCOSE.WK1 > table.csv\n"
    "  velmora-batch COMMAND --help   (the options and an example of each command)\n";

// Any allocation that fails, on any thread: the temporary files go, the user is told in plain
// words, and the program ends as for input it cannot use. Only write(2) and _exit, as memory
// is what is missing.
void onOutOfMemory() {
  removeUncommittedTemporaries();
  static constexpr char kText[] =
      "velmora-batch: not enough memory for this worksheet and run; no output was changed\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(kExitUnusableInput);
}

}  // namespace

int main(int argc, char** argv) {
  installInterruptCleanup("velmora-batch");
  std::set_new_handler(onOutOfMemory);
  // An output that is a pipe nobody reads is refused at once, never waited on.
  setDefaultSpecialTarget(SpecialTarget::kNoWait);
  CLI::App app{"Velmora batch: pair analyses of worksheets (WK1, CSV, XLSX, ODS) from the command line",
               "velmora-batch"};
  app.require_subcommand(1);
  app.set_version_flag("--version", batchVersionText, "print the version, build date, source revision and Qt version");
  app.footer(std::string(kExamples) + "\n" + kStreams + "\n" + kExitCodeTable);
  BatchResult result;
  result.arguments.assign(argv, argv + argc);
  addDumpCommand(app, result);
  addCalcAllCommand(app, result);
  addShoestrapCommand(app, result);
  addPairCommand(app, result);
  addPlotCommand(app, result);
  addAgreementCommand(app, result);
  addReportCommand(app, result);
  addCompletionCommand(app, result);
  std::string commands;
  bool firstWordIsCommand = false;
  for (CLI::App* command : app.get_subcommands({})) {
    if (argc > 1 && command->get_name() == argv[1]) firstWordIsCommand = true;
    command->set_version_flag("--version", batchVersionText,
                              "print the version, build date, source revision and Qt version");
    if (!command->get_group().empty())
      commands += (commands.empty() ? "" : ", ") + command->get_name();
  }
  // A first word that is neither an option nor a command is named, with the commands there are.
  if (argc > 1 && argv[1][0] != '-' && !firstWordIsCommand) {
    printError(std::string(argv[1]) + " is not a command; the commands are " + commands);
    return kExitBadArgument;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kExitSuccess : kExitBadArgument;
  }
  return result.exitCode;
}
