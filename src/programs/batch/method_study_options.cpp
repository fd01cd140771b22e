#include "batch/method_study_options.h"

#include "batch/batch_messages.h"
#include "batch/option_checks.h"

#include <cstdio>

std::vector<CLI::Option*> addMethodStudyOptions(CLI::App& command, MethodStudyOptions& o) {
  std::vector<CLI::Option*> added;
  added.push_back(command.add_option("--allowable-bias", o.allowableBias,
                     "allowable bias at each decision level, absolute or a percentage of the "
                     "level, e.g. 0.3,5%,5%: a verdict per level and line"));
  added.push_back(command.add_option("--confidence", o.confidence,
                     "confidence level of the acceptance intervals, bias band, exact and "
                     "non-parametric limits' intervals and the bootstrap, 0.80..0.999")
      ->check(CLI::Range(kLowestConfidence, kHighestConfidence))
      ->default_str("0.95"));
  added.push_back(command.add_option("--bootstrap", o.bootstrap,
                     "resamples of the pairs for percentile and BCa intervals of the Deming, "
                     "weighted Deming and Passing-Bablok lines and biases, 100..100000")
      ->check(CLI::Range(kFewestResamples, kMostResamples)));
  added.push_back(command.add_option("--seed", o.seed, "seed of the bootstrap's resamples (a run repeats exactly)")
      ->default_str(std::to_string(kDefaultBootstrapSeed)));
  added.push_back(command.add_option("--outliers", o.outliers,
                     "aberrant results: esd (generalized ESD), 4e (four times the mean absolute "
                     "and relative difference) or none; plot tests only when given")
      ->check(CLI::IsMember({"esd", "4e", "none"}))
      ->default_str("esd"));
  added.push_back(command.add_option("--outlier-scale", o.outlierScale,
                     "differences of the ESD test: relative (y-x)/mean or absolute y-x")
      ->check(CLI::IsMember({"relative", "absolute"}))
      ->default_str("relative"));
  added.push_back(command.add_option("--outlier-alpha", o.outlierAlpha, "significance level of the ESD test")
      ->check(CLI::Range(0.0001, 0.5))
      ->default_str("0.05"));
  added.push_back(command.add_option("--outlier-count", o.outlierCount,
                     "largest number of suspected outliers of the ESD test (at most n-2)")
      ->check(CLI::Range(1, 1000))
      ->default_str("5"));
  added.push_back(command.add_flag("--exclude-outliers", o.excludeOutliers,
                   "run every analysis again without the flagged pairs (the output says so)"));
  return added;
}

bool methodStudyAnalysis(const MethodStudyOptions& o, const std::vector<double>& decisionLevels,
                         bool percent, double varianceRatio, AgreementOptions& analysis) {
  analysis.varianceRatio = varianceRatio;
  analysis.decisionLevels = decisionLevels;
  analysis.percent = percent;
  analysis.confidence = o.confidence;
  if (!o.allowableBias.empty()) {
    if (!parseAllowableBias(o.allowableBias, analysis.allowableBias)) {
      printError("--allowable-bias: " + o.allowableBias +
                 " is not a list of positive numbers (each may end in %)");
      return false;
    }
    if (analysis.allowableBias.size() > decisionLevels.size()) {
      printError("--allowable-bias: " + std::to_string(analysis.allowableBias.size()) +
                 " values for " + std::to_string(decisionLevels.size()) +
                 " decision levels; give one per level of --decision-levels");
      return false;
    }
  }
  analysis.outliers.method = o.outliers == "esd"  ? OutlierMethod::GeneralizedEsd
                             : o.outliers == "4e" ? OutlierMethod::FourE
                                                  : OutlierMethod::None;
  analysis.outliers.scale =
      o.outlierScale == "absolute" ? OutlierScale::Absolute : OutlierScale::Relative;
  analysis.outliers.alpha = o.outlierAlpha;
  analysis.outliers.suspected = o.outlierCount;
  analysis.excludeOutliers = o.excludeOutliers;
  analysis.bootstrapResamples = o.bootstrap;
  analysis.bootstrapSeed = o.seed;
  return true;
}

bool applyMethodStudyOptions(const MethodStudyOptions& o, const std::vector<double>& decisionLevels,
                             AnalysisSettings& settings) {
  AgreementOptions checked;
  if (!methodStudyAnalysis(o, decisionLevels, false, 1.0, checked)) return false;
  if (o.allowableBias.size() >= sizeof settings.allowableBias) {
    printError("--allowable-bias: " + o.allowableBias + " is longer than the " +
               std::to_string(sizeof settings.allowableBias - 1) +
               " characters the panel's field holds");
    return false;
  }
  std::snprintf(settings.allowableBias, sizeof settings.allowableBias, "%s",
                o.allowableBias.c_str());
  settings.studyConfidence = o.confidence;
  settings.outlierTest = o.outliers == "esd" ? 1 : o.outliers == "4e" ? 2 : 0;
  settings.outlierRelative = o.outlierScale == "relative" ? 1 : 0;
  settings.outlierAlpha = o.outlierAlpha;
  settings.suspectedOutliers = static_cast<int16_t>(o.outlierCount);
  settings.excludeOutliers = o.excludeOutliers ? 1 : 0;
  settings.bootstrapResamples = o.bootstrap;
  settings.bootstrapSeed = o.seed;
  return true;
}
