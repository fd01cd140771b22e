#include "stats/agreement/agreement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options) {
  thread_local PairwiseSlopes workspace;
  return analyseAgreement(x, y, options, workspace);
}

AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options, PairwiseSlopes& workspace) {
  AgreementResult out;
  out.n = static_cast<int>(std::min(x.size(), y.size()));
  if (out.n < kFewestAgreementPoints) return out;
  x = x.first(static_cast<std::size_t>(out.n));
  y = y.first(static_cast<std::size_t>(out.n));
  const double lambda = options.varianceRatio;
  out.deming = demingWithJackknife(x, y, lambda, options.decisionLevels);
  out.weightedDeming = weightedDeming(x, y, lambda, options.decisionLevels);
  out.passingBablok = passingBablok(x, y, workspace);
  out.linearity = cusumLinearity(x, y, out.passingBablok.intercept.estimate,
                                 out.passingBablok.slope.estimate);
  out.blandAltman = blandAltman(x, y, DifferenceScale::Absolute);
  if (options.percent) out.blandAltmanPercent = blandAltman(x, y, DifferenceScale::Percent);
  out.concordance = concordance(x, y);
  return out;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSeparator(char c) { return c == ',' || c == ';'; }

// A whole word as a finite decimal number (a leading + allowed).
bool readLevel(std::string_view word, double& value) {
  if (!word.empty() && word.front() == '+') {
    word.remove_prefix(1);
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) return false;
  }
  if (word.empty()) return false;
  const auto [end, error] =
      std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::general);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

}  // namespace

std::string DecisionLevelList::problem() const {
  std::string text;
  for (std::size_t k = 0; k < badWords.size(); ++k) {
    if (k > 0) text += k + 1 == badWords.size() ? " and " : ", ";
    text += badWords[k];
  }
  if (!text.empty())
    text += badWords.size() == 1 ? " is not a finite number" : " are not finite numbers";
  if (emptyItem) text += std::string(text.empty() ? "" : "; ") + "an item is empty";
  return text;
}

DecisionLevelList parseDecisionLevels(std::string_view text) {
  DecisionLevelList list;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < text.size() && isBlank(text[at])) ++at;
  };
  skipBlanks();
  bool wordExpected = false;  // after a separator
  while (at < text.size()) {
    if (isSeparator(text[at])) {
      // A separator where a word should stand: at the start or after another one.
      list.emptyItem = true;
      ++at;
      skipBlanks();
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !isBlank(text[end]) && !isSeparator(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    double value = 0.0;
    if (readLevel(word, value))
      list.levels.push_back(value);
    else
      list.badWords.emplace_back(word);
    at = end;
    skipBlanks();
    wordExpected = false;
    if (at < text.size() && isSeparator(text[at])) {
      ++at;
      skipBlanks();
      wordExpected = true;
    }
  }
  if (wordExpected) list.emptyItem = true;
  if (!list.good()) list.levels.clear();
  return list;
}
