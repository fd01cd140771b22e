#include "report/agreement_figure_list.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "stats/pair_result_fields.h"

namespace {

FigureValue interval(const IntervalEstimate& e) { return {e}; }

FigureValue number(double value) {
  IntervalEstimate e;
  e.estimate = value;
  return {e};
}

FigureValue flag(bool value) { return number(value ? 1.0 : 0.0); }

FigureValue limits(double low, double high) {
  IntervalEstimate e;
  e.low = low;
  e.high = high;
  return {e};
}

FigureValue text(std::string words) {
  FigureValue v;
  v.text = std::move(words);
  return v;
}

constexpr double kNaN = IntervalEstimate::kNaN;

// The flagged pairs, one entry each, separated by separator: the pair's worksheet row as the
// sheet numbers it (the names' row being 1), or its sample label; empty when no pair is
// flagged, or when labels are asked for and no flagged pair has one.
std::string flaggedText(const FigureSource& s, bool labels) {
  std::string out;
  bool anyLabel = false;
  bool first = true;
  for (const int p : s.result.outliers.outliers) {
    if (!first) out += labels ? "; " : " ";
    first = false;
    const auto k = static_cast<std::size_t>(p);
    if (labels) {
      if (s.labels && p >= 0 && k < s.labels->size() && !(*s.labels)[k].empty()) {
        out += (*s.labels)[k];
        anyLabel = true;
      }
    } else {
      out += s.rows && p >= 0 && k < s.rows->size() ? std::to_string((*s.rows)[k] + 1)
                                                     : std::string("?");
    }
  }
  return labels && !anyLabel ? std::string() : out;
}

// The acceptance at the source's level, or nullptr beyond the levels.
const LevelAcceptance* acceptanceAt(const FigureSource& s) {
  return s.level < s.result.acceptance.size() ? &s.result.acceptance[s.level] : nullptr;
}

FigureValue verdict(const FigureSource& s, BiasVerdict LevelAcceptance::*line) {
  const LevelAcceptance* a = acceptanceAt(s);
  const char* key = verdictKey(a ? a->*line : BiasVerdict::None);
  return text(key ? key : "");
}

FigureValue percentileLimits(const BootstrapInterval& b) {
  return limits(b.percentileLow, b.percentileHigh);
}
FigureValue bcaLimits(const BootstrapInterval& b) { return limits(b.bcaLow, b.bcaHigh); }

const BootstrapInterval& levelBoot(const BootstrapLine& line, std::size_t level) {
  static const BootstrapInterval kNone;
  return level < line.bias.size() ? line.bias[level] : kNone;
}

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

// The study's confidence level as the report gives it: "95 %".
std::string confidenceText(const FigureSource& s) {
  return confidencePercentText(s.result.confidence);
}

std::string outliersNote(const FigureSource& s, const AgreementOptions&) {
  const OutlierTest& t = s.result.outliers;
  std::string note = t.defined
                         ? std::string(t.method == OutlierMethod::GeneralizedEsd ? "ESD" : "4E")
                         : std::string("below 10 pairs");
  if (t.method == OutlierMethod::GeneralizedEsd && t.defined)
    note += numberText(", alpha %.3g", t.alpha) +
            (t.scale == OutlierScale::Relative ? ", relative" : ", absolute");
  if (!s.result.excluded.empty()) note += "; left out of every figure";
  return note;
}

std::string exactNote(const FigureSource& s, const AgreementOptions&) {
  return confidenceText(s) + ", non-central t";
}

std::string percentileNote(const FigureSource& s, const PercentileLimit& p) {
  std::string note = confidenceText(s) + ", order statistics";
  if (p.lowRank > 0 && p.highRank > 0)
    note += " " + std::to_string(p.lowRank) + ", " + std::to_string(p.highRank);
  return note;
}

std::string regressionNote(const FigureSource& s, const AgreementOptions&) {
  const RegressionLimits& g = s.result.limits.regression;
  return "d = " + numberText("%.4g", g.biasIntercept) + " + " + numberText("%.4g", g.biasSlope) +
         " m, limits d -/+ " + numberText("%.4g", g.factor) + " (" +
         numberText("%.4g", g.spreadIntercept) + " + " + numberText("%.4g", g.spreadSlope) +
         " m)";
}

FigureValue acceptanceInterval(const FigureSource& s, IntervalEstimate LevelAcceptance::*line) {
  const LevelAcceptance* a = acceptanceAt(s);
  if (!a) return {IntervalEstimate{}, kNaN, false};
  return {a->*line, a->level};
}

bool allowableBiasGiven(const FigureSource& s) {
  const LevelAcceptance* a = acceptanceAt(s);
  return a && std::isfinite(a->allowed);
}

std::string verdictNote(const FigureSource& s, BiasVerdict LevelAcceptance::*line) {
  const LevelAcceptance* a = acceptanceAt(s);
  if (!a) return {};
  const BiasVerdict v = a->*line;
  const std::string allowed = "allowable +/-" + numberText("%.6g", a->allowed) + ": ";
  // Passing-Bablok's interval is its bootstrap's.
  if (line == &LevelAcceptance::passingBablokVerdict && v == BiasVerdict::None)
    return allowed + "no interval without the bootstrap";
  return allowed + verdictText(v);
}

FigureValue bcaInterval(const BootstrapInterval& b) {
  IntervalEstimate e;
  e.estimate = b.estimate;
  e.low = b.bcaLow;
  e.high = b.bcaHigh;
  return {e};
}

bool bootstrapRun(const FigureSource& s) { return s.result.bootstrap.resamples > 0; }

std::string bootstrapNote(const FigureSource& s, const BootstrapInterval& b) {
  return std::to_string(s.result.bootstrap.resamples) + " resamples, seed " +
         std::to_string(s.result.bootstrap.seed) + ", " + confidenceText(s) +
         " BCa (percentile " + numberText("%.6g", b.percentileLow) + " to " +
         numberText("%.6g", b.percentileHigh) + ")";
}

using K = FigureKind;
using P = FigurePart;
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
    // The study: the outlier test on all kept pairs, then the figures (without the flagged
    // pairs where they were excluded).
    {.name = nullptr, .key = "confidence", .json = "confidence", .unit = "1",
     .kind = K::kNumber, .value = [](S s) { return number(s.result.confidence); },
     .part = P::kStudy},
    {.name = "Flagged outliers", .key = "outlierCount", .json = "outliers/flagged",
     .unit = "count", .kind = K::kCount,
     .value =
         [](S s) {
           return number(s.result.outliers.defined
                             ? static_cast<double>(s.result.outliers.outliers.size())
                             : kNaN);
         },
     .note = outliersNote, .part = P::kStudy,
     .shown = [](S s) { return s.result.outliers.method != OutlierMethod::None; },
     .points =
         [](S s) { return static_cast<int>(s.result.n + s.result.excluded.size()); }},
    {.name = nullptr, .key = "outlierRows", .json = "outliers/flagged/row", .unit = "1",
     .kind = K::kText, .value = [](S s) { return text(flaggedText(s, false)); },
     .part = P::kStudy},
    {.name = nullptr, .key = "outlierLabels", .json = "outliers/flagged/label", .unit = "1",
     .kind = K::kText, .value = [](S s) { return text(flaggedText(s, true)); },
     .part = P::kStudy},
    {.name = nullptr, .key = "outliersExcluded", .json = "outliers/excluded", .unit = "flag",
     .kind = K::kFlag, .value = [](S s) { return flag(!s.result.excluded.empty()); },
     .part = P::kStudy},
    {.name = "Kendall's tau", .key = "kendallTau", .json = "kendallTau/tau", .unit = "1",
     .kind = K::kNumber, .value = [](S s) { return number(s.result.kendall.tau); },
     .note = [](S s,
                const AgreementOptions&) { return "p = " + numberText("%.3g", s.result.kendall.p); },
     .part = P::kStudy},
    {.name = nullptr, .key = "kendallTauP", .json = "kendallTau/p", .unit = "1",
     .kind = K::kNumber, .value = [](S s) { return number(s.result.kendall.p); },
     .part = P::kStudy},
    {.name = "Lower limit of agreement, exact limits", .key = "exactLowerLimit",
     .json = "limitsOfAgreement/exact/lowerLimit", .unit = "y", .kind = K::kInterval,
     .value = [](S s) { return interval(s.result.limits.exact.lower); }, .note = exactNote,
     .part = P::kStudy},
    {.name = "Upper limit of agreement, exact limits", .key = "exactUpperLimit",
     .json = "limitsOfAgreement/exact/upperLimit", .unit = "y", .kind = K::kInterval,
     .value = [](S s) { return interval(s.result.limits.exact.upper); }, .note = exactNote,
     .part = P::kStudy},
    {.name = "2.5th percentile of the differences", .key = "nonparametricLowerLimit",
     .json = "limitsOfAgreement/nonparametric/lowerLimit", .unit = "y", .kind = K::kInterval,
     .value = [](S s) { return interval(s.result.limits.nonparametric.lower.value); },
     .note =
         [](S s, const AgreementOptions&) {
           return percentileNote(s, s.result.limits.nonparametric.lower);
         },
     .part = P::kStudy},
    {.name = "97.5th percentile of the differences", .key = "nonparametricUpperLimit",
     .json = "limitsOfAgreement/nonparametric/upperLimit", .unit = "y", .kind = K::kInterval,
     .value = [](S s) { return interval(s.result.limits.nonparametric.upper.value); },
     .note =
         [](S s, const AgreementOptions&) {
           return percentileNote(s, s.result.limits.nonparametric.upper);
         },
     .part = P::kStudy},
    {.name = nullptr, .key = "regressionBiasIntercept",
     .json = "limitsOfAgreement/regressionBased/biasIntercept", .unit = "y", .kind = K::kNumber,
     .value = [](S s) { return number(s.result.limits.regression.biasIntercept); },
     .part = P::kStudy},
    {.name = "Regression-based limits: bias slope", .key = "regressionBiasSlope",
     .json = "limitsOfAgreement/regressionBased/biasSlope", .unit = "y/x", .kind = K::kNumber,
     .value = [](S s) { return number(s.result.limits.regression.biasSlope); },
     .note = regressionNote, .part = P::kStudy,
     .shown = [](S s) { return s.result.limits.regression.defined; }},
    {.name = nullptr, .key = "regressionSpreadIntercept",
     .json = "limitsOfAgreement/regressionBased/spreadIntercept", .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.limits.regression.spreadIntercept); },
     .part = P::kStudy},
    {.name = nullptr, .key = "regressionSpreadSlope",
     .json = "limitsOfAgreement/regressionBased/spreadSlope", .unit = "y/x",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.limits.regression.spreadSlope); },
     .part = P::kStudy},
    {.name = nullptr, .key = "demingSlopePercentile", .json = "bootstrap/deming/slope/percentile",
     .unit = "y/x", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.deming.slope); }, .part = P::kStudy},
    {.name = nullptr, .key = "demingSlopeBca", .json = "bootstrap/deming/slope/bca",
     .unit = "y/x", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.deming.slope); }, .part = P::kStudy},
    {.name = nullptr, .key = "demingInterceptPercentile", .json = "bootstrap/deming/intercept/percentile",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.deming.intercept); }, .part = P::kStudy},
    {.name = nullptr, .key = "demingInterceptBca", .json = "bootstrap/deming/intercept/bca",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.deming.intercept); }, .part = P::kStudy},
    {.name = nullptr, .key = "weightedDemingSlopePercentile", .json = "bootstrap/weightedDeming/slope/percentile",
     .unit = "y/x", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.weightedDeming.slope); }, .part = P::kStudy},
    {.name = nullptr, .key = "weightedDemingSlopeBca", .json = "bootstrap/weightedDeming/slope/bca",
     .unit = "y/x", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.weightedDeming.slope); }, .part = P::kStudy},
    {.name = nullptr, .key = "weightedDemingInterceptPercentile", .json = "bootstrap/weightedDeming/intercept/percentile",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.weightedDeming.intercept); }, .part = P::kStudy},
    {.name = nullptr, .key = "weightedDemingInterceptBca", .json = "bootstrap/weightedDeming/intercept/bca",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.weightedDeming.intercept); }, .part = P::kStudy},
    {.name = nullptr, .key = "passingBablokSlopePercentile", .json = "bootstrap/passingBablok/slope/percentile",
     .unit = "y/x", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.passingBablok.slope); }, .part = P::kStudy},
    {.name = nullptr, .key = "passingBablokSlopeBca", .json = "bootstrap/passingBablok/slope/bca",
     .unit = "y/x", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.passingBablok.slope); }, .part = P::kStudy},
    {.name = nullptr, .key = "passingBablokInterceptPercentile", .json = "bootstrap/passingBablok/intercept/percentile",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.passingBablok.intercept); }, .part = P::kStudy},
    {.name = nullptr, .key = "passingBablokInterceptBca", .json = "bootstrap/passingBablok/intercept/bca",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.passingBablok.intercept); }, .part = P::kStudy},
    // At each decision level: the allowable bias, each line's interval at the confidence level
    // and its verdict, then the bootstrap limits of each line's bias.
    {.name = nullptr, .key = "allowableBias", .json = "acceptance/allowableBias", .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const LevelAcceptance* a = acceptanceAt(s);
           return number(a ? a->allowed : kNaN);
         },
     .perLevel = true, .part = P::kStudy},
    {.name = "Deming bias at", .key = "demingAcceptance", .json = "acceptance/deming", .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return acceptanceInterval(s, &LevelAcceptance::deming); },
     .perLevel = true,
     .note = [](S s, const AgreementOptions&) {
       return verdictNote(s, &LevelAcceptance::demingVerdict);
     },
     .part = P::kStudy, .shown = allowableBiasGiven, .confidenceInName = true},
    {.name = nullptr, .key = "demingVerdict", .json = "acceptance/deming/verdict", .unit = "1",
     .kind = K::kText, .value = [](S s) { return verdict(s, &LevelAcceptance::demingVerdict); },
     .perLevel = true, .part = P::kStudy},
    {.name = "Weighted Deming bias at", .key = "weightedDemingAcceptance", .json = "acceptance/weightedDeming", .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return acceptanceInterval(s, &LevelAcceptance::weightedDeming); },
     .perLevel = true,
     .note = [](S s, const AgreementOptions&) {
       return verdictNote(s, &LevelAcceptance::weightedDemingVerdict);
     },
     .part = P::kStudy, .shown = allowableBiasGiven, .confidenceInName = true},
    {.name = nullptr, .key = "weightedDemingVerdict", .json = "acceptance/weightedDeming/verdict", .unit = "1",
     .kind = K::kText, .value = [](S s) { return verdict(s, &LevelAcceptance::weightedDemingVerdict); },
     .perLevel = true, .part = P::kStudy},
    {.name = "Passing-Bablok bias at", .key = "passingBablokAcceptance", .json = "acceptance/passingBablok", .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return acceptanceInterval(s, &LevelAcceptance::passingBablok); },
     .perLevel = true,
     .note = [](S s, const AgreementOptions&) {
       return verdictNote(s, &LevelAcceptance::passingBablokVerdict);
     },
     .part = P::kStudy, .shown = allowableBiasGiven, .confidenceInName = true},
    {.name = nullptr, .key = "passingBablokVerdict", .json = "acceptance/passingBablok/verdict", .unit = "1",
     .kind = K::kText, .value = [](S s) { return verdict(s, &LevelAcceptance::passingBablokVerdict); },
     .perLevel = true, .part = P::kStudy},
    {.name = nullptr, .key = "demingBias", .json = "bootstrap/deming/biasAtDecisionLevels/percentile",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(levelBoot(s.result.bootstrap.deming, s.level)); },
     .perLevel = true, .part = P::kStudy, .keyAfterLevel = "Percentile"},
    {.name = nullptr, .key = "demingBias", .json = "bootstrap/deming/biasAtDecisionLevels/bca",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(levelBoot(s.result.bootstrap.deming, s.level)); },
     .perLevel = true, .part = P::kStudy, .keyAfterLevel = "Bca"},
    {.name = nullptr, .key = "weightedDemingBias", .json = "bootstrap/weightedDeming/biasAtDecisionLevels/percentile",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(levelBoot(s.result.bootstrap.weightedDeming, s.level)); },
     .perLevel = true, .part = P::kStudy, .keyAfterLevel = "Percentile"},
    {.name = nullptr, .key = "weightedDemingBias", .json = "bootstrap/weightedDeming/biasAtDecisionLevels/bca",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(levelBoot(s.result.bootstrap.weightedDeming, s.level)); },
     .perLevel = true, .part = P::kStudy, .keyAfterLevel = "Bca"},
    {.name = nullptr, .key = "passingBablokBias", .json = "bootstrap/passingBablok/biasAtDecisionLevels/percentile",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(levelBoot(s.result.bootstrap.passingBablok, s.level)); },
     .perLevel = true, .part = P::kStudy, .keyAfterLevel = "Percentile"},
    {.name = nullptr, .key = "passingBablokBias", .json = "bootstrap/passingBablok/biasAtDecisionLevels/bca",
     .unit = "y", .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(levelBoot(s.result.bootstrap.passingBablok, s.level)); },
     .perLevel = true, .part = P::kStudy, .keyAfterLevel = "Bca"},
    // The report's bootstrap rows: the estimate with its BCa limits, the percentile limits in
    // the note.
    {.name = "Deming slope, bootstrap", .key = nullptr, .json = "bootstrap/deming/slope", .unit = "y/x",
     .kind = K::kInterval, .value = [](S s) { return bcaInterval(s.result.bootstrap.deming.slope); },
     .note = [](S s,
                const AgreementOptions&) { return bootstrapNote(s, s.result.bootstrap.deming.slope); },
     .part = P::kStudy, .shown = bootstrapRun},
    {.name = "Weighted Deming slope, bootstrap", .key = nullptr, .json = "bootstrap/weightedDeming/slope", .unit = "y/x",
     .kind = K::kInterval, .value = [](S s) { return bcaInterval(s.result.bootstrap.weightedDeming.slope); },
     .note = [](S s,
                const AgreementOptions&) { return bootstrapNote(s, s.result.bootstrap.weightedDeming.slope); },
     .part = P::kStudy, .shown = bootstrapRun},
    {.name = "Passing-Bablok slope, bootstrap", .key = nullptr, .json = "bootstrap/passingBablok/slope", .unit = "y/x",
     .kind = K::kInterval, .value = [](S s) { return bcaInterval(s.result.bootstrap.passingBablok.slope); },
     .note = [](S s,
                const AgreementOptions&) { return bootstrapNote(s, s.result.bootstrap.passingBablok.slope); },
     .part = P::kStudy, .shown = bootstrapRun},
    {.name = "Passing-Bablok intercept, bootstrap", .key = nullptr, .json = "bootstrap/passingBablok/intercept", .unit = "y",
     .kind = K::kInterval, .value = [](S s) { return bcaInterval(s.result.bootstrap.passingBablok.intercept); },
     .note = [](S s,
                const AgreementOptions&) { return bootstrapNote(s, s.result.bootstrap.passingBablok.intercept); },
     .part = P::kStudy, .shown = bootstrapRun},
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

std::string confidencePercentText(double confidence) {
  return numberText("%.3g %%", 100.0 * confidence);
}

std::string figureUnit(const AgreementFigure& figure, bool percentPass) {
  std::string unit = figure.unit;
  if (percentPass && unit.compare(0, 1, "y") == 0) unit.replace(0, 1, "%");
  return unit;
}
