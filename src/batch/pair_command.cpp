// velmora-batch pair FILE.wk1 X Y: extracts one pair of columns as the pair run does and
// prints every statistic of it as one JSON object.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/settings.h"
#include "batch/batch_commands.h"
#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "worksheet/wk1_reader.h"

namespace {

struct PairOptions {
  std::string file;
  int xNumber = 0;  // 1-based, as the selection list and the results file number columns
  int yNumber = 0;
  AnalysisSettings settings;
  bool xDataLog = false, yDataLog = false, xAxisLog = false, yAxisLog = false;
};

// JSON has no infinities: an infinite statistic (a t of a perfect separation) is written as
// the string "inf" or "-inf"; every finite double is written so that it reads back exactly.
nlohmann::ordered_json number(double value) {
  if (std::isfinite(value)) return value;
  if (std::isnan(value)) return "nan";
  return value > 0 ? "inf" : "-inf";
}

nlohmann::ordered_json resultJson(const PairSample& sample, const PairResult& r) {
  nlohmann::ordered_json out;
  out["pointCount"] = sample.pointCount;
  const std::pair<const char*, double> fields[] = {
      {"sumX", r.sumX},
      {"sumY", r.sumY},
      {"nPairs", r.nPairs},
      {"varX", r.varX},
      {"pearsonR", r.pearsonR},
      {"pearsonP", r.pearsonP},
      {"pearsonLow", r.pearsonLow},
      {"pearsonHigh", r.pearsonHigh},
      {"slope", r.slope},
      {"intercept", r.intercept},
      {"slopeLow", r.slopeLow},
      {"slopeHigh", r.slopeHigh},
      {"interceptLow", r.interceptLow},
      {"interceptHigh", r.interceptHigh},
      {"tCritical", r.tCritical},
      {"residualSd", r.residualSd},
      {"spearmanR", r.spearmanR},
      {"spearmanP", r.spearmanP},
      {"spearmanLow", r.spearmanLow},
      {"spearmanHigh", r.spearmanHigh},
      {"pairedT", r.pairedT},
      {"pairedP", r.pairedP},
      {"wilcoxonZ", r.wilcoxonZ},
      {"wilcoxonP", r.wilcoxonP},
      {"mannWhitneyZ", r.mannWhitneyZ},
      {"mannWhitneyP", r.mannWhitneyP},
      {"unpairedT", r.unpairedT},
      {"unpairedP", r.unpairedP},
  };
  for (const auto& [name, value] : fields) out[name] = number(value);
  out["unpairedNx"] = r.unpairedNx;
  out["unpairedNy"] = r.unpairedNy;
  return out;
}

int runPairCommand(PairOptions& options) {
  Worksheet sheet;
  std::string reason;
  if (!readWk1File(options.file, sheet, reason)) {
    std::fprintf(stderr, "velmora-batch: cannot read %s: %s\n", options.file.c_str(),
                 reason.c_str());
    return 1;
  }
  for (const int number : {options.xNumber, options.yNumber}) {
    if (number < 1 || number > sheet.columnCount) {
      std::fprintf(stderr, "velmora-batch: column %d is not in the worksheet (columns 1 to %d)\n",
                   number, static_cast<int>(sheet.columnCount));
      return 2;
    }
  }
  AnalysisSettings& settings = options.settings;
  settings.xDataLog = options.xDataLog ? 1 : 0;
  settings.yDataLog = options.yDataLog ? 1 : 0;
  settings.xAxisLog = options.xAxisLog ? 1 : 0;
  settings.yAxisLog = options.yAxisLog ? 1 : 0;
  // The panel's ratio rule: a ratio of 0 or less stands for 1e-10.
  if (!(settings.varianceRatio > 0.0)) settings.varianceRatio = 1e-10;
  const auto xColumn = static_cast<int16_t>(options.xNumber - 1);
  const auto yColumn = static_cast<int16_t>(options.yNumber - 1);
  PairSample sample;
  Perturbation perturbation;
  PairResult result;
  extractPair(sheet, sample, perturbation, settings, xColumn, yColumn);
  const StatisticsOutcome outcome =
      computePairStatistics(sheet, sample, settings, result, xColumn, yColumn);
  if (const char* title = allocationErrorTitle(outcome)) {
    std::fprintf(stderr, "velmora-batch: %s: %s\n", title, kAllocationErrorText);
  }
  const std::string text = resultJson(sample, result).dump(2);
  std::printf("%s\n", text.c_str());
  return 0;
}

}  // namespace

void addPairCommand(CLI::App& app, BatchResult& result) {
  auto options = std::make_shared<PairOptions>();
  auto* cmd = app.add_subcommand("pair", "Print every statistic of one pair of columns as JSON");
  cmd->add_option("file", options->file, "worksheet file (.WK1)")->required();
  cmd->add_option("x", options->xNumber, "x column, numbered from 1")->required();
  cmd->add_option("y", options->yNumber, "y column, numbered from 1")->required();
  cmd->add_option("--max-x", options->settings.maxX, "leave out points with a larger x");
  cmd->add_option("--max-y", options->settings.maxY, "leave out points with a larger y");
  cmd->add_flag("--x-data-log", options->xDataLog, "replace x by its base-10 logarithm");
  cmd->add_flag("--y-data-log", options->yDataLog, "replace y by its base-10 logarithm");
  cmd->add_flag("--x-axis-log", options->xAxisLog, "logarithmic x axis: keep only x > 0");
  cmd->add_flag("--y-axis-log", options->yAxisLog, "logarithmic y axis: keep only y > 0");
  cmd->add_option("--variance-ratio", options->settings.varianceRatio,
                  "error variance ratio VarX/VarY of the regression");
  cmd->callback([options, &result]() { result.exitCode = runPairCommand(*options); });
}
