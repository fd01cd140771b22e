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

// What a per-level or per-item figure gives beyond its levels or items (it ends the walk over
// them).
FigureValue missingItem() { return {IntervalEstimate{}, kNaN, false}; }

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
  if (!a) return missingItem();
  const char* key = verdictKey(a->*line);
  return text(key ? key : "");
}

FigureValue percentileLimits(const BootstrapInterval& b) {
  return limits(b.percentileLow, b.percentileHigh);
}
FigureValue bcaLimits(const BootstrapInterval& b) { return limits(b.bcaLow, b.bcaHigh); }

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
  if (line.missing == LimitsReason::None || line.missing == LimitsReason::LineNotDefined) return {};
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
    note += "; " + std::to_string(w.leaveOneOutNotConverged) + " leave-one-out fits not converged";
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
         numberText("%.4g", g.spreadIntercept) + " + " + numberText("%.4g", g.spreadSlope) + " m)";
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
         std::to_string(s.result.bootstrap.seed) + ", " + confidenceText(s) + " BCa (percentile " +
         numberText("%.6g", b.percentileLow) + " to " + numberText("%.6g", b.percentileHigh) + ")";
}

// An interval as the study's members give it: without a standard error.
FigureValue triple(IntervalEstimate e) {
  e.standardError = kNaN;
  return {e};
}

// A rank, or a missing figure where the limit has none (0).
FigureValue rank(int r) { return number(r > 0 ? static_cast<double>(r) : kNaN); }

const DifferenceLimits& limitsOf(const FigureSource& s) {
  return s.limits ? *s.limits : s.result.limits;
}

// The outlier test the options asked for (that of the result where no options are given).
OutlierMethod outlierMethod(const FigureSource& s) {
  return s.options ? s.options->outliers.method : s.result.outliers.method;
}

const char* outlierMethodKey(OutlierMethod m) {
  switch (m) {
    case OutlierMethod::GeneralizedEsd:
      return "esd";
    case OutlierMethod::FourE:
      return "4e";
    case OutlierMethod::None:
      break;
  }
  return "none";
}

bool outliersRun(const FigureSource& s) { return outlierMethod(s) != OutlierMethod::None; }
bool esdRun(const FigureSource& s) { return outlierMethod(s) == OutlierMethod::GeneralizedEsd; }
bool fourERun(const FigureSource& s) { return outlierMethod(s) == OutlierMethod::FourE; }

const EsdStep* stepAt(const FigureSource& s) {
  const std::vector<EsdStep>& steps = s.result.outliers.steps;
  return s.level < steps.size() ? &steps[s.level] : nullptr;
}

// The kept pair of the source's flagged item, or -1 beyond them.
int flaggedAt(const FigureSource& s) {
  const std::vector<int>& flagged = s.result.outliers.outliers;
  return s.level < flagged.size() ? flagged[s.level] : -1;
}

// Kept pair p's worksheet row as the sheet numbers it (the names' row being 1); NaN unknown.
double rowOf(const FigureSource& s, int p) {
  const auto k = static_cast<std::size_t>(p);
  return s.rows && p >= 0 && k < s.rows->size() ? (*s.rows)[k] + 1.0 : kNaN;
}

std::string labelOf(const FigureSource& s, int p) {
  const auto k = static_cast<std::size_t>(p);
  return s.labels && p >= 0 && k < s.labels->size() ? (*s.labels)[k] : std::string();
}

double pairValue(const std::vector<double>* values, int p) {
  const auto k = static_cast<std::size_t>(p);
  return values && p >= 0 && k < values->size() ? (*values)[k] : kNaN;
}
double pairX(const FigureSource& s, int p) { return pairValue(s.x, p); }
double pairY(const FigureSource& s, int p) { return pairValue(s.y, p); }

double relativeDifference(const FigureSource& s, int p) {
  const double mean = (pairX(s, p) + pairY(s, p)) / 2.0;
  return mean != 0.0 ? (pairY(s, p) - pairX(s, p)) / mean : kNaN;
}

const BiasBandPoint* bandPoint(const BiasBand& band, std::size_t k) {
  return k < band.points.size() ? &band.points[k] : nullptr;
}

const BootstrapInterval* levelBootAt(const BootstrapLine& line, std::size_t level) {
  return level < line.bias.size() ? &line.bias[level] : nullptr;
}

// The source's decision level as the options give it.
double decisionLevel(const FigureSource& s) {
  return s.options && s.level < s.options->decisionLevels.size()
             ? s.options->decisionLevels[s.level]
             : kNaN;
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
    {"Weighted Deming slope", "weightedDemingSlope", "weightedDeming/slope", "y/x", K::kInterval,
     [](S s) { return interval(s.result.weightedDeming.limits.slope); }, false, false, false,
     convergenceNote},
    {"Weighted Deming intercept", "weightedDemingIntercept", "weightedDeming/intercept", "y",
     K::kInterval, [](S s) { return interval(s.result.weightedDeming.limits.intercept); }},
    {nullptr, nullptr, "weightedDeming/tQuantile", "1", K::kNumber,
     [](S s) { return number(s.result.weightedDeming.limits.tQuantile); }},
    {"Weighted Deming bias at", "weightedDemingBias", "weightedDeming/biasAtDecisionLevels", "y",
     K::kInterval, [](S s) { return levelBias(s.result.weightedDeming.limits, s.level); }, false,
     true},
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
     "y/x", K::kInterval, [](S s) { return interval(s.blandAltman.trendSlope); }, true, false, true,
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
    {.key = "confidence",
     .json = "confidence",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.confidence); },
     .part = P::kStudy},
    {.json = "outliers/method",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return text(outlierMethodKey(outlierMethod(s))); },
     .part = P::kStudy},
    {.json = "outliers/defined",
     .unit = "flag",
     .kind = K::kFlag,
     .value = [](S s) { return flag(s.result.outliers.defined); },
     .part = P::kStudy,
     .inJson = outliersRun},
    {.json = "outliers/differences",
     .unit = "1",
     .kind = K::kText,
     .value =
         [](S s) {
           return text(s.result.outliers.scale == OutlierScale::Relative ? "relative" : "absolute");
         },
     .part = P::kStudy,
     .inJson = esdRun},
    {.json = "outliers/alpha",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.outliers.alpha); },
     .part = P::kStudy,
     .inJson = esdRun},
    {.json = "outliers/suspected",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.outliers.suspected); },
     .part = P::kStudy,
     .inJson = esdRun},
    {.json = "outliers/steps/#/step",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           const EsdStep* t = stepAt(s);
           return t ? number(static_cast<double>(s.level + 1)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = esdRun},
    {.json = "outliers/steps/#/row",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           const EsdStep* t = stepAt(s);
           return t ? number(rowOf(s, t->point)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = esdRun},
    {.json = "outliers/steps/#/statistic",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const EsdStep* t = stepAt(s);
           return t ? number(t->statistic) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = esdRun},
    {.json = "outliers/steps/#/critical",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const EsdStep* t = stepAt(s);
           return t ? number(t->critical) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = esdRun},
    {.json = "outliers/steps/#/exceeds",
     .unit = "flag",
     .kind = K::kFlag,
     .value =
         [](S s) {
           const EsdStep* t = stepAt(s);
           return t ? flag(t->exceeds) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = esdRun},
    {.json = "outliers/absoluteLimit",
     .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.outliers.absoluteLimit); },
     .part = P::kStudy,
     .inJson = fourERun},
    {.json = "outliers/relativeLimit",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.outliers.relativeLimit); },
     .part = P::kStudy,
     .inJson = fourERun},
    {.name = "Flagged outliers",
     .key = "outlierCount",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           return number(s.result.outliers.defined
                             ? static_cast<double>(s.result.outliers.outliers.size())
                             : kNaN);
         },
     .note = outliersNote,
     .part = P::kStudy,
     .shown = [](S s) { return s.result.outliers.method != OutlierMethod::None; },
     .points = [](S s) { return static_cast<int>(s.result.n + s.result.excluded.size()); }},
    {.json = "outliers/flagged/#/row",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           const int p = flaggedAt(s);
           return p >= 0 ? number(rowOf(s, p)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = outliersRun},
    {.json = "outliers/flagged/#/label",
     .unit = "1",
     .kind = K::kText,
     .value =
         [](S s) {
           const int p = flaggedAt(s);
           return p >= 0 ? text(labelOf(s, p)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = outliersRun},
    {.json = "outliers/flagged/#/x",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const int p = flaggedAt(s);
           return p >= 0 ? number(pairX(s, p)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = outliersRun},
    {.json = "outliers/flagged/#/y",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const int p = flaggedAt(s);
           return p >= 0 ? number(pairY(s, p)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = outliersRun},
    {.json = "outliers/flagged/#/difference",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const int p = flaggedAt(s);
           return p >= 0 ? number(pairY(s, p) - pairX(s, p)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = outliersRun},
    {.json = "outliers/flagged/#/relativeDifference",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const int p = flaggedAt(s);
           return p >= 0 ? number(relativeDifference(s, p)) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true,
     .inJson = outliersRun},
    {.key = "outlierRows",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return text(flaggedText(s, false)); },
     .part = P::kStudy},
    {.key = "outlierLabels",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return text(flaggedText(s, true)); },
     .part = P::kStudy},
    {.key = "outliersExcluded",
     .json = "outliers/excluded",
     .unit = "flag",
     .kind = K::kFlag,
     .value = [](S s) { return flag(!s.result.excluded.empty()); },
     .part = P::kStudy,
     .inJson = outliersRun},
    {.json = "excludedRows/#",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           return s.level < s.result.excluded.size() ? number(rowOf(s, s.result.excluded[s.level]))
                                                     : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "figuresWithoutOutliers",
     .unit = "flag",
     .kind = K::kFlag,
     .value = [](S s) { return flag(!s.result.excluded.empty()); },
     .part = P::kStudy},
    {.name = "Kendall's tau",
     .key = "kendallTau",
     .json = "kendallTau/tau",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.kendall.tau); },
     .note =
         [](S s, const AgreementOptions&) {
           return "p = " + numberText("%.3g", s.result.kendall.p);
         },
     .part = P::kStudy},
    {.json = "kendallTau/z",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.kendall.z); },
     .part = P::kStudy},
    {.key = "kendallTauP",
     .json = "kendallTau/p",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.kendall.p); },
     .part = P::kStudy},
    {.json = "kendallTau/concordant",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(static_cast<double>(s.result.kendall.concordant)); },
     .part = P::kStudy},
    {.json = "kendallTau/discordant",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(static_cast<double>(s.result.kendall.discordant)); },
     .part = P::kStudy},
    // The limits that fit the differences (and, again, their percentages of the means).
    {.json = "limitsOfAgreement/confidence",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).confidence); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/exact/intervals",
     .unit = "1",
     .kind = K::kText,
     .value = [](S) { return text("exact (non-central t)"); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.name = "Lower limit of agreement, exact limits",
     .key = "exactLowerLimit",
     .json = "limitsOfAgreement/exact/lowerLimit",
     .unit = "y",
     .kind = K::kInterval,
     .value = [](S s) { return triple(limitsOf(s).exact.lower); },
     .note = exactNote,
     .part = P::kStudy,
     .differenceLimits = true},
    {.name = "Upper limit of agreement, exact limits",
     .key = "exactUpperLimit",
     .json = "limitsOfAgreement/exact/upperLimit",
     .unit = "y",
     .kind = K::kInterval,
     .value = [](S s) { return triple(limitsOf(s).exact.upper); },
     .note = exactNote,
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/intervals",
     .unit = "1",
     .kind = K::kText,
     .value = [](S) { return text("exact (order statistics)"); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/defined",
     .unit = "flag",
     .kind = K::kFlag,
     .value = [](S s) { return flag(limitsOf(s).nonparametric.defined); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.name = "2.5th percentile of the differences",
     .key = "nonparametricLowerLimit",
     .json = "limitsOfAgreement/nonparametric/lowerLimit",
     .unit = "y",
     .kind = K::kInterval,
     .value = [](S s) { return triple(limitsOf(s).nonparametric.lower.value); },
     .note =
         [](S s, const AgreementOptions&) {
           return percentileNote(s, limitsOf(s).nonparametric.lower);
         },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/lowerLimit/percentile",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(100.0 * limitsOf(s).nonparametric.lower.fraction); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/lowerLimit/lowRank",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return rank(limitsOf(s).nonparametric.lower.lowRank); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/lowerLimit/highRank",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return rank(limitsOf(s).nonparametric.lower.highRank); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/lowerLimit/coverage",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).nonparametric.lower.coverage); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.name = "97.5th percentile of the differences",
     .key = "nonparametricUpperLimit",
     .json = "limitsOfAgreement/nonparametric/upperLimit",
     .unit = "y",
     .kind = K::kInterval,
     .value = [](S s) { return triple(limitsOf(s).nonparametric.upper.value); },
     .note =
         [](S s, const AgreementOptions&) {
           return percentileNote(s, limitsOf(s).nonparametric.upper);
         },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/upperLimit/percentile",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(100.0 * limitsOf(s).nonparametric.upper.fraction); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/upperLimit/lowRank",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return rank(limitsOf(s).nonparametric.upper.lowRank); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/upperLimit/highRank",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return rank(limitsOf(s).nonparametric.upper.highRank); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/nonparametric/upperLimit/coverage",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).nonparametric.upper.coverage); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/regressionBased/defined",
     .unit = "flag",
     .kind = K::kFlag,
     .value = [](S s) { return flag(limitsOf(s).regression.defined); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.key = "regressionBiasIntercept",
     .json = "limitsOfAgreement/regressionBased/biasIntercept",
     .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.biasIntercept); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.name = "Regression-based limits: bias slope",
     .key = "regressionBiasSlope",
     .json = "limitsOfAgreement/regressionBased/biasSlope",
     .unit = "y/x",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.biasSlope); },
     .note = regressionNote,
     .part = P::kStudy,
     .shown = [](S s) { return limitsOf(s).regression.defined; },
     .differenceLimits = true},
    {.key = "regressionSpreadIntercept",
     .json = "limitsOfAgreement/regressionBased/spreadIntercept",
     .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.spreadIntercept); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.key = "regressionSpreadSlope",
     .json = "limitsOfAgreement/regressionBased/spreadSlope",
     .unit = "y/x",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.spreadSlope); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/regressionBased/factor",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.factor); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/regressionBased/lowestMean",
     .unit = "x",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.lowestMean); },
     .part = P::kStudy,
     .differenceLimits = true},
    {.json = "limitsOfAgreement/regressionBased/highestMean",
     .unit = "x",
     .kind = K::kNumber,
     .value = [](S s) { return number(limitsOf(s).regression.highestMean); },
     .part = P::kStudy,
     .differenceLimits = true},
    // At each decision level: the allowable bias, each line's interval at the confidence level
    // and its verdict.
    {.json = "acceptance/#/level",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const LevelAcceptance* a = acceptanceAt(s);
           return a ? number(a->level) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy},
    {.key = "allowableBias",
     .json = "acceptance/#/allowableBias",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const LevelAcceptance* a = acceptanceAt(s);
           return a ? number(a->allowed) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy},
    {.json = "acceptance/#/deming/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           FigureValue v = acceptanceInterval(s, &LevelAcceptance::deming);
           v.value.low = v.value.high = kNaN;
           return v;
         },
     .perLevel = true,
     .part = P::kStudy},
    {.name = "Deming bias at",
     .key = "demingAcceptance",
     .json = "acceptance/#/deming",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return acceptanceInterval(s, &LevelAcceptance::deming); },
     .perLevel = true,
     .note =
         [](S s, const AgreementOptions&) {
           return verdictNote(s, &LevelAcceptance::demingVerdict);
         },
     .part = P::kStudy,
     .shown = allowableBiasGiven,
     .confidenceInName = true},
    {.json = "acceptance/#/deming/intervals",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return acceptanceAt(s) ? text("jackknife") : missingItem(); },
     .perLevel = true,
     .part = P::kStudy},
    {.key = "demingVerdict",
     .json = "acceptance/#/deming/verdict",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return verdict(s, &LevelAcceptance::demingVerdict); },
     .perLevel = true,
     .part = P::kStudy},
    {.json = "acceptance/#/weightedDeming/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           FigureValue v = acceptanceInterval(s, &LevelAcceptance::weightedDeming);
           v.value.low = v.value.high = kNaN;
           return v;
         },
     .perLevel = true,
     .part = P::kStudy},
    {.name = "Weighted Deming bias at",
     .key = "weightedDemingAcceptance",
     .json = "acceptance/#/weightedDeming",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return acceptanceInterval(s, &LevelAcceptance::weightedDeming); },
     .perLevel = true,
     .note =
         [](S s, const AgreementOptions&) {
           return verdictNote(s, &LevelAcceptance::weightedDemingVerdict);
         },
     .part = P::kStudy,
     .shown = allowableBiasGiven,
     .confidenceInName = true},
    {.json = "acceptance/#/weightedDeming/intervals",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return acceptanceAt(s) ? text("jackknife") : missingItem(); },
     .perLevel = true,
     .part = P::kStudy},
    {.key = "weightedDemingVerdict",
     .json = "acceptance/#/weightedDeming/verdict",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return verdict(s, &LevelAcceptance::weightedDemingVerdict); },
     .perLevel = true,
     .part = P::kStudy},
    {.json = "acceptance/#/passingBablok/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           FigureValue v = acceptanceInterval(s, &LevelAcceptance::passingBablok);
           v.value.low = v.value.high = kNaN;
           return v;
         },
     .perLevel = true,
     .part = P::kStudy},
    {.name = "Passing-Bablok bias at",
     .key = "passingBablokAcceptance",
     .json = "acceptance/#/passingBablok",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return acceptanceInterval(s, &LevelAcceptance::passingBablok); },
     .perLevel = true,
     .note =
         [](S s, const AgreementOptions&) {
           return verdictNote(s, &LevelAcceptance::passingBablokVerdict);
         },
     .part = P::kStudy,
     .shown = allowableBiasGiven,
     .confidenceInName = true},
    {.json = "acceptance/#/passingBablok/intervals",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return acceptanceAt(s) ? text("bootstrap BCa") : missingItem(); },
     .perLevel = true,
     .part = P::kStudy},
    {.key = "passingBablokVerdict",
     .json = "acceptance/#/passingBablok/verdict",
     .unit = "1",
     .kind = K::kText,
     .value = [](S s) { return verdict(s, &LevelAcceptance::passingBablokVerdict); },
     .perLevel = true,
     .part = P::kStudy},
    // The bias band of each Deming line over the range of x, at the confidence level.
    {.json = "biasBand/confidence",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.confidence); },
     .part = P::kStudy},
    {.json = "biasBand/intervals",
     .unit = "1",
     .kind = K::kText,
     .value = [](S) { return text("jackknife"); },
     .part = P::kStudy},
    {.json = "biasBand/deming/#/x",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.demingBand, s.level);
           return p ? number(p->x) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/deming/#/bias",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.demingBand, s.level);
           return p ? number(p->bias.estimate) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/deming/#/low",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.demingBand, s.level);
           return p ? number(p->bias.low) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/deming/#/high",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.demingBand, s.level);
           return p ? number(p->bias.high) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/weightedDeming/#/x",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.weightedDemingBand, s.level);
           return p ? number(p->x) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/weightedDeming/#/bias",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.weightedDemingBand, s.level);
           return p ? number(p->bias.estimate) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/weightedDeming/#/low",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.weightedDemingBand, s.level);
           return p ? number(p->bias.low) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    {.json = "biasBand/weightedDeming/#/high",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BiasBandPoint* p = bandPoint(s.result.weightedDemingBand, s.level);
           return p ? number(p->bias.high) : missingItem();
         },
     .part = P::kStudy,
     .perItem = true},
    // The bootstrap: each line's slope, intercept and biases at the levels, with their percentile
    // and BCa limits (null when not run).
    {.json = "bootstrap",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S) { return number(kNaN); },
     .part = P::kStudy,
     .inJson = [](S s) { return s.result.bootstrap.resamples == 0; }},
    {.json = "bootstrap/resamples",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.resamples); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/seed",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           FigureValue v;
           v.whole = s.result.bootstrap.seed;
           return v;
         },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/confidence",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.confidence); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/slope/estimate",
     .unit = "y/x",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.deming.slope.estimate); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "demingSlopePercentile",
     .json = "bootstrap/deming/slope/percentile",
     .unit = "y/x",
     .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.deming.slope); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "demingSlopeBca",
     .json = "bootstrap/deming/slope/bca",
     .unit = "y/x",
     .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.deming.slope); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/slope/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.deming.slope.biasCorrection); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/slope/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.deming.slope.acceleration); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/slope/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.deming.slope.valid); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.name = "Deming slope, bootstrap",
     .unit = "y/x",
     .kind = K::kInterval,
     .value = [](S s) { return bcaInterval(s.result.bootstrap.deming.slope); },
     .note =
         [](S s, const AgreementOptions&) {
           return bootstrapNote(s, s.result.bootstrap.deming.slope);
         },
     .part = P::kStudy,
     .shown = bootstrapRun},
    {.json = "bootstrap/deming/intercept/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.deming.intercept.estimate); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "demingInterceptPercentile",
     .json = "bootstrap/deming/intercept/percentile",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.deming.intercept); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "demingInterceptBca",
     .json = "bootstrap/deming/intercept/bca",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.deming.intercept); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/intercept/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.deming.intercept.biasCorrection); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/intercept/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.deming.intercept.acceleration); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/intercept/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.deming.intercept.valid); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/biasAtDecisionLevels/#/level",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           return levelBootAt(s.result.bootstrap.deming, s.level) ? number(decisionLevel(s))
                                                                  : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/biasAtDecisionLevels/#/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.deming, s.level);
           return b ? number(b->estimate) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "demingBias",
     .json = "bootstrap/deming/biasAtDecisionLevels/#/percentile",
     .unit = "y",
     .kind = K::kLimits,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.deming, s.level);
           return b ? percentileLimits(*b) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun,
     .keyAfterLevel = "Percentile"},
    {.key = "demingBias",
     .json = "bootstrap/deming/biasAtDecisionLevels/#/bca",
     .unit = "y",
     .kind = K::kLimits,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.deming, s.level);
           return b ? bcaLimits(*b) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun,
     .keyAfterLevel = "Bca"},
    {.json = "bootstrap/deming/biasAtDecisionLevels/#/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.deming, s.level);
           return b ? number(b->biasCorrection) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/biasAtDecisionLevels/#/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.deming, s.level);
           return b ? number(b->acceleration) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/deming/biasAtDecisionLevels/#/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.deming, s.level);
           return b ? number(b->valid) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/slope/estimate",
     .unit = "y/x",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.slope.estimate); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "weightedDemingSlopePercentile",
     .json = "bootstrap/weightedDeming/slope/percentile",
     .unit = "y/x",
     .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.weightedDeming.slope); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "weightedDemingSlopeBca",
     .json = "bootstrap/weightedDeming/slope/bca",
     .unit = "y/x",
     .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.weightedDeming.slope); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/slope/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.slope.biasCorrection); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/slope/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.slope.acceleration); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/slope/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.slope.valid); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.name = "Weighted Deming slope, bootstrap",
     .unit = "y/x",
     .kind = K::kInterval,
     .value = [](S s) { return bcaInterval(s.result.bootstrap.weightedDeming.slope); },
     .note =
         [](S s, const AgreementOptions&) {
           return bootstrapNote(s, s.result.bootstrap.weightedDeming.slope);
         },
     .part = P::kStudy,
     .shown = bootstrapRun},
    {.json = "bootstrap/weightedDeming/intercept/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.intercept.estimate); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "weightedDemingInterceptPercentile",
     .json = "bootstrap/weightedDeming/intercept/percentile",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.weightedDeming.intercept); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "weightedDemingInterceptBca",
     .json = "bootstrap/weightedDeming/intercept/bca",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.weightedDeming.intercept); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/intercept/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) { return number(s.result.bootstrap.weightedDeming.intercept.biasCorrection); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/intercept/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.intercept.acceleration); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/intercept/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.weightedDeming.intercept.valid); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/level",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           return levelBootAt(s.result.bootstrap.weightedDeming, s.level) ? number(decisionLevel(s))
                                                                          : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.weightedDeming, s.level);
           return b ? number(b->estimate) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "weightedDemingBias",
     .json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/percentile",
     .unit = "y",
     .kind = K::kLimits,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.weightedDeming, s.level);
           return b ? percentileLimits(*b) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun,
     .keyAfterLevel = "Percentile"},
    {.key = "weightedDemingBias",
     .json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/bca",
     .unit = "y",
     .kind = K::kLimits,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.weightedDeming, s.level);
           return b ? bcaLimits(*b) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun,
     .keyAfterLevel = "Bca"},
    {.json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.weightedDeming, s.level);
           return b ? number(b->biasCorrection) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.weightedDeming, s.level);
           return b ? number(b->acceleration) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/weightedDeming/biasAtDecisionLevels/#/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.weightedDeming, s.level);
           return b ? number(b->valid) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/slope/estimate",
     .unit = "y/x",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.slope.estimate); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "passingBablokSlopePercentile",
     .json = "bootstrap/passingBablok/slope/percentile",
     .unit = "y/x",
     .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.passingBablok.slope); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "passingBablokSlopeBca",
     .json = "bootstrap/passingBablok/slope/bca",
     .unit = "y/x",
     .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.passingBablok.slope); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/slope/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.slope.biasCorrection); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/slope/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.slope.acceleration); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/slope/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.slope.valid); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.name = "Passing-Bablok slope, bootstrap",
     .unit = "y/x",
     .kind = K::kInterval,
     .value = [](S s) { return bcaInterval(s.result.bootstrap.passingBablok.slope); },
     .note =
         [](S s, const AgreementOptions&) {
           return bootstrapNote(s, s.result.bootstrap.passingBablok.slope);
         },
     .part = P::kStudy,
     .shown = bootstrapRun},
    {.json = "bootstrap/passingBablok/intercept/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.intercept.estimate); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "passingBablokInterceptPercentile",
     .json = "bootstrap/passingBablok/intercept/percentile",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return percentileLimits(s.result.bootstrap.passingBablok.intercept); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "passingBablokInterceptBca",
     .json = "bootstrap/passingBablok/intercept/bca",
     .unit = "y",
     .kind = K::kLimits,
     .value = [](S s) { return bcaLimits(s.result.bootstrap.passingBablok.intercept); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/intercept/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.intercept.biasCorrection); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/intercept/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.intercept.acceleration); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/intercept/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value = [](S s) { return number(s.result.bootstrap.passingBablok.intercept.valid); },
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.name = "Passing-Bablok intercept, bootstrap",
     .unit = "y",
     .kind = K::kInterval,
     .value = [](S s) { return bcaInterval(s.result.bootstrap.passingBablok.intercept); },
     .note =
         [](S s, const AgreementOptions&) {
           return bootstrapNote(s, s.result.bootstrap.passingBablok.intercept);
         },
     .part = P::kStudy,
     .shown = bootstrapRun},
    {.json = "bootstrap/passingBablok/biasAtDecisionLevels/#/level",
     .unit = "x",
     .kind = K::kNumber,
     .value =
         [](S s) {
           return levelBootAt(s.result.bootstrap.passingBablok, s.level) ? number(decisionLevel(s))
                                                                         : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/biasAtDecisionLevels/#/estimate",
     .unit = "y",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.passingBablok, s.level);
           return b ? number(b->estimate) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.key = "passingBablokBias",
     .json = "bootstrap/passingBablok/biasAtDecisionLevels/#/percentile",
     .unit = "y",
     .kind = K::kLimits,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.passingBablok, s.level);
           return b ? percentileLimits(*b) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun,
     .keyAfterLevel = "Percentile"},
    {.key = "passingBablokBias",
     .json = "bootstrap/passingBablok/biasAtDecisionLevels/#/bca",
     .unit = "y",
     .kind = K::kLimits,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.passingBablok, s.level);
           return b ? bcaLimits(*b) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun,
     .keyAfterLevel = "Bca"},
    {.json = "bootstrap/passingBablok/biasAtDecisionLevels/#/biasCorrection",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.passingBablok, s.level);
           return b ? number(b->biasCorrection) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/biasAtDecisionLevels/#/acceleration",
     .unit = "1",
     .kind = K::kNumber,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.passingBablok, s.level);
           return b ? number(b->acceleration) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
    {.json = "bootstrap/passingBablok/biasAtDecisionLevels/#/resamplesUsed",
     .unit = "count",
     .kind = K::kCount,
     .value =
         [](S s) {
           const BootstrapInterval* b = levelBootAt(s.result.bootstrap.passingBablok, s.level);
           return b ? number(b->valid) : missingItem();
         },
     .perLevel = true,
     .part = P::kStudy,
     .inJson = bootstrapRun},
};

}  // namespace

std::span<const AgreementFigure> agreementFigureList() { return kFigures; }

void walkAgreementFigures(const FigureSource& base, bool percent, const FigureVisitor& visit) {
  const AgreementResult& r = base.result;
  const auto source = [&](const BlandAltman& ba, const DifferenceLimits& limits) {
    FigureSource s{r, ba, base.level, base.rows, base.labels, base.options, base.x, base.y};
    s.limits = &limits;
    return s;
  };
  const FigureSource differences = source(r.blandAltman, r.limits);
  const FigureSource percentages = source(r.blandAltmanPercent, r.limitsPercent);
  // Of a run of figures given again for the percentage differences, which run it is.
  const auto run = [](const AgreementFigure& f) {
    return f.blandAltman ? 1 : f.differenceLimits ? 2 : 0;
  };
  const std::span<const AgreementFigure> figures = agreementFigureList();
  for (std::size_t i = 0; i < figures.size();) {
    const int kind = run(figures[i]);
    if (kind == 0) {
      visit(figures[i], differences, false);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < figures.size() && run(figures[end]) == kind) ++end;
    for (std::size_t k = i; k < end; ++k) visit(figures[k], differences, false);
    if (percent)
      for (std::size_t k = i; k < end; ++k) visit(figures[k], percentages, true);
    i = end;
  }
}

void walkAgreementFigures(const AgreementResult& result, bool percent, const FigureVisitor& visit) {
  walkAgreementFigures(FigureSource{result, result.blandAltman}, percent, visit);
}

std::string confidencePercentText(double confidence) {
  return numberText("%.3g %%", 100.0 * confidence);
}

std::string figureUnit(const AgreementFigure& figure, bool percentPass) {
  std::string unit = figure.unit;
  if (percentPass && unit.compare(0, 1, "y") == 0) unit.replace(0, 1, "%");
  return unit;
}
