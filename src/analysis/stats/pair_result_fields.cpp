#include "stats/pair_result_fields.h"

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
