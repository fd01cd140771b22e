// velmora-batch shoestrap FILE.wk1 X Y: the resampling run without windows: the unperturbed
// pair, the perturbed iterations with their results rows, and the five distributions.
#include <cstdio>
#include <memory>

#include "app/pair_run.h"
#include "batch/batch_commands.h"
#include "batch/batch_run.h"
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
      std::fprintf(stderr, "velmora-batch: the selection list of %s has columns 1 to %d; "
                   "there is no column %d\n", options.pair.file.c_str(), listed, number);
      return 2;
    }
  }
  // A column whose name shows empty has no line in the list, so the run could not select it.
  for (int number : {x, y}) {
    if (shownColumnName(sheet, number - 1).empty()) {
      std::fprintf(stderr, "velmora-batch: column %d of %s has no name, so the selection "
                   "list has no line for it\n", number, options.pair.file.c_str());
      return 2;
    }
  }
  if (x == y) {
    std::fputs("velmora-batch: shoestrap needs two different columns\n", stderr);
    return 2;
  }
  // The list gives the columns in increasing order; X stays the x axis by switching the axes
  // when it is the larger, and --switch-axes exchanges them again.
  if (x > y) state->settings.switchAxes = !state->settings.switchAxes;
  return executeBatchRun(options, *state, {x, y}, runResampling);
}

}  // namespace

void addShoestrapCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand(
      "shoestrap", "Resample one pair with random perturbations (the Shoestrap command)");
  auto options = std::make_shared<RunOptions>();
  addPairOptions(*cmd, options->pair);
  addGraphOptions(*cmd, options->graph);
  addRunOptions(*cmd, *options);
  cmd->callback([&result, options]() { result.exitCode = runShoestrap(*options); });
}
