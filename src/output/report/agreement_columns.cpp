#include "report/agreement_columns.h"

#include <string>

#include "report/agreement_figure_list.h"

namespace {

void addColumns(std::vector<ExtraField>& fields, const AgreementFigure& figure,
                const FigureValue& v, const std::string& key) {
  switch (figure.kind) {
    case FigureKind::kText:
      // No words: a figure that does not exist (null, an empty cell).
      if (v.text.empty())
        fields.emplace_back(key, IntervalEstimate::kNaN);
      else
        fields.emplace_back(key, v.text);
      return;
    case FigureKind::kLimits:
      fields.emplace_back(key + "Low", v.value.low);
      fields.emplace_back(key + "High", v.value.high);
      return;
    case FigureKind::kInterval:
      fields.emplace_back(key, v.value.estimate);
      if (!figure.tableEstimateOnly) {
        fields.emplace_back(key + "Low", v.value.low);
        fields.emplace_back(key + "High", v.value.high);
      }
      return;
    case FigureKind::kNumber:
    case FigureKind::kCount:
    case FigureKind::kFlag:
      break;
  }
  fields.emplace_back(key, v.value.estimate);
}

}  // namespace

std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount,
                                         const std::vector<int32_t>& rows,
                                         const std::vector<std::string>& labels) {
  std::vector<ExtraField> fields;
  const std::span<const AgreementFigure> figures = agreementFigureList();
  for (const FigurePart part : {FigurePart::kLines, FigurePart::kStudy}) {
    const FigureSource source{r, r.blandAltman, 0, &rows, &labels};
    for (const AgreementFigure& figure : figures)
      if (figure.part == part && figure.key && !figure.perLevel)
        addColumns(fields, figure, figure.value(source), figure.key);
    for (std::size_t k = 0; k < levelCount; ++k) {
      const FigureSource level{r, r.blandAltman, k, &rows, &labels};
      for (const AgreementFigure& figure : figures)
        if (figure.part == part && figure.key && figure.perLevel)
          addColumns(fields, figure, figure.value(level),
                     figure.key + std::to_string(k + 1) +
                         (figure.keyAfterLevel ? figure.keyAfterLevel : ""));
    }
  }
  return fields;
}

std::vector<std::string> agreementColumnNames(std::size_t levelCount) {
  std::vector<std::string> names;
  for (ExtraField& field : agreementColumns(AgreementResult{}, levelCount))
    names.push_back(std::move(field.name));
  return names;
}
