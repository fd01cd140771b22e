#include "report/agreement_figures.h"

#include <optional>
#include <string>
#include <utility>

#include "report/agreement_figure_list.h"
#include "stats/pair_result_fields.h"

namespace {

class Rows {
 public:
  Rows(const AgreementResult& result, const AgreementOptions& options)
      : result_(result), options_(options) {}

  void visit(const AgreementFigure& figure, const FigureSource& source, bool percent) {
    if (percent && figure.differenceLimits) return;
    if (figure.part == FigurePart::kStudy && figure.perLevel) {
      run_.push_back(&figure);
      runSource_.emplace(source);
      return;
    }
    flushRun();
    if (!figure.name) return;
    if (figure.blandAltman && !source.blandAltman.defined) return;
    const std::string suffix = percent ? kPercentNameSuffix : "";
    for (FigureSource at = source;; ++at.level) {
      const FigureValue v = figure.value(at);
      if (!v.exists) break;
      add(figure, at, v, suffix);
      if (!figure.perLevel) break;
    }
  }

  // The study's per-level rows, level after level.
  void flushRun() {
    if (run_.empty()) return;
    for (FigureSource at = *runSource_;; ++at.level) {
      bool any = false;
      for (const AgreementFigure* figure : run_) {
        if (!figure->name) continue;
        const FigureValue v = figure->value(at);
        if (!v.exists) continue;
        any = true;
        add(*figure, at, v, "");
      }
      if (!any) break;
    }
    run_.clear();
  }

  std::vector<ReportFigure> rows;

 private:
  void add(const AgreementFigure& figure, const FigureSource& at, const FigureValue& v,
           const std::string& suffix) {
    if (figure.shown && !figure.shown(at)) return;
    std::string name = figure.name;
    if (figure.perLevel) name += " " + shortestNumberText(v.level);
    if (figure.confidenceInName) name += " (" + confidencePercentText(result_.confidence) + ")";
    const int n = figure.points        ? figure.points(at)
                  : figure.blandAltman ? at.blandAltman.n
                                       : result_.n;
    rows.push_back({name + suffix, v.value.estimate, v.value.low, v.value.high, n,
                    figure.note ? figure.note(at, options_) : ""});
  }

  const AgreementResult& result_;
  const AgreementOptions& options_;
  std::vector<const AgreementFigure*> run_;
  std::optional<FigureSource> runSource_;
};

}  // namespace

std::vector<ReportFigure> agreementFigures(const AgreementResult& result,
                                           const AgreementOptions& options) {
  if (result.n < kFewestAgreementPoints) return {};
  Rows rows(result, options);
  walkAgreementFigures(result, options.percent,
                       [&](const AgreementFigure& figure, const FigureSource& source,
                           bool percent) { rows.visit(figure, source, percent); });
  rows.flushRun();
  return std::move(rows.rows);
}
