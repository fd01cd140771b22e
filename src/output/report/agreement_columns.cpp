#include "report/agreement_columns.h"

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

}  // namespace

std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount) {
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
  return fields;
}

std::vector<std::string> agreementColumnNames(std::size_t levelCount) {
  std::vector<std::string> names;
  for (ExtraField& field : agreementColumns(AgreementResult{}, levelCount))
    names.push_back(std::move(field.name));
  return names;
}
