#include "report/study_findings.h"

#include <cmath>
#include <cstdio>

#include "stats/pair_result_fields.h"

namespace {

std::string numberText(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

std::string lineName(PrimaryMethod method) {
  return std::string("the ") + primaryMethodName(method) + " line";
}

// "the intercept of the Deming line is 0.07278 (95 % CI -0.05109 to 0.2029)", or with a
// figure that does not exist "the intercept of the Deming line does not exist".
std::string figureClause(const char* figure, PrimaryMethod method, const IntervalEstimate& e) {
  const std::string subject = std::string("the ") + figure + " of " + lineName(method);
  if (!std::isfinite(e.estimate)) return subject + " does not exist";
  std::string clause = subject + " is " + numberText(e.estimate);
  if (std::isfinite(e.low) && std::isfinite(e.high))
    clause += " (95 % CI " + numberText(e.low) + " to " + numberText(e.high) + ")";
  return clause;
}

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

// "Constant bias: ..." for the intercept against 0, "Proportional bias: ..." for the slope
// against 1.
std::string biasSentence(const char* kind, const char* figure, PrimaryMethod method,
                         const IntervalEstimate& e, double none) {
  const std::string clause = figureClause(figure, method, e);
  const std::string what = std::string(kind) + " bias";
  switch (intervalAgainst(e, none)) {
    case IntervalVerdict::kContains:
      return capitalised(what) + ": " + clause + "; the interval contains " + numberText(none) +
             ", so no " + what + " is shown.";
    case IntervalVerdict::kExcludes:
      return capitalised(what) + ": " + clause + "; the interval does not contain " +
             numberText(none) + ", so a " + what + " is shown.";
    case IntervalVerdict::kUnknown:
      break;
  }
  return capitalised(what) + ": " + clause + "; without its 95 % limits the data say nothing "
         "either way.";
}

std::string linearitySentence(const CusumLinearity& c) {
  if (!std::isfinite(c.largestCusum) || !std::isfinite(c.criticalValue))
    return "Linearity: the CUSUM test could not be made.";
  const std::string figures = " (largest |cusum| " + numberText(c.largestCusum) + ", critical " +
                              numberText(c.criticalValue) + ")";
  return c.linearityRejected
             ? "Linearity: the CUSUM test rejects linearity at 5 %" + figures +
                   ": a straight line may not describe how the methods relate."
             : "Linearity: the CUSUM test does not reject linearity at 5 %" + figures + ".";
}

}  // namespace

const char* primaryMethodName(PrimaryMethod method) {
  return method == PrimaryMethod::kPassingBablok ? "Passing-Bablok" : "Deming";
}

const char* primaryMethodOption(PrimaryMethod method) {
  return method == PrimaryMethod::kPassingBablok ? "passing-bablok" : "deming";
}

IntervalVerdict intervalAgainst(const IntervalEstimate& interval, double value) {
  if (!std::isfinite(interval.low) || !std::isfinite(interval.high))
    return IntervalVerdict::kUnknown;
  return interval.low <= value && value <= interval.high ? IntervalVerdict::kContains
                                                         : IntervalVerdict::kExcludes;
}

const IntervalEstimate& primarySlope(const AgreementResult& result, PrimaryMethod method) {
  return method == PrimaryMethod::kPassingBablok ? result.passingBablok.slope
                                                 : result.deming.slope;
}

const IntervalEstimate& primaryIntercept(const AgreementResult& result, PrimaryMethod method) {
  return method == PrimaryMethod::kPassingBablok ? result.passingBablok.intercept
                                                 : result.deming.intercept;
}

std::string primaryVerdict(const AgreementResult& result, PrimaryMethod method, std::size_t k) {
  if (k >= result.acceptance.size()) return std::string();
  const LevelAcceptance& a = result.acceptance[k];
  return verdictText(method == PrimaryMethod::kPassingBablok ? a.passingBablokVerdict
                                                             : a.demingVerdict);
}

namespace {

// The points the outlier screen flagged, by name.
std::string aberrantSentence(const OutlierTest& test, const std::vector<std::string>& names) {
  const char* screen = test.method == OutlierMethod::FourE ? "the 4E screen"
                                                           : "the generalized ESD test";
  if (test.outliers.empty()) return std::string("Aberrant results: ") + screen + " flags none.";
  std::string list;
  for (std::size_t i = 0; i < test.outliers.size(); ++i) {
    const auto k = static_cast<std::size_t>(test.outliers[i]);
    list += i == 0 ? "" : i + 1 == test.outliers.size() ? " and " : ", ";
    list += k < names.size() ? names[k] : "point " + std::to_string(k + 1);
  }
  return std::string("Aberrant results: ") + screen + " flags " + list + ".";
}

}  // namespace

std::vector<std::string> findingSentences(const AgreementResult& result, PrimaryMethod method,
                                          const std::vector<std::string>& pointNames) {
  std::vector<std::string> sentences;
  if (result.n < kFewestAgreementPoints) return sentences;
  sentences.push_back(
      biasSentence("constant", "intercept", method, primaryIntercept(result, method), 0.0));
  sentences.push_back(
      biasSentence("proportional", "slope", method, primarySlope(result, method), 1.0));
  sentences.push_back(linearitySentence(result.linearity));
  if (result.outliers.defined && result.outliers.method != OutlierMethod::None)
    sentences.push_back(aberrantSentence(result.outliers, pointNames));
  for (std::size_t k = 0; k < result.deming.bias.size(); ++k) {
    const LevelBias& level = result.deming.bias[k];
    const IntervalEstimate& b = level.bias;
    std::string sentence = "Bias at " + shortestNumberText(level.level) + ": ";
    if (!std::isfinite(b.estimate)) {
      sentence += "it does not exist, as the Deming line does not.";
    } else {
      sentence += numberText(b.estimate);
      if (std::isfinite(b.low) && std::isfinite(b.high))
        sentence += " (95 % CI " + numberText(b.low) + " to " + numberText(b.high) + ")";
      sentence += " by the Deming line.";
    }
    if (k < result.acceptance.size() && std::isfinite(result.acceptance[k].allowed)) {
      const LevelAcceptance& a = result.acceptance[k];
      const BiasVerdict verdict = method == PrimaryMethod::kPassingBablok ? a.passingBablokVerdict
                                                                          : a.demingVerdict;
      const std::string against = " Against the allowable bias of \u00B1" +
                                  numberText(a.allowed) + ", the " + primaryMethodName(method) +
                                  " line's bias ";
      if (verdict == BiasVerdict::Acceptable)
        sentence += against + "is acceptable: its interval lies within the bounds.";
      else if (verdict == BiasVerdict::NotAcceptable)
        sentence += against + "is not acceptable: its interval lies outside the bounds.";
      else if (verdict == BiasVerdict::NotShown)
        sentence += against + "is shown neither acceptable nor not acceptable: its interval "
                              "reaches across a bound.";
      else
        sentence += against + "has no interval to judge.";
    }
    sentences.push_back(sentence);
  }
  return sentences;
}

std::string intervalText(const IntervalEstimate& interval) {
  if (!std::isfinite(interval.estimate)) return "-";
  std::string text = numberText(interval.estimate);
  if (std::isfinite(interval.low) && std::isfinite(interval.high))
    text += " (" + numberText(interval.low) + " to " + numberText(interval.high) + ")";
  return text;
}
