// The reference values of the method-study tests (method_study_reference_data.ipp, made by
// make_method_study_references.py from the definitions at 40 digits).
#pragma once

#include <limits>
#include <vector>

namespace method_study {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Triple {
  double estimate, low, high;
};

struct EsdStepRef {
  int point;
  double statistic, critical;
};

struct EsdCase {
  const char* what;
  double alpha;
  int h;
  std::vector<EsdStepRef> steps;
  std::vector<int> outliers;
};

struct RegressionCase {
  const char* sheet;
  double biasIntercept, biasSlope, spreadIntercept, spreadSlope, factor;
};

struct PercentileCase {
  const char* sheet;
  double confidence, fraction, value, low, high;
  int lowRank, highRank;
  double coverage;
};

struct ExactLimitsCase {
  const char* sheet;
  double confidence;
  Triple lower, upper;
};

struct KendallCase {
  const char* sheet;
  long long concordant, discordant, tiedX, tiedY;
  double tau, z, p;
};

struct BandCase {
  const char* sheet;
  double confidence;
  int percentOfRange;
  double x;
  Triple bias;
};

#include "method_study_reference_data.ipp"

}  // namespace method_study
