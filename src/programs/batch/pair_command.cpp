// velmora-batch pair FILE.wk1 X Y: extracts one pair of columns as the pair run does and
// prints every statistic of it as one JSON object.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/analysis_settings.h"
#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/pair_options.h"
#include "report/pair_table.h"
#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"

namespace {

struct PairCommandOptions {
  PairOptions pair;
  std::string out = "-";
};

// Every finite double is written so that it reads back exactly; a statistic without a number
// (NaN, or infinite: JSON has no infinities) is null (report/json_number.h).
nlohmann::ordered_json resultJson(const PairSample& sample, const PairResult& r) {
  nlohmann::ordered_json out;
  out["pointCount"] = sample.pointCount;
  addPairResultFields(out, r);
  return out;
}

int runPairCommand(const PairCommandOptions& options) {
  LoadedPair pair;
  int exitCode = 0;
  if (!outputsSpareTheWorksheet(options.pair.file, {{"--out", options.out}}))
    return kExitBadArgument;
  if (!loadAndExtractPair(options.pair, pair, exitCode)) return exitCode;
  if (!enoughPoints(pair.xColumn, pair.yColumn, pair.sample.pointCount, "the pair command"))
    return kExitUnusableInput;
  PairResult result;
  const StatisticsOutcome outcome = computePairStatistics(pair.sheet, pair.sample, pair.settings,
                                                          result, pair.xColumn, pair.yColumn);
  if (const char* title = allocationErrorTitle(outcome))
    printError(std::string(title) + ": " + kAllocationErrorText);
  return writeCommandOutput(options.out, resultJson(pair.sample, result).dump(2) + "\n");
}

}  // namespace

void addPairCommand(CLI::App& app, BatchResult& result) {
  auto options = std::make_shared<PairCommandOptions>();
  auto* cmd = app.add_subcommand("pair", "Print every statistic of one pair of columns as JSON");
  addPairOptions(*cmd, options->pair);
  addJsonOutOption(*cmd, options->out);
  cmd->footer(
      "Example:\n"
      "  velmora-batch pair GLUCOSE.WK1 2 3 --max-x 500 > pair.json\n"
      "  The JSON object holds pointCount and every statistic of the pair by name.");
  cmd->callback([options, cmd, &result]() {
    noteGivenLimits(*cmd, options->pair);
    result.exitCode = runPairCommand(*options);
  });
}
