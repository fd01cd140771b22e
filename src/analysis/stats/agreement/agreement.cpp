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
