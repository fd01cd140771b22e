#include "report/agreement_figures.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "stats/pair_result_fields.h"

namespace {

// A figure in its format, or the substitute "-" where it does not exist.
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

void addLineRows(std::vector<ReportFigure>& rows, const std::string& method,
                 const DemingJackknife& line, int n, std::string note) {
  if (line.missing != LimitsReason::None && line.missing != LimitsReason::LineNotDefined) {
    note += std::string("; no limits: ") + limitsReasonText(line.missing);
    if (line.undefinedWithout >= 0) note += ", without pair " + std::to_string(line.undefinedWithout + 1);
  }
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
  if (w.leaveOneOutNotDefined > 0)
    note += "; " + std::to_string(w.leaveOneOutNotDefined) + " leave-one-out fits not defined";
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
  // Percentages leave out the pairs whose mean is 0 or below.
  const std::size_t leftOut = ba.leftOut.size();
  const std::string leftOutText =
      leftOut == 0 ? std::string()
                   : std::to_string(leftOut) + (leftOut == 1 ? " pair" : " pairs") +
                         " with mean <= 0 left out";
  if (!ba.defined) {
    if (leftOut > 0)
      rows.push_back(row("Bland-Altman bias" + what, IntervalEstimate{}, ba.n,
                         "not defined: " + leftOutText + ", fewer than two remain"));
    return;
  }
  rows.push_back(row("Bland-Altman bias" + what, ba.bias, ba.n,
                     "sd of the differences " + numberText("%.6g", ba.sd) +
                         (leftOut == 0 ? "" : "; " + leftOutText)));
  rows.push_back(row("Lower limit of agreement" + what, ba.lowerLimit, ba.n, "bias - 1.96 sd"));
  rows.push_back(row("Upper limit of agreement" + what, ba.upperLimit, ba.n, "bias + 1.96 sd"));
  rows.push_back(row("Difference on mean slope" + what, ba.trendSlope, ba.n,
                     "proportional bias check, p = " + numberText("%.3g", ba.trendP)));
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
  rows.push_back(row("Lin's concordance", result.concordance.rho, n,
                     "bias correction Cb " + numberText("%.6g", result.concordance.biasCorrection)));
  return rows;
}
