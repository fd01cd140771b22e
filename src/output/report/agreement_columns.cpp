#include "report/agreement_columns.h"

#include <string>
#include <utility>

#include "report/agreement_figure_list.h"

namespace {

void addColumns(std::vector<ExtraField>& fields, const AgreementFigure& figure,
                const FigureValue& v, const std::string& key) {
  fields.push_back({key, v.value.estimate});
  if (figure.kind == FigureKind::kInterval && !figure.tableEstimateOnly) {
    fields.push_back({key + "Low", v.value.low});
    fields.push_back({key + "High", v.value.high});
  }
}

constexpr double kNaN = IntervalEstimate::kNaN;

class Columns {
 public:
  explicit Columns(std::vector<ExtraField>& fields) : fields_(fields) {}
  void add(std::string name, double value) { fields_.emplace_back(std::move(name), value); }
  void addText(std::string name, std::string text) {
    fields_.emplace_back(std::move(name), std::move(text));
  }
  void addInterval(const std::string& name, const IntervalEstimate& e) {
    add(name, e.estimate);
    add(name + "Low", e.low);
    add(name + "High", e.high);
  }
  void addLimits(const std::string& name, double low, double high) {
    add(name + "Low", low);
    add(name + "High", high);
  }

 private:
  std::vector<ExtraField>& fields_;
};

const BootstrapInterval& levelBoot(const BootstrapLine& line, std::size_t k) {
  static const BootstrapInterval kNone;
  return k < line.bias.size() ? line.bias[k] : kNone;
}

void addStudyColumns(Columns& c, const AgreementResult& r, std::size_t levelCount,
                     const std::vector<int32_t>& rows) {
  c.add("confidence", r.confidence);
  c.add("outlierCount", r.outliers.defined ? static_cast<double>(r.outliers.outliers.size()) : kNaN);
  std::string flagged;
  for (const int p : r.outliers.outliers) {
    if (!flagged.empty()) flagged += ' ';
    flagged += p >= 0 && static_cast<std::size_t>(p) < rows.size()
                   ? std::to_string(rows[static_cast<std::size_t>(p)] + 1)
                   : std::string("?");
  }
  // No flagged pair: no rows, a missing figure (null, an empty cell).
  if (flagged.empty())
    c.add("outlierRows", kNaN);
  else
    c.addText("outlierRows", flagged);
  c.add("outliersExcluded", r.excluded.empty() ? 0.0 : 1.0);
  c.add("kendallTau", r.kendall.tau);
  c.add("kendallTauP", r.kendall.p);
  c.addInterval("exactLowerLimit", r.limits.exact.lower);
  c.addInterval("exactUpperLimit", r.limits.exact.upper);
  c.addInterval("nonparametricLowerLimit", r.limits.nonparametric.lower.value);
  c.addInterval("nonparametricUpperLimit", r.limits.nonparametric.upper.value);
  const RegressionLimits& g = r.limits.regression;
  c.add("regressionBiasIntercept", g.biasIntercept);
  c.add("regressionBiasSlope", g.biasSlope);
  c.add("regressionSpreadIntercept", g.spreadIntercept);
  c.add("regressionSpreadSlope", g.spreadSlope);
  const std::pair<const char*, const BootstrapLine*> lines[] = {
      {"deming", &r.bootstrap.deming},
      {"weightedDeming", &r.bootstrap.weightedDeming},
      {"passingBablok", &r.bootstrap.passingBablok}};
  for (const auto& [name, line] : lines) {
    const std::string n = name;
    c.addLimits(n + "SlopePercentile", line->slope.percentileLow, line->slope.percentileHigh);
    c.addLimits(n + "SlopeBca", line->slope.bcaLow, line->slope.bcaHigh);
    c.addLimits(n + "InterceptPercentile", line->intercept.percentileLow,
                line->intercept.percentileHigh);
    c.addLimits(n + "InterceptBca", line->intercept.bcaLow, line->intercept.bcaHigh);
  }
  for (std::size_t k = 0; k < levelCount; ++k) {
    const std::string number = std::to_string(k + 1);
    const LevelAcceptance* a = k < r.acceptance.size() ? &r.acceptance[k] : nullptr;
    c.add("allowableBias" + number, a ? a->allowed : kNaN);
    const auto verdict = [&](const std::string& name, const IntervalEstimate* e, BiasVerdict v) {
      c.addLimits(name + "Acceptance" + number, e ? e->low : kNaN, e ? e->high : kNaN);
      // No verdict is a figure that does not exist, as the JSON's null.
      if (const char* key = verdictKey(v))
        c.addText(name + "Verdict" + number, key);
      else
        c.add(name + "Verdict" + number, kNaN);
    };
    verdict("deming", a ? &a->deming : nullptr, a ? a->demingVerdict : BiasVerdict::None);
    verdict("weightedDeming", a ? &a->weightedDeming : nullptr,
            a ? a->weightedDemingVerdict : BiasVerdict::None);
    verdict("passingBablok", a ? &a->passingBablok : nullptr,
            a ? a->passingBablokVerdict : BiasVerdict::None);
    for (const auto& [name, line] : lines) {
      const BootstrapInterval& b = levelBoot(*line, k);
      c.addLimits(std::string(name) + "Bias" + number + "Percentile", b.percentileLow,
                  b.percentileHigh);
      c.addLimits(std::string(name) + "Bias" + number + "Bca", b.bcaLow, b.bcaHigh);
    }
  }
}

}  // namespace

std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount,
                                         const std::vector<int32_t>& rows) {
  std::vector<ExtraField> fields;
  const FigureSource source{r, r.blandAltman};
  for (const AgreementFigure& figure : agreementFigureList())
    if (figure.key && !figure.perLevel)
      addColumns(fields, figure, figure.value(source), figure.key);
  for (std::size_t k = 0; k < levelCount; ++k) {
    const FigureSource level{r, r.blandAltman, k};
    for (const AgreementFigure& figure : agreementFigureList())
      if (figure.key && figure.perLevel)
        addColumns(fields, figure, figure.value(level), figure.key + std::to_string(k + 1));
  }
  Columns study(fields);
  addStudyColumns(study, r, levelCount, rows);
  return fields;
}

std::vector<std::string> agreementColumnNames(std::size_t levelCount) {
  std::vector<std::string> names;
  for (ExtraField& field : agreementColumns(AgreementResult{}, levelCount))
    names.push_back(std::move(field.name));
  return names;
}
