#include "report/agreement_figures.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "report/agreement_figure_list.h"
#include "stats/pair_result_fields.h"

namespace {

// A number of a note, or the legends' substitute "-" where it does not exist.
std::string numberText(const char* format, double value) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

ReportFigure row(const std::string& name, const IntervalEstimate& estimate, int n,
                 const std::string& note = "") {
  return {name, estimate.estimate, estimate.low, estimate.high, n, note};
}

std::string percentText(double confidence) { return numberText("%.3g %%", 100.0 * confidence); }

ReportFigure pointRow(const std::string& name, double estimate, int n, const std::string& note) {
  return {name, estimate, IntervalEstimate::kNaN, IntervalEstimate::kNaN, n, note};
}

const char* outlierMethodText(OutlierMethod m) {
  return m == OutlierMethod::GeneralizedEsd ? "ESD" : "4E";
}

// The study's figures beyond the lines, after them.
void addStudyRows(std::vector<ReportFigure>& rows, const AgreementResult& r,
                  const AgreementOptions& options) {
  const int n = r.n;
  const std::string level = percentText(r.confidence);
  if (r.outliers.method != OutlierMethod::None) {
    std::string note = r.outliers.defined ? std::string(outlierMethodText(r.outliers.method))
                                          : std::string("below 10 pairs");
    if (r.outliers.method == OutlierMethod::GeneralizedEsd && r.outliers.defined)
      note += numberText(", alpha %.3g", r.outliers.alpha) +
              (r.outliers.scale == OutlierScale::Relative ? ", relative" : ", absolute");
    if (!r.excluded.empty()) note += "; left out of every figure";
    rows.push_back(pointRow("Flagged outliers",
                            r.outliers.defined ? static_cast<double>(r.outliers.outliers.size())
                                               : IntervalEstimate::kNaN,
                            static_cast<int>(r.n + r.excluded.size()), note));
  }
  rows.push_back(pointRow("Kendall's tau", r.kendall.tau, n,
                          "p = " + numberText("%.3g", r.kendall.p)));
  const DifferenceLimits& l = r.limits;
  rows.push_back(row("Lower limit of agreement, exact limits", l.exact.lower, n,
                     level + ", non-central t"));
  rows.push_back(row("Upper limit of agreement, exact limits", l.exact.upper, n,
                     level + ", non-central t"));
  const auto percentile = [&](const char* name, const PercentileLimit& p) {
    std::string note = level + ", order statistics";
    if (p.lowRank > 0 && p.highRank > 0)
      note += " " + std::to_string(p.lowRank) + ", " + std::to_string(p.highRank);
    rows.push_back(row(name, p.value, n, note));
  };
  percentile("2.5th percentile of the differences", l.nonparametric.lower);
  percentile("97.5th percentile of the differences", l.nonparametric.upper);
  const RegressionLimits& g = l.regression;
  if (g.defined)
    rows.push_back(pointRow(
        "Regression-based limits: bias slope", g.biasSlope, n,
        "d = " + numberText("%.4g", g.biasIntercept) + " + " + numberText("%.4g", g.biasSlope) +
            " m, limits d -/+ " + numberText("%.4g", g.factor) + " (" +
            numberText("%.4g", g.spreadIntercept) + " + " + numberText("%.4g", g.spreadSlope) +
            " m)"));
  for (const LevelAcceptance& a : r.acceptance) {
    if (!std::isfinite(a.allowed)) continue;
    const std::string at = shortestNumberText(a.level);
    const std::string allowed = "allowable +/-" + numberText("%.6g", a.allowed) + ": ";
    rows.push_back(row("Deming bias at " + at + " (" + level + ")", a.deming, n,
                       allowed + verdictText(a.demingVerdict)));
    rows.push_back(row("Weighted Deming bias at " + at + " (" + level + ")", a.weightedDeming,
                       n, allowed + verdictText(a.weightedDemingVerdict)));
    rows.push_back(row("Passing-Bablok bias at " + at + " (" + level + ")", a.passingBablok, n,
                       allowed + (a.passingBablokVerdict == BiasVerdict::None
                                      ? std::string("no interval without the bootstrap")
                                      : std::string(verdictText(a.passingBablokVerdict)))));
  }
  if (r.bootstrap.resamples > 0) {
    const std::string how = std::to_string(r.bootstrap.resamples) + " resamples, seed " +
                            std::to_string(r.bootstrap.seed) + ", " + level + " BCa (percentile ";
    const auto boot = [&](const std::string& name, const BootstrapInterval& b) {
      rows.push_back({name, b.estimate, b.bcaLow, b.bcaHigh, n,
                      how + numberText("%.6g", b.percentileLow) + " to " +
                          numberText("%.6g", b.percentileHigh) + ")"});
    };
    boot("Deming slope, bootstrap", r.bootstrap.deming.slope);
    boot("Weighted Deming slope, bootstrap", r.bootstrap.weightedDeming.slope);
    boot("Passing-Bablok slope, bootstrap", r.bootstrap.passingBablok.slope);
    boot("Passing-Bablok intercept, bootstrap", r.bootstrap.passingBablok.intercept);
  }
  (void)options;
}

}  // namespace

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
  addStudyRows(rows, result, options);
  return rows;
}
