#include "report/calc_all_columns.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace {

using C = CalcAllCell;
using R = PairResult;

// The columns every mode begins with: the results file's row starts
// "(%2.0d,%2.0d) %4.0f % 6.04f % 9.02G % 6.04f % 9.02G %12.11s <-> %-12.11s ".
constexpr CalcAllColumn kCommon[] = {
    {"Pair", C::kPair, "(%2.0d,%2.0d)"},
    {"n", C::kNumber, " %4.0f", &R::nPairs},
    {"Pearson R", C::kNumber, " % 6.04f", &R::pearsonR},
    {"Pearson P", C::kNumber, " % 9.02G", &R::pearsonP},
    {"Spearman R", C::kNumber, " % 6.04f", &R::spearmanR},
    {"Spearman P", C::kNumber, " % 9.02G", &R::spearmanP},
    {"X-axis", C::kXName, " %12.11s"},
    {"Y-axis", C::kYName, " <-> %-12.11s "},
};

// The common columns followed by a mode's own.
template <std::size_t N>
constexpr std::array<CalcAllColumn, std::size(kCommon) + N> withCommon(
    const CalcAllColumn (&own)[N]) {
  std::array<CalcAllColumn, std::size(kCommon) + N> all{};
  std::copy(std::begin(kCommon), std::end(kCommon), all.begin());
  std::copy(std::begin(own), std::end(own), all.begin() + std::size(kCommon));
  return all;
}

constexpr auto kPaired = withCommon({
    {"Paired Ttest T", C::kNumber, "% 7.03f", &R::pairedT},
    {"P", C::kNumber, " % 9.02G", &R::pairedP},
    {"Wilcoxon Z", C::kNumber, "  % 6.03f", &R::wilcoxonZ},
    {"P", C::kNumber, " % 9.02G", &R::wilcoxonP},
});

constexpr auto kNonPaired = withCommon({
    {"Unpaired Ttest T", C::kNumber, "% 7.03f", &R::unpairedT},
    {"P", C::kNumber, " % 9.02G", &R::unpairedP},
    {"Mann-Whitney Z", C::kNumber, "  % 6.03f", &R::mannWhitneyZ},
    {"P", C::kNumber, " % 9.02G", &R::mannWhitneyP},
    {"nx", C::kCount, "  %4.0d", nullptr, &R::unpairedNx},
    {"ny", C::kCount, "  %4.0d", nullptr, &R::unpairedNy},
});

constexpr auto kRegression = withCommon({
    {"slope a", C::kNumber, "% 9.04f", &R::slope},
    {"intercept b", C::kNumber, " % 9.04f", &R::intercept},
});

}  // namespace

std::span<const CalcAllColumn> calcAllColumns(TestMode testMode) {
  switch (testMode) {
    case TestMode::Paired: return kPaired;
    case TestMode::NonPaired: return kNonPaired;
    case TestMode::Regression: break;
  }
  return kRegression;
}
