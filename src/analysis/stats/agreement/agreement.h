// Every analysis of agreement between two methods for one pair of kept points: Deming and
// weighted Deming lines with jackknife limits and the bias at decision levels, the
// Passing-Bablok line with its linearity test, Bland-Altman limits of agreement and Lin's
// concordance correlation.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_settings.h"
#include "stats/agreement/acceptance.h"
#include "stats/agreement/bias_band.h"
#include "stats/agreement/bland_altman.h"
#include "stats/agreement/bootstrap.h"
#include "stats/agreement/concordance.h"
#include "stats/agreement/cusum_linearity.h"
#include "stats/agreement/deming_jackknife.h"
#include "stats/agreement/difference_limits.h"
#include "stats/agreement/kendall_tau.h"
#include "stats/agreement/outliers.h"
#include "stats/agreement/passing_bablok.h"
#include "stats/agreement/weighted_deming.h"

// The fewest kept pairs the analyses are made for, as for the pair statistics.
inline constexpr int kFewestAgreementPoints = 4;

// The confidence levels a study may choose for the figures beyond the fixed 95 % ones.
inline constexpr double kLowestConfidence = 0.80;
inline constexpr double kHighestConfidence = 0.999;
inline constexpr double kDefaultConfidence = 0.95;
// The points of the bias band over the range.
inline constexpr int kBiasBandPoints = 101;

struct AgreementOptions {
  double varianceRatio = 1.0;         // λ = VarX/VarY of both Deming lines, > 0
  std::vector<double> decisionLevels; // levels Xc of the bias tables
  bool percent = false;               // Bland-Altman on percentage differences as well
  // The level of the acceptance intervals, the bias band, the exact and non-parametric
  // limits' intervals and the bootstrap (the figures above keep their 95 %).
  double confidence = kDefaultConfidence;
  std::vector<AllowableBias> allowableBias;  // per decision level; a level past the list: none
  OutlierOptions outliers;
  bool excludeOutliers = false;  // every analysis below without the flagged points
  int bootstrapResamples = 0;    // 0: no bootstrap
  uint64_t bootstrapSeed = kDefaultBootstrapSeed;
  int threads = 0;               // of the bootstrap; 0: one per core
};

// The bias of each line at one decision level at the chosen confidence, and its verdicts.
struct LevelAcceptance {
  double level = 0.0;
  double allowed = IntervalEstimate::kNaN;  // NaN: no allowable bias given for the level
  // Deming and weighted Deming: their jackknife SE at the confidence level; Passing-Bablok:
  // its BCa bootstrap interval (no limits without --bootstrap).
  IntervalEstimate deming, weightedDeming, passingBablok;
  BiasVerdict demingVerdict = BiasVerdict::None, weightedDemingVerdict = BiasVerdict::None,
              passingBablokVerdict = BiasVerdict::None;
};

struct AgreementResult {
  int n = 0;                 // kept pairs; nothing else is computed below kFewestAgreementPoints
  DemingJackknife deming;
  WeightedDeming weightedDeming;
  PassingBablok passingBablok;
  CusumLinearity linearity;  // of the Passing-Bablok line
  BlandAltman blandAltman;
  BlandAltman blandAltmanPercent;  // computed only with options.percent
  Concordance concordance;

  OutlierTest outliers;       // on all kept pairs, before any exclusion
  std::vector<int> excluded;  // kept pairs left out of every figure above and below
  double confidence = kDefaultConfidence;
  KendallTau kendall;
  DifferenceLimits limits;         // on the absolute differences
  DifferenceLimits limitsPercent;  // computed only with options.percent
  BiasBand demingBand, weightedDemingBand;  // over the range of x
  std::vector<LevelAcceptance> acceptance;  // one per decision level
  AgreementBootstrap bootstrap;
};

// The analyses as the settings ask for them (the panel's agreement row, or the command line's
// options written into the settings); an allowable-bias list that does not parse gives none.
AgreementOptions agreementOptionsFrom(const AnalysisSettings& settings);

// A typed list of decision levels, read by the one rule of the library, the command line and
// the desktop: decimal numbers (as 5, -2.5, 1e3) separated by a comma or a semicolon, with
// blanks around them, or by blanks alone. A word that is not a finite decimal number (0x10,
// inf, 5mg) or an empty item (1,,3) makes the list bad; a bad list gives no levels.
struct DecisionLevelList {
  std::vector<double> levels;          // in their order; empty when the list is bad
  std::vector<std::string> badWords;   // the words that are not numbers, in their order
  bool emptyItem = false;              // two separators with nothing between them
  bool good() const { return badWords.empty() && !emptyItem; }
  // What is wrong, for a message: "0x10 and abc are not finite numbers", "an item is empty".
  std::string problem() const;
};

DecisionLevelList parseDecisionLevels(std::string_view text);

// X is the first method (x), Y the second (y); differences are y − x. With
// options.excludeOutliers the outlier test runs on all pairs and every other analysis on the
// pairs it does not flag (n counts those).
AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options);
// The same with the Passing-Bablok buffers of workspace (passing_bablok.h); the call above
// uses one workspace per thread.
AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options, PairwiseSlopes& workspace);
