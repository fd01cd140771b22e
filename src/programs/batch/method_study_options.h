// The options of a method-comparison study beyond the lines (outliers, acceptance, confidence
// level, bootstrap), shared by agreement, plot, report and the --agreement tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "stats/agreement/agreement.h"

struct MethodStudyOptions {
  std::string allowableBias;       // as typed: "0.3,5%,5%"
  double confidence = kDefaultConfidence;
  int bootstrap = 0;
  uint64_t seed = kDefaultBootstrapSeed;
  std::string outliers = "esd";    // esd, 4e or none
  std::string outlierScale = "relative";
  double outlierAlpha = kDefaultOutlierAlpha;
  int outlierCount = kDefaultSuspectedOutliers;
  bool excludeOutliers = false;
};

// Adds --allowable-bias, --confidence, --bootstrap, --seed, --outliers, --outlier-scale,
// --outlier-alpha, --outlier-count and --exclude-outliers to the command; returns them.
std::vector<CLI::Option*> addMethodStudyOptions(CLI::App& command, MethodStudyOptions& options);

// The analysis options of a study: the levels, the percentage differences and λ with the
// options above. False, with a message printed, when --allowable-bias is not a list of
// positive numbers (each may end in %) or names more values than there are decision levels.
bool methodStudyAnalysis(const MethodStudyOptions& options,
                         const std::vector<double>& decisionLevels, bool percent,
                         double varianceRatio, AgreementOptions& analysis);

// Writes the options into the settings' study fields, as the panel's agreement row would hold
// them (the graphs take them from there). False, with a message, as methodStudyAnalysis.
bool applyMethodStudyOptions(const MethodStudyOptions& options,
                             const std::vector<double>& decisionLevels, AnalysisSettings& settings);
