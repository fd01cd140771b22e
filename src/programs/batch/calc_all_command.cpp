// velmora-batch calc-all FILE.wk1: the Calc All run without windows: every pair of the
// chosen columns, the results table written as the program writes it, and optionally every
// pair graph saved.
#include <memory>
#include <string>
#include <vector>

#include "app/pair_run.h"
#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/batch_run.h"
#include "batch/exit_codes.h"
#include "core/number_text.h"

namespace {

struct CalcAllOptions {
  RunOptions run;
  std::string columns;  // 1-based, comma-separated; empty: every labelled column
  int jobs = 0;         // threads without graphs; 0: one per hardware thread
};

int runCalcAll(const CalcAllOptions& options) {
  auto state = std::make_unique<AppState>();
  int exitCode = 0;
  if (!prepareBatchRun(options.run, *state, exitCode)) return exitCode;
  std::vector<int> columns;
  if (!parseColumnList(options.columns, state->worksheet, columns)) return kExitBadArgument;
  warnAboutTextCells(state->worksheet, columns);
  // As the selection list leaves it; fewer than two columns let the run take every one.
  for (size_t k = 0; k < columns.size(); ++k)
    state->worksheet.selection[k] = static_cast<int16_t>(columns[k] - 1);
  state->calcAllThreads = options.jobs;
  return executeBatchRun(options.run, *state, {}, runAllPairs, BatchRunKind::kCalcAll);
}

}  // namespace

void addCalcAllCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand(
      "calc-all", "Every pair of the chosen columns into the results table (the Calc All command)");
  auto options = std::make_shared<CalcAllOptions>();
  cmd->add_option("file", options->run.pair.file, kWorksheetFileHelp)->required();
  cmd->add_option("--columns", options->columns,
                  "columns to pair, 1-based, for example 2,5,7; empty: every labelled column");
  cmd->add_option("--jobs", options->jobs,
                  "threads for the pairs when no graphs are saved (default: one per hardware "
                  "thread; 1: one pair after the other); the results are the same bytes")
      ->check(CLI::Range(1, 1024));
  addFilterOptions(*cmd, options->run.pair);
  addGraphOptions(*cmd, options->run.graph);
  addRunOptions(*cmd, options->run);
  cmd->footer(
      "Example:\n"
      "  velmora-batch calc-all GLUCOSE.WK1 --columns 2,3,4 --mode paired --max-p 0.05 \\\n"
      "      --graphs graphs --format pic,png\n"
      "  velmora-batch calc-all GLUCOSE.WK1 --table csv --results none > pairs.csv\n"
      "  velmora-batch calc-all GLUCOSE.WK1 --table json --agreement --decision-levels 5,10 \\\n"
      "      --results none > agreement.json\n"
      "  The results table is printed as it is written; with --table and no --table-out the\n"
      "  machine-readable table is printed instead. Pairs with fewer than four usable points\n"
      "  are skipped with a warning.");
  cmd->callback([&result, options, cmd]() {
    noteGivenLimits(*cmd, options->run.pair);
    result.exitCode = runCalcAll(*options);
  });
}
