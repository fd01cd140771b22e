#include "report/agreement_figures.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "stats/pair_result_fields.h"

namespace {

std::string numberText(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

ReportFigure row(const std::string& name, const IntervalEstimate& estimate, int n,
                 const std::string& note = "") {
  return {name, estimate.estimate, estimate.low, estimate.high, n, note};
}

void addLineRows(std::vector<ReportFigure>& rows, const std::string& method,
                 const DemingJackknife& line, int n, const std::string& note) {
  rows.push_back(row(method + " slope", line.slope, n, note));
  rows.push_back(row(method + " intercept", line.intercept, n));
  for (const LevelBias& level : line.bias)
    rows.push_back(row(method + " bias at " + shortestNumberText(level.level), level.bias, n));
}

std::string convergenceNote(const WeightedDeming& w) {
  if (!w.fit.defined) return "not defined: an estimated true value is not positive";
  std::string note = w.fit.converged
                         ? "converged after " + std::to_string(w.fit.rounds) + " rounds"
                         : "not converged after " + std::to_string(w.fit.rounds) + " rounds";
  if (w.leaveOneOutNotConverged > 0)
    note += "; " + std::to_string(w.leaveOneOutNotConverged) +
            " leave-one-out fits not converged";
  return note;
}

std::string linearityNote(const CusumLinearity& c) {
  return std::string(c.linearityRejected ? "linearity rejected" : "linearity not rejected") +
         " at 5 % (largest |cusum| " + numberText("%.4g", c.largestCusum) + ", critical " +
         numberText("%.4g", c.criticalValue) + ")";
}

void addBlandAltmanRows(std::vector<ReportFigure>& rows, const BlandAltman& ba,
                        const std::string& what) {
  if (!ba.defined) return;
  rows.push_back(row("Bland-Altman bias" + what, ba.bias, ba.n,
                     "sd of the differences " + numberText("%.6g", ba.sd)));
  rows.push_back(row("Lower limit of agreement" + what, ba.lowerLimit, ba.n, "bias - 1.96 sd"));
  rows.push_back(row("Upper limit of agreement" + what, ba.upperLimit, ba.n, "bias + 1.96 sd"));
  rows.push_back(row("Difference on mean slope" + what, ba.trendSlope, ba.n,
                     "proportional bias check, p = " + numberText("%.3g", ba.trendP)));
}

std::string percentText(double confidence) { return numberText("%.3g %%", 100.0 * confidence); }

ReportFigure pointRow(const std::string& name, double estimate, int n, const std::string& note) {
  return {name, estimate, IntervalEstimate::kNaN, IntervalEstimate::kNaN, n, note};
}

const char* outlierMethodText(OutlierMethod m) {
  return m == OutlierMethod::GeneralizedEsd ? "generalized ESD" : "4E screen";
}

// The study's figures beyond the lines, after them.
void addStudyRows(std::vector<ReportFigure>& rows, const AgreementResult& r,
                  const AgreementOptions& options) {
  const int n = r.n;
  const std::string level = percentText(r.confidence);
  if (r.outliers.method != OutlierMethod::None) {
    std::string note = r.outliers.defined ? std::string(outlierMethodText(r.outliers.method))
                                          : std::string("not defined below 10 pairs");
    if (r.outliers.method == OutlierMethod::GeneralizedEsd && r.outliers.defined)
      note += numberText(", alpha %.3g", r.outliers.alpha) +
              (r.outliers.scale == OutlierScale::Relative ? ", relative differences"
                                                          : ", absolute differences");
    if (!r.excluded.empty()) note += "; left out of every figure of this pair";
    rows.push_back(pointRow("Flagged outliers",
                            r.outliers.defined ? static_cast<double>(r.outliers.outliers.size())
                                               : IntervalEstimate::kNaN,
                            static_cast<int>(r.n + r.excluded.size()), note));
  }
  rows.push_back(pointRow("Kendall's tau", r.kendall.tau, n,
                          "p = " + numberText("%.3g", r.kendall.p) +
                              " (the Passing-Bablok line assumes a positive relation)"));
  const DifferenceLimits& l = r.limits;
  rows.push_back(row("Lower limit of agreement, exact limits", l.exact.lower, n,
                     level + " limits from the non-central t"));
  rows.push_back(row("Upper limit of agreement, exact limits", l.exact.upper, n,
                     level + " limits from the non-central t"));
  const auto percentile = [&](const char* name, const PercentileLimit& p) {
    std::string note = "non-parametric, " + level + " limits from order statistics";
    if (p.lowRank > 0 && p.highRank > 0)
      note += " " + std::to_string(p.lowRank) + " and " + std::to_string(p.highRank);
    rows.push_back(row(name, p.value, n, note));
  };
  percentile("2.5th percentile of the differences", l.nonparametric.lower);
  percentile("97.5th percentile of the differences", l.nonparametric.upper);
  const RegressionLimits& g = l.regression;
  if (g.defined)
    rows.push_back(pointRow(
        "Regression-based limits: bias slope", g.biasSlope, n,
        "d = " + numberText("%.6g", g.biasIntercept) + " + " + numberText("%.6g", g.biasSlope) +
            " m, limits d -/+ " + numberText("%.4g", g.factor) + " (" +
            numberText("%.6g", g.spreadIntercept) + " + " + numberText("%.6g", g.spreadSlope) +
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
  const int n = result.n;
  addLineRows(rows, "Deming", result.deming, n,
              "jackknife limits, VarX/VarY " + shortestNumberText(options.varianceRatio));
  addLineRows(rows, "Weighted Deming", result.weightedDeming.limits, n,
              convergenceNote(result.weightedDeming));
  rows.push_back(row("Passing-Bablok slope", result.passingBablok.slope, n,
                     linearityNote(result.linearity)));
  rows.push_back(row("Passing-Bablok intercept", result.passingBablok.intercept, n));
  addBlandAltmanRows(rows, result.blandAltman, "");
  if (options.percent) addBlandAltmanRows(rows, result.blandAltmanPercent, " (%)");
  char cb[64];
  std::snprintf(cb, sizeof cb, "bias correction Cb %.6g", result.concordance.biasCorrection);
  rows.push_back(row("Lin's concordance", result.concordance.rho, n, cb));
  addStudyRows(rows, result, options);
  return rows;
}
