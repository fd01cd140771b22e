#include "stats/agreement/agreement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options) {
  thread_local PairwiseSlopes workspace;
  return analyseAgreement(x, y, options, workspace);
}

namespace {

// The bias of the line at every level at the confidence level, with the verdicts.
void judgeLevels(const AgreementOptions& options, AgreementResult& out) {
  const double df = out.n - 2.0;
  for (std::size_t k = 0; k < options.decisionLevels.size(); ++k) {
    LevelAcceptance a;
    a.level = options.decisionLevels[k];
    if (k < options.allowableBias.size()) a.allowed = allowableAt(options.allowableBias[k], a.level);
    if (k < out.deming.bias.size())
      a.deming = intervalAtConfidence(out.deming.bias[k].bias, options.confidence, df);
    if (k < out.weightedDeming.limits.bias.size())
      a.weightedDeming =
          intervalAtConfidence(out.weightedDeming.limits.bias[k].bias, options.confidence, df);
    const PassingBablok& pb = out.passingBablok;
    a.passingBablok.estimate = pb.intercept.estimate + (pb.slope.estimate - 1.0) * a.level;
    if (k < out.bootstrap.passingBablok.bias.size()) {
      a.passingBablok.low = out.bootstrap.passingBablok.bias[k].bcaLow;
      a.passingBablok.high = out.bootstrap.passingBablok.bias[k].bcaHigh;
    }
    a.demingVerdict = judgeBias(a.deming, a.allowed);
    a.weightedDemingVerdict = judgeBias(a.weightedDeming, a.allowed);
    a.passingBablokVerdict = judgeBias(a.passingBablok, a.allowed);
    out.acceptance.push_back(a);
  }
}

}  // namespace

AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options, PairwiseSlopes& workspace) {
  AgreementResult out;
  out.confidence = options.confidence;
  out.n = static_cast<int>(std::min(x.size(), y.size()));
  x = x.first(static_cast<std::size_t>(out.n));
  y = y.first(static_cast<std::size_t>(out.n));
  out.outliers = findOutliers(x, y, options.outliers);
  std::vector<double> keptX, keptY;
  if (options.excludeOutliers && !out.outliers.outliers.empty()) {
    out.excluded = out.outliers.outliers;
    keptX.reserve(x.size());
    keptY.reserve(y.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (next < out.excluded.size() && static_cast<std::size_t>(out.excluded[next]) == i) {
        ++next;
        continue;
      }
      keptX.push_back(x[i]);
      keptY.push_back(y[i]);
    }
    x = keptX;
    y = keptY;
    out.n = static_cast<int>(x.size());
  }
  if (out.n < kFewestAgreementPoints) return out;
  const double lambda = options.varianceRatio;
  out.deming = demingWithJackknife(x, y, lambda, options.decisionLevels);
  out.weightedDeming = weightedDeming(x, y, lambda, options.decisionLevels);
  out.passingBablok = passingBablok(x, y, workspace);
  out.linearity = cusumLinearity(x, y, out.passingBablok.intercept.estimate,
                                 out.passingBablok.slope.estimate);
  out.blandAltman = blandAltman(x, y, DifferenceScale::Absolute);
  if (options.percent) out.blandAltmanPercent = blandAltman(x, y, DifferenceScale::Percent);
  out.concordance = concordance(x, y);
  // Passing-Bablok left the points in its workspace in order of x, then y.
  out.kendall = kendallTauOfOrderedPoints(workspace.x, workspace.y);
  out.limits = differenceLimits(x, y, DifferenceScale::Absolute, options.confidence);
  if (options.percent)
    out.limitsPercent = differenceLimits(x, y, DifferenceScale::Percent, options.confidence);
  const auto [low, high] = std::minmax_element(x.begin(), x.end());
  out.demingBand = biasBand(out.deming, *low, *high, kBiasBandPoints, options.confidence);
  out.weightedDemingBand =
      biasBand(out.weightedDeming.limits, *low, *high, kBiasBandPoints, options.confidence);
  if (options.bootstrapResamples > 0) {
    BootstrapOptions b;
    b.resamples = options.bootstrapResamples;
    b.seed = options.bootstrapSeed;
    b.threads = options.threads;
    b.confidence = options.confidence;
    b.varianceRatio = lambda;
    b.decisionLevels = options.decisionLevels;
    out.bootstrap = bootstrapAgreement(x, y, b);
  }
  judgeLevels(options, out);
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

AgreementOptions agreementOptionsFrom(const AnalysisSettings& settings) {
  AgreementOptions options;
  options.varianceRatio = settings.varianceRatio;
  options.decisionLevels = parseDecisionLevels(settings.decisionLevels).levels;
  options.percent = settings.percentDifferences != 0;
  options.confidence = settings.studyConfidence;
  if (!parseAllowableBias(settings.allowableBias, options.allowableBias))
    options.allowableBias.clear();
  options.outliers.method = settings.outlierTest == 1   ? OutlierMethod::GeneralizedEsd
                            : settings.outlierTest == 2 ? OutlierMethod::FourE
                                                        : OutlierMethod::None;
  options.outliers.scale = settings.outlierRelative ? OutlierScale::Relative : OutlierScale::Absolute;
  options.outliers.alpha = settings.outlierAlpha;
  options.outliers.suspected = settings.suspectedOutliers;
  options.excludeOutliers = settings.excludeOutliers != 0;
  options.bootstrapResamples = settings.bootstrapResamples;
  options.bootstrapSeed = settings.bootstrapSeed;
  return options;
}
