// velmora-batch agreement FILE X Y: the method-comparison analyses of the kept pairs of one
// pair of columns (extracted as the pair run does), every figure with its limits, as JSON.
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/option_checks.h"
#include "batch/pair_options.h"
#include "batch/pair_table.h"
#include "import/text_encoding.h"
#include "stats/agreement/agreement.h"
#include "stats/pair_extraction.h"

namespace {

using Json = nlohmann::ordered_json;

struct AgreementCommandOptions {
  PairOptions pair;
  std::vector<double> decisionLevels;
  bool percent = false;
  std::string out = "-";
};

// A figure that does not exist (a limit whose rank lies outside the slopes, a line that is not
// defined) is null; an infinite one is the string "inf" or "-inf".
Json number(double value) {
  if (std::isnan(value)) return nullptr;
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

Json interval(const IntervalEstimate& e) {
  Json out;
  out["estimate"] = number(e.estimate);
  out["low"] = number(e.low);
  out["high"] = number(e.high);
  if (!std::isnan(e.standardError)) out["standardError"] = number(e.standardError);
  return out;
}

Json lineJson(const DemingJackknife& line) {
  Json out;
  out["slope"] = interval(line.slope);
  out["intercept"] = interval(line.intercept);
  out["tQuantile"] = number(line.tQuantile);
  Json bias = Json::array();
  for (const LevelBias& b : line.bias) {
    Json entry = {{"level", b.level}};
    entry.update(interval(b.bias));
    bias.push_back(entry);
  }
  out["biasAtDecisionLevels"] = bias;
  return out;
}

Json blandAltmanJson(const BlandAltman& r) {
  Json out;
  out["defined"] = r.defined;
  out["bias"] = interval(r.bias);
  out["sd"] = number(r.sd);
  out["lowerLimit"] = interval(r.lowerLimit);
  out["upperLimit"] = interval(r.upperLimit);
  out["tQuantile"] = number(r.tQuantile);
  Json trend;
  trend["slope"] = interval(r.trendSlope);
  trend["intercept"] = number(r.trendIntercept);
  trend["p"] = number(r.trendP);
  out["proportionalBias"] = trend;
  return out;
}

Json resultJson(const AgreementCommandOptions& o, const Worksheet& sheet, int16_t xColumn,
                int16_t yColumn, const AgreementResult& r) {
  Json out;
  out["x"] = {{"column", xColumn + 1}, {"name", bytesAsUtf8(shownColumnName(sheet, xColumn))}};
  out["y"] = {{"column", yColumn + 1}, {"name", bytesAsUtf8(shownColumnName(sheet, yColumn))}};
  out["n"] = r.n;
  out["options"] = {{"maxX", o.pair.maxX},
                    {"maxY", o.pair.maxY},
                    {"xDataLog", o.pair.xDataLog},
                    {"yDataLog", o.pair.yDataLog},
                    {"xAxisLog", o.pair.xAxisLog},
                    {"yAxisLog", o.pair.yAxisLog},
                    {"varianceRatio", o.pair.varianceRatio > 0.0 ? o.pair.varianceRatio : 1e-10},
                    {"decisionLevels", o.decisionLevels},
                    {"percent", o.percent}};
  out["deming"] = lineJson(r.deming);
  Json weighted = lineJson(r.weightedDeming.limits);
  weighted["defined"] = r.weightedDeming.fit.defined;
  weighted["rounds"] = r.weightedDeming.fit.rounds;
  weighted["converged"] = r.weightedDeming.fit.converged;
  weighted["leaveOneOutNotConverged"] = r.weightedDeming.leaveOneOutNotConverged;
  out["weightedDeming"] = weighted;
  const PassingBablok& pb = r.passingBablok;
  out["passingBablok"] = {{"slope", interval(pb.slope)},
                          {"intercept", interval(pb.intercept)},
                          {"angles", pb.angleCount},
                          {"offset", pb.offset},
                          {"rankSpread", pb.rankSpread},
                          {"kendallTauPositive", pb.tauPositive},
                          {"linearity",
                           {{"largestCusum", number(r.linearity.largestCusum)},
                            {"criticalValue", number(r.linearity.criticalValue)},
                            {"above", r.linearity.above},
                            {"below", r.linearity.below},
                            {"rejected", r.linearity.linearityRejected}}}};
  out["blandAltman"] = blandAltmanJson(r.blandAltman);
  if (o.percent) out["blandAltmanPercent"] = blandAltmanJson(r.blandAltmanPercent);
  out["concordance"] = {{"rho", interval(r.concordance.rho)},
                        {"pearsonR", number(r.concordance.pearsonR)},
                        {"biasCorrection", number(r.concordance.biasCorrection)}};
  return out;
}

int runAgreement(const AgreementCommandOptions& options) {
  LoadedPair pair;
  int exitCode = 0;
  if (!outputsSpareTheWorksheet(options.pair.file, {{"--out", options.out}}))
    return kExitBadArgument;
  if (!loadAndExtractPair(options.pair, pair, exitCode)) return exitCode;
  const PairSample& sample = pair.sample;
  const auto n = static_cast<std::size_t>(sample.pointCount);
  if (sample.pointCount < kFewestAgreementPoints) {
    printError("columns " + std::to_string(pair.xColumn + 1) + " and " +
               std::to_string(pair.yColumn + 1) + " have " + std::to_string(sample.pointCount) +
               " usable pairs; the agreement analyses need at least " +
               std::to_string(kFewestAgreementPoints));
    return kExitUnusableInput;
  }
  AgreementOptions analysis;
  analysis.varianceRatio = pair.settings.varianceRatio;
  analysis.decisionLevels = options.decisionLevels;
  analysis.percent = options.percent;
  const AgreementResult r = analyseAgreement(std::span(sample.pointX).first(n),
                                             std::span(sample.pointY).first(n), analysis);
  const Json json = resultJson(options, pair.sheet, pair.xColumn, pair.yColumn, r);
  return writeCommandOutput(options.out, terminalSafeJson(json.dump(2)) + "\n");
}

}  // namespace

void addAgreementCommand(CLI::App& app, BatchResult& result) {
  auto options = std::make_shared<AgreementCommandOptions>();
  auto* cmd = app.add_subcommand(
      "agreement",
      "Method comparison of one pair as JSON: Deming and weighted Deming lines with jackknife "
      "limits, Passing-Bablok, Bland-Altman, Lin's concordance");
  addPairOptions(*cmd, options->pair);
  cmd->add_option("--decision-levels", options->decisionLevels,
                  "levels of x for the bias tables, e.g. 1,10,100")
      ->delimiter(',')
      ->check(finiteNumber());
  cmd->add_flag("--percent", options->percent,
                "Bland-Altman on percentage differences 100(y-x)/mean as well");
  addJsonOutOption(*cmd, options->out);
  cmd->footer(
      "Example:\n"
      "  velmora-batch agreement GLUCOSE.WK1 2 3 --decision-levels 5,10,15 > agreement.json\n"
      "  The JSON object holds n, the options used and every figure with its limits.");
  cmd->callback([options, cmd, &result]() {
    noteGivenLimits(*cmd, options->pair);
    result.exitCode = runAgreement(*options);
  });
}
