#include "stats/pair_result_fields.h"

#include <charconv>
#include <cmath>

namespace {

constexpr PairField kFields[] = {
    {"sumX", &PairResult::sumX},
    {"sumY", &PairResult::sumY},
    {"nPairs", &PairResult::nPairs},
    {"varX", &PairResult::varX},
    {"pearsonR", &PairResult::pearsonR},
    {"pearsonP", &PairResult::pearsonP},
    {"pearsonLow", &PairResult::pearsonLow},
    {"pearsonHigh", &PairResult::pearsonHigh},
    {"slope", &PairResult::slope},
    {"intercept", &PairResult::intercept},
    {"slopeLow", &PairResult::slopeLow},
    {"slopeHigh", &PairResult::slopeHigh},
    {"interceptLow", &PairResult::interceptLow},
    {"interceptHigh", &PairResult::interceptHigh},
    {"tCritical", &PairResult::tCritical},
    {"residualSd", &PairResult::residualSd},
    {"spearmanR", &PairResult::spearmanR},
    {"spearmanP", &PairResult::spearmanP},
    {"spearmanLow", &PairResult::spearmanLow},
    {"spearmanHigh", &PairResult::spearmanHigh},
    {"pairedT", &PairResult::pairedT},
    {"pairedP", &PairResult::pairedP},
    {"wilcoxonZ", &PairResult::wilcoxonZ},
    {"wilcoxonP", &PairResult::wilcoxonP},
    {"mannWhitneyZ", &PairResult::mannWhitneyZ},
    {"mannWhitneyP", &PairResult::mannWhitneyP},
    {"unpairedT", &PairResult::unpairedT},
    {"unpairedP", &PairResult::unpairedP},
};

}  // namespace

std::span<const PairField> pairResultFields() { return kFields; }

std::string shortestNumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("nan");
}
