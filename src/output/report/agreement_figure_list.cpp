#include "report/agreement_figure_list.h"

#include <cmath>
#include <cstdio>

#include "stats/pair_result_fields.h"

namespace {

FigureValue interval(const IntervalEstimate& e) { return {e}; }

FigureValue number(double value) {
  IntervalEstimate e;
  e.estimate = value;
  return {e};
}

FigureValue flag(bool value) { return number(value ? 1.0 : 0.0); }

// The bias of a line at the source's decision level.
FigureValue levelBias(const DemingJackknife& line, std::size_t level) {
  if (level >= line.bias.size()) return {IntervalEstimate{}, IntervalEstimate::kNaN, false};
  return {line.bias[level].bias, line.bias[level].level};
}

// A figure in its format, or the substitute "-" where it does not exist.
std::string numberText(const char* format, double value) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Why a line has no limits, after "; " (empty when it has them, or when the line itself is
// not defined).
std::string missingLimitsNote(const DemingJackknife& line) {
  if (line.missing == LimitsReason::None || line.missing == LimitsReason::LineNotDefined)
    return {};
  std::string note = std::string("; no limits: ") + limitsReasonText(line.missing);
  if (line.undefinedWithout >= 0)
    note += ", without pair " + std::to_string(line.undefinedWithout + 1);
  return note;
}

std::string convergenceNote(const FigureSource& s, const AgreementOptions&) {
  const WeightedDeming& w = s.result.weightedDeming;
  if (!w.fit.defined) return "not defined: an estimated true value is not positive";
  std::string note = w.fit.converged
                         ? "converged after " + std::to_string(w.fit.rounds) + " rounds"
                         : "not converged after " + std::to_string(w.fit.rounds) + " rounds";
  if (w.leaveOneOutNotDefined > 0)
    note += "; " + std::to_string(w.leaveOneOutNotDefined) + " leave-one-out fits not defined";
  if (w.leaveOneOutNotConverged > 0)
    note += "; " + std::to_string(w.leaveOneOutNotConverged) +
            " leave-one-out fits not converged";
  return note + missingLimitsNote(w.limits);
}

// The percentage differences leave out the pairs whose mean is 0 or below.
std::string leftOutNote(const BlandAltman& ba) {
  const std::size_t leftOut = ba.leftOut.size();
  if (leftOut == 0) return {};
  return "; " + std::to_string(leftOut) + (leftOut == 1 ? " pair" : " pairs") +
         " with mean <= 0 left out";
}

std::string linearityNote(const FigureSource& s, const AgreementOptions&) {
  const CusumLinearity& c = s.result.linearity;
  return std::string(c.linearityRejected ? "linearity rejected" : "linearity not rejected") +
         " at 5 % (largest |cusum| " + numberText("%.4g", c.largestCusum) + ", critical " +
         numberText("%.4g", c.criticalValue) + ")";
}

using K = FigureKind;
using S = const FigureSource&;

// One row per figure, in the order of the agreement JSON. The report shows the rows that have
// a name, the table the rows that have a key.
const AgreementFigure kFigures[] = {
    // Deming with jackknife limits.
    {"Deming slope", "demingSlope", "deming/slope", "y/x", K::kInterval,
     [](S s) { return interval(s.result.deming.slope); }, false, false, false,
     [](S s, const AgreementOptions& o) {
       return "jackknife limits, VarX/VarY " + shortestNumberText(o.varianceRatio) +
              missingLimitsNote(s.result.deming);
     }},
    {"Deming intercept", "demingIntercept", "deming/intercept", "y", K::kInterval,
     [](S s) { return interval(s.result.deming.intercept); }},
    {nullptr, nullptr, "deming/tQuantile", "1", K::kNumber,
     [](S s) { return number(s.result.deming.tQuantile); }},
    {nullptr, "decisionLevel", nullptr, "x", K::kNumber,
     [](S s) {
       const FigureValue bias = levelBias(s.result.deming, s.level);
       return FigureValue{number(bias.level).value, bias.level, bias.exists};
     },
     false, true},
    {"Deming bias at", "demingBias", "deming/biasAtDecisionLevels", "y", K::kInterval,
     [](S s) { return levelBias(s.result.deming, s.level); }, false, true},
    // Weighted Deming (proportional errors) with jackknife limits.
    {"Weighted Deming slope", "weightedDemingSlope", "weightedDeming/slope", "y/x",
     K::kInterval, [](S s) { return interval(s.result.weightedDeming.limits.slope); }, false,
     false, false, convergenceNote},
    {"Weighted Deming intercept", "weightedDemingIntercept", "weightedDeming/intercept", "y",
     K::kInterval, [](S s) { return interval(s.result.weightedDeming.limits.intercept); }},
    {nullptr, nullptr, "weightedDeming/tQuantile", "1", K::kNumber,
     [](S s) { return number(s.result.weightedDeming.limits.tQuantile); }},
    {"Weighted Deming bias at", "weightedDemingBias", "weightedDeming/biasAtDecisionLevels",
     "y", K::kInterval, [](S s) { return levelBias(s.result.weightedDeming.limits, s.level); },
     false, true},
    {nullptr, nullptr, "weightedDeming/defined", "flag", K::kFlag,
     [](S s) { return flag(s.result.weightedDeming.fit.defined); }},
    {nullptr, "weightedDemingRounds", "weightedDeming/rounds", "count", K::kCount,
     [](S s) { return number(s.result.weightedDeming.fit.rounds); }},
    {nullptr, "weightedDemingConverged", "weightedDeming/converged", "flag", K::kFlag,
     [](S s) { return flag(s.result.weightedDeming.fit.converged); }},
    {nullptr, nullptr, "weightedDeming/leaveOneOutNotConverged", "count", K::kCount,
     [](S s) { return number(s.result.weightedDeming.leaveOneOutNotConverged); }},
    {nullptr, nullptr, "weightedDeming/leaveOneOutNotDefined", "count", K::kCount,
     [](S s) { return number(s.result.weightedDeming.leaveOneOutNotDefined); }},
    // Passing-Bablok with the CUSUM linearity test.
    {nullptr, nullptr, "passingBablok/defined", "flag", K::kFlag,
     [](S s) { return flag(s.result.passingBablok.defined); }},
    {"Passing-Bablok slope", "passingBablokSlope", "passingBablok/slope", "y/x", K::kInterval,
     [](S s) { return interval(s.result.passingBablok.slope); }, false, false, false,
     linearityNote},
    {"Passing-Bablok intercept", "passingBablokIntercept", "passingBablok/intercept", "y",
     K::kInterval, [](S s) { return interval(s.result.passingBablok.intercept); }},
    {nullptr, nullptr, "passingBablok/angles", "count", K::kCount,
     [](S s) { return number(static_cast<double>(s.result.passingBablok.angleCount)); }},
    {nullptr, nullptr, "passingBablok/offset", "count", K::kCount,
     [](S s) { return number(static_cast<double>(s.result.passingBablok.offset)); }},
    {nullptr, nullptr, "passingBablok/rankSpread", "count", K::kCount,
     [](S s) { return number(static_cast<double>(s.result.passingBablok.rankSpread)); }},
    {nullptr, nullptr, "passingBablok/kendallTauPositive", "flag", K::kFlag,
     [](S s) { return flag(s.result.passingBablok.tauPositive); }},
    {nullptr, "cusumLargest", "passingBablok/linearity/largestCusum", "1", K::kNumber,
     [](S s) { return number(s.result.linearity.largestCusum); }},
    {nullptr, "cusumCritical", "passingBablok/linearity/criticalValue", "1", K::kNumber,
     [](S s) { return number(s.result.linearity.criticalValue); }},
    {nullptr, nullptr, "passingBablok/linearity/above", "count", K::kCount,
     [](S s) { return number(s.result.linearity.above); }},
    {nullptr, nullptr, "passingBablok/linearity/below", "count", K::kCount,
     [](S s) { return number(s.result.linearity.below); }},
    {nullptr, "linearityRejected", "passingBablok/linearity/rejected", "flag", K::kFlag,
     [](S s) { return flag(s.result.linearity.linearityRejected); }},
    // Bland-Altman: the differences y - x (and, again, their percentages of the means).
    {nullptr, nullptr, "blandAltman/defined", "flag", K::kFlag,
     [](S s) { return flag(s.blandAltman.defined); }, true},
    {"Bland-Altman bias", "blandAltmanBias", "blandAltman/bias", "y", K::kInterval,
     [](S s) { return interval(s.blandAltman.bias); }, true, false, false,
     [](S s, const AgreementOptions&) {
       return "sd of the differences " + numberText("%.6g", s.blandAltman.sd) +
              leftOutNote(s.blandAltman);
     }},
    {nullptr, "blandAltmanSd", "blandAltman/sd", "y", K::kNumber,
     [](S s) { return number(s.blandAltman.sd); }, true},
    {"Lower limit of agreement", "blandAltmanLowerLimit", "blandAltman/lowerLimit", "y",
     K::kInterval, [](S s) { return interval(s.blandAltman.lowerLimit); }, true, false, false,
     [](S, const AgreementOptions&) { return std::string("bias - 1.96 sd"); }},
    {"Upper limit of agreement", "blandAltmanUpperLimit", "blandAltman/upperLimit", "y",
     K::kInterval, [](S s) { return interval(s.blandAltman.upperLimit); }, true, false, false,
     [](S, const AgreementOptions&) { return std::string("bias + 1.96 sd"); }},
    {nullptr, nullptr, "blandAltman/tQuantile", "1", K::kNumber,
     [](S s) { return number(s.blandAltman.tQuantile); }, true},
    {"Difference on mean slope", "blandAltmanTrendSlope", "blandAltman/proportionalBias/slope",
     "y/x", K::kInterval, [](S s) { return interval(s.blandAltman.trendSlope); }, true, false,
     true,
     [](S s, const AgreementOptions&) {
       return "proportional bias check, p = " + numberText("%.3g", s.blandAltman.trendP);
     }},
    {nullptr, nullptr, "blandAltman/proportionalBias/intercept", "y", K::kNumber,
     [](S s) { return number(s.blandAltman.trendIntercept); }, true},
    {nullptr, "blandAltmanTrendP", "blandAltman/proportionalBias/p", "1", K::kNumber,
     [](S s) { return number(s.blandAltman.trendP); }, true},
    // Lin's concordance correlation.
    {"Lin's concordance", "concordanceRho", "concordance/rho", "1", K::kInterval,
     [](S s) { return interval(s.result.concordance.rho); }, false, false, false,
     [](S s, const AgreementOptions&) {
       return "bias correction Cb " + numberText("%.6g", s.result.concordance.biasCorrection);
     }},
    {nullptr, nullptr, "concordance/pearsonR", "1", K::kNumber,
     [](S s) { return number(s.result.concordance.pearsonR); }},
    {nullptr, "concordanceBiasCorrection", "concordance/biasCorrection", "1", K::kNumber,
     [](S s) { return number(s.result.concordance.biasCorrection); }},
};

}  // namespace

std::span<const AgreementFigure> agreementFigureList() { return kFigures; }

void walkAgreementFigures(
    const AgreementResult& result, bool percent,
    const std::function<void(const AgreementFigure&, const FigureSource&, bool)>& visit) {
  const std::span<const AgreementFigure> figures = agreementFigureList();
  for (std::size_t i = 0; i < figures.size();) {
    if (!figures[i].blandAltman) {
      visit(figures[i], FigureSource{result, result.blandAltman}, false);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < figures.size() && figures[end].blandAltman) ++end;
    for (std::size_t k = i; k < end; ++k)
      visit(figures[k], FigureSource{result, result.blandAltman}, false);
    if (percent)
      for (std::size_t k = i; k < end; ++k)
        visit(figures[k], FigureSource{result, result.blandAltmanPercent}, true);
    i = end;
  }
}

std::string figureUnit(const AgreementFigure& figure, bool percentPass) {
  std::string unit = figure.unit;
  if (percentPass && unit.compare(0, 1, "y") == 0) unit.replace(0, 1, "%");
  return unit;
}
