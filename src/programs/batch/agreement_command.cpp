// velmora-batch agreement FILE X Y: the method-comparison analyses of the kept pairs of one
// pair of columns (extracted as the pair run does), every figure with its limits, as JSON.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/method_study_options.h"
#include "batch/option_checks.h"
#include "batch/pair_options.h"
#include "core/limits.h"
#include "import/text_encoding.h"
#include "report/agreement_json.h"
#include "report/json_number.h"
#include "report/method_study_json.h"
#include "stats/agreement/agreement.h"
#include "stats/pair_extraction.h"

namespace {

struct AgreementCommandOptions {
  PairOptions pair;
  std::vector<double> decisionLevels;
  bool percent = false;
  MethodStudyOptions study;
  std::string out = "-";
};

// The run as the document states it: the columns, the options as given (a variance ratio of
// 0 or less as the one the lines were computed with).
AgreementRun agreementRun(const AgreementCommandOptions& o, const Worksheet& sheet,
                          int16_t xColumn, int16_t yColumn) {
  AgreementRun run;
  run.xColumn = xColumn + 1;
  run.yColumn = yColumn + 1;
  run.xName = bytesAsUtf8(shownColumnName(sheet, xColumn));
  run.yName = bytesAsUtf8(shownColumnName(sheet, yColumn));
  run.maxX = o.pair.maxX;
  run.maxY = o.pair.maxY;
  run.xDataLog = o.pair.xDataLog;
  run.yDataLog = o.pair.yDataLog;
  run.xAxisLog = o.pair.xAxisLog;
  run.yAxisLog = o.pair.yAxisLog;
  run.varianceRatio = o.pair.varianceRatio > 0.0 ? o.pair.varianceRatio : kSmallestVarianceRatio;
  run.decisionLevels = o.decisionLevels;
  run.percent = o.percent;
  return run;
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
  if (!methodStudyAnalysis(options.study, options.decisionLevels, options.percent,
                           pair.settings.varianceRatio, analysis))
    return kExitBadArgument;
  const std::vector<double> x(sample.pointX.begin(),
                              sample.pointX.begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<double> y(sample.pointY.begin(),
                              sample.pointY.begin() + static_cast<std::ptrdiff_t>(n));
  const AgreementResult r = analyseAgreement(x, y, analysis);
  if (options.percent && !r.blandAltmanPercent.leftOut.empty()) {
    const std::string named = leftOutPairsText(x, y, r.blandAltmanPercent.leftOut);
    if (r.blandAltmanPercent.n < 2) {
      printError("--percent: no percentage differences: " + named +
                 " have a mean of 0 or below, and fewer than two pairs remain");
      return kExitUnusableInput;
    }
    printWarning("--percent: " + named +
                 " have a mean of 0 or below; left out of the percentage differences");
  }
  nlohmann::ordered_json json =
      agreementJson(agreementRun(options, pair.sheet, pair.xColumn, pair.yColumn), r);
  const MethodStudyOptions& o = options.study;
  json["options"].update({{"allowableBias", o.allowableBias},
                          {"confidence", o.confidence},
                          {"bootstrap", o.bootstrap},
                          {"seed", o.seed},
                          {"outliers", o.outliers},
                          {"outlierScale", o.outlierScale},
                          {"outlierAlpha", o.outlierAlpha},
                          {"outlierCount", o.outlierCount},
                          {"excludeOutliers", o.excludeOutliers}});
  for (const char* analysisName : {"blandAltman", "blandAltmanPercent"})
    if (json.contains(analysisName)) json[analysisName]["limitIntervals"] = "approximate (95 %)";
  const std::vector<int32_t> rows =
      keptPairRows(pair.sheet, pair.settings, pair.xColumn, pair.yColumn);
  std::vector<std::string> labels;
  for (const int32_t row : rows) labels.push_back(bytesAsUtf8(sampleLabel(pair.sheet, row)));
  addMethodStudyJson(json, r, analysis, rows, x, y, labels);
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
  addDecisionLevelsOption(*cmd, options->decisionLevels,
                  "levels of x for the bias tables, e.g. 1,10,100");
  cmd->add_flag("--percent", options->percent,
                "Bland-Altman on percentage differences 100(y-x)/mean as well");
  addMethodStudyOptions(*cmd, options->study);
  addJsonOutOption(*cmd, options->out);
  cmd->footer(
      "Example:\n"
      "  velmora-batch agreement GLUCOSE.WK1 2 3 --decision-levels 5,10,15 > agreement.json\n"
      "  velmora-batch agreement GLUCOSE.WK1 2 3 --decision-levels 5,10,20 \\\n"
      "      --allowable-bias 0.3,5%,5% --bootstrap 2000 --confidence 0.90\n"
      "  The JSON object holds n, the options used and every figure with its limits; flagged\n"
      "  outliers name their worksheet row (the names' row is row 1).");
  cmd->callback([options, cmd, &result]() {
    noteGivenLimits(*cmd, options->pair);
    result.exitCode = runAgreement(*options);
  });
}
