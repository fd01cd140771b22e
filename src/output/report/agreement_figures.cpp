#include "report/agreement_figures.h"

#include <string>

#include "report/agreement_figure_list.h"
#include "stats/pair_result_fields.h"

std::vector<ReportFigure> agreementFigures(const AgreementResult& result,
                                           const AgreementOptions& options) {
  std::vector<ReportFigure> rows;
  if (result.n < kFewestAgreementPoints) return rows;
  walkAgreementFigures(result, options.percent, [&](const AgreementFigure& figure,
                                                    const FigureSource& source, bool percent) {
    if (!figure.name) return;
    if (figure.blandAltman && !source.blandAltman.defined) return;
    const int n = figure.blandAltman ? source.blandAltman.n : result.n;
    const std::string suffix = percent ? kPercentNameSuffix : "";
    for (FigureSource at = source;; ++at.level) {
      const FigureValue v = figure.value(at);
      if (!v.exists) break;
      std::string name = figure.name;
      if (figure.perLevel) name += " " + shortestNumberText(v.level);
      rows.push_back({name + suffix, v.value.estimate, v.value.low, v.value.high, n,
                      figure.note ? figure.note(at, options) : ""});
      if (!figure.perLevel) break;
    }
  });
  return rows;
}
