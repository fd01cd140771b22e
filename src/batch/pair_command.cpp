// velmora-batch pair FILE.wk1 X Y: extracts one pair of columns as the pair run does and
// prints every statistic of it as one JSON object.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/analysis_settings.h"
#include "batch/batch_commands.h"
#include "batch/pair_options.h"
#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"

namespace {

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

int runPairCommand(const PairOptions& options) {
  Worksheet sheet;
  int16_t xColumn = 0, yColumn = 0;
  int exitCode = 0;
  if (!loadPairColumns(options, sheet, xColumn, yColumn, exitCode)) return exitCode;
  AnalysisSettings settings;
  applyPairOptions(options, settings);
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
  addPairOptions(*cmd, *options);
  cmd->callback([options, &result]() { result.exitCode = runPairCommand(*options); });
}
