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
  out.kendall = kendallTau(x, y);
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

std::vector<double> parseDecisionLevels(std::string_view text) {
  std::vector<double> levels;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of(",; \t", at), text.size());
    const std::string_view piece = text.substr(at, end - at);
    double value = 0.0;
    const auto [next, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (!piece.empty() && error == std::errc() && next == piece.data() + piece.size() &&
        std::isfinite(value))
      levels.push_back(value);
    at = end + 1;
  }
  return levels;
}

AgreementOptions agreementOptionsFrom(const AnalysisSettings& settings) {
  AgreementOptions options;
  options.varianceRatio = settings.varianceRatio;
  options.decisionLevels = parseDecisionLevels(settings.decisionLevels);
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
