// velmora-batch shoestrap FILE.wk1 X Y: the resampling run without windows: the unperturbed
// pair, the perturbed iterations with their results rows, and the five distributions.
#include <memory>
#include <string>

#include "app/pair_run.h"
#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/batch_run.h"
#include "batch/exit_codes.h"
#include "stats/left_out_rows.h"
#include "worksheet/worksheet.h"

namespace {

int runShoestrap(const RunOptions& options) {
  auto state = std::make_unique<AppState>();
  int exitCode = 0;
  if (!prepareBatchRun(options, *state, exitCode)) return exitCode;
  const Worksheet& sheet = state->worksheet;
  // The selection list offers the columns up to the last labelled one.
  const int listed = sheet.lastLabelledColumn + 1;
  const int x = options.pair.xNumber, y = options.pair.yNumber;
  for (int number : {x, y}) {
    if (number < 1 || number > listed) {
      printError("the selection list of " + options.pair.file + " has columns 1 to " +
                 std::to_string(listed) + "; there is no column " + std::to_string(number));
      return kExitBadArgument;
    }
  }
  // A column whose name shows empty has no line in the list, so the run could not select it.
  for (int number : {x, y}) {
    if (shownColumnName(sheet, number - 1).empty()) {
      printError("column " + std::to_string(number) + " of " + options.pair.file +
                 " has no name, so the selection list has no line for it");
      return kExitBadArgument;
    }
  }
  if (x == y) {
    printError("shoestrap needs two different columns");
    return kExitBadArgument;
  }
  // The list gives the columns in increasing order; X stays the x axis by switching the axes
  // when it is the larger, and --switch-axes exchanges them again.
  if (x > y) state->settings.switchAxes = !state->settings.switchAxes;
  const int16_t xColumn = static_cast<int16_t>(x - 1), yColumn = static_cast<int16_t>(y - 1);
  warnAboutTextCells(sheet, {x, y});
  warnAboutLeftOutRows(sheet, state->settings, options.pair.given, xColumn, yColumn);
  // Every iteration perturbs the values of the same rows, so the first pair decides.
  if (!enoughPoints(xColumn, yColumn,
                    countLeftOutRows(sheet, state->settings, xColumn, yColumn).kept(),
                    "the resampling run"))
    return kExitUnusableInput;
  return executeBatchRun(options, *state, {x, y}, runResampling, BatchRunKind::kShoestrap);
}

}  // namespace

void addShoestrapCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand(
      "shoestrap", "Resample one pair with random perturbations (the Shoestrap command)");
  auto options = std::make_shared<RunOptions>();
  addPairOptions(*cmd, options->pair);
  addGraphOptions(*cmd, options->graph);
  addRunOptions(*cmd, *options);
  cmd->footer(
      "Example:\n"
      "  velmora-batch shoestrap GLUCOSE.WK1 2 3 --iterations 500 --randomize 5 \\\n"
      "      --graphs out --format png --table csv --table-out iterations.csv\n"
      "  The results file gets one row per iteration (Regression layout); --table adds a\n"
      "  record per iteration, its number first.");
  cmd->callback([&result, options, cmd]() {
    noteGivenLimits(*cmd, options->pair);
    result.exitCode = runShoestrap(*options);
  });
}
