// Every analysis of agreement between two methods for one pair of kept points: Deming and
// weighted Deming lines with jackknife limits and the bias at decision levels, the
// Passing-Bablok line with its linearity test, Bland-Altman limits of agreement and Lin's
// concordance correlation.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stats/agreement/bland_altman.h"
#include "stats/agreement/concordance.h"
#include "stats/agreement/cusum_linearity.h"
#include "stats/agreement/deming_jackknife.h"
#include "stats/agreement/passing_bablok.h"
#include "stats/agreement/weighted_deming.h"

// The fewest kept pairs the analyses are made for, as for the pair statistics.
inline constexpr int kFewestAgreementPoints = 4;

struct AgreementOptions {
  double varianceRatio = 1.0;         // λ = VarX/VarY of both Deming lines, > 0
  std::vector<double> decisionLevels; // levels Xc of the bias tables
  bool percent = false;               // Bland-Altman on percentage differences as well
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
};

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

// X is the first method (x), Y the second (y); differences are y − x.
AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options);
// The same with the Passing-Bablok buffers of workspace (passing_bablok.h); the call above
// uses one workspace per thread.
AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options, PairwiseSlopes& workspace);
