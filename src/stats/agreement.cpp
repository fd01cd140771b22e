#include "stats/agreement.h"

#include <algorithm>

AgreementResult analyseAgreement(std::span<const double> x, std::span<const double> y,
                                 const AgreementOptions& options) {
  AgreementResult out;
  out.n = static_cast<int>(std::min(x.size(), y.size()));
  if (out.n < kFewestAgreementPoints) return out;
  x = x.first(static_cast<std::size_t>(out.n));
  y = y.first(static_cast<std::size_t>(out.n));
  const double lambda = options.varianceRatio;
  out.deming = demingWithJackknife(x, y, lambda, options.decisionLevels);
  out.weightedDeming = weightedDeming(x, y, lambda, options.decisionLevels);
  out.passingBablok = passingBablok(x, y);
  out.linearity = cusumLinearity(x, y, out.passingBablok.intercept.estimate,
                                 out.passingBablok.slope.estimate);
  out.blandAltman = blandAltman(x, y, DifferenceScale::Absolute);
  if (options.percent) out.blandAltmanPercent = blandAltman(x, y, DifferenceScale::Percent);
  out.concordance = concordance(x, y);
  return out;
}
