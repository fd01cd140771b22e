#include "batch/agreement_columns.h"

#include <cmath>

namespace {

constexpr double kNaN = IntervalEstimate::kNaN;

class Columns {
 public:
  void add(std::string name, double value) { fields_.push_back({std::move(name), value}); }
  // name, nameLow, nameHigh
  void addInterval(const std::string& name, const IntervalEstimate& e) {
    add(name, e.estimate);
    add(name + "Low", e.low);
    add(name + "High", e.high);
  }
  std::vector<ExtraField> take() { return std::move(fields_); }

 private:
  std::vector<ExtraField> fields_;
};

const IntervalEstimate& levelBias(const DemingJackknife& line, std::size_t k) {
  static const IntervalEstimate kNone;
  return k < line.bias.size() ? line.bias[k].bias : kNone;
}

}  // namespace

std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount) {
  Columns c;
  c.addInterval("demingSlope", r.deming.slope);
  c.addInterval("demingIntercept", r.deming.intercept);
  const WeightedDeming& w = r.weightedDeming;
  c.addInterval("weightedDemingSlope", w.limits.slope);
  c.addInterval("weightedDemingIntercept", w.limits.intercept);
  c.add("weightedDemingRounds", w.fit.rounds);
  c.add("weightedDemingConverged", w.fit.converged ? 1.0 : 0.0);
  c.addInterval("passingBablokSlope", r.passingBablok.slope);
  c.addInterval("passingBablokIntercept", r.passingBablok.intercept);
  c.add("cusumLargest", r.linearity.largestCusum);
  c.add("cusumCritical", r.linearity.criticalValue);
  c.add("linearityRejected", r.linearity.linearityRejected ? 1.0 : 0.0);
  const BlandAltman& ba = r.blandAltman;
  c.addInterval("blandAltmanBias", ba.bias);
  c.add("blandAltmanSd", ba.sd);
  c.addInterval("blandAltmanLowerLimit", ba.lowerLimit);
  c.addInterval("blandAltmanUpperLimit", ba.upperLimit);
  c.add("blandAltmanTrendSlope", ba.trendSlope.estimate);
  c.add("blandAltmanTrendP", ba.trendP);
  c.addInterval("concordanceRho", r.concordance.rho);
  c.add("concordanceBiasCorrection", r.concordance.biasCorrection);
  for (std::size_t k = 0; k < levelCount; ++k) {
    const std::string number = std::to_string(k + 1);
    c.add("decisionLevel" + number, k < r.deming.bias.size() ? r.deming.bias[k].level : kNaN);
    c.addInterval("demingBias" + number, levelBias(r.deming, k));
    c.addInterval("weightedDemingBias" + number, levelBias(w.limits, k));
  }
  return c.take();
}

std::vector<std::string> agreementColumnNames(std::size_t levelCount) {
  std::vector<std::string> names;
  for (ExtraField& field : agreementColumns(AgreementResult{}, levelCount))
    names.push_back(std::move(field.name));
  return names;
}
