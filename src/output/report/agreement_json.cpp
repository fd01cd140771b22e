#include "report/agreement_json.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/agreement_figure_list.h"
#include "report/json_number.h"

namespace {

using Json = nlohmann::ordered_json;

Json intervalJson(const IntervalEstimate& e) {
  Json out;
  out["estimate"] = jsonNumber(e.estimate);
  out["low"] = jsonNumber(e.low);
  out["high"] = jsonNumber(e.high);
  if (!std::isnan(e.standardError)) out["standardError"] = jsonNumber(e.standardError);
  return out;
}

Json valueJson(const AgreementFigure& figure, const FigureValue& value) {
  const IntervalEstimate& v = value.value;
  switch (figure.kind) {
    case FigureKind::kInterval: return intervalJson(v);
    case FigureKind::kLimits: return {{"low", jsonNumber(v.low)}, {"high", jsonNumber(v.high)}};
    case FigureKind::kText: return value.text.empty() ? Json(nullptr) : Json(value.text);
    case FigureKind::kCount: return static_cast<int64_t>(v.estimate);
    case FigureKind::kFlag: return v.estimate != 0.0;
    case FigureKind::kNumber: break;
  }
  return jsonNumber(v.estimate);
}

// The member at path ("a/b/c") below root, made with the objects on the way; the first
// object is named first instead of the path's.
Json& member(Json& root, std::string_view path, std::string_view first) {
  Json* node = &root;
  bool atFirst = true;
  while (true) {
    const std::size_t slash = path.find('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(0, slash));
    if (atFirst && !first.empty()) name = first;
    atFirst = false;
    node = &(*node)[name];
    if (slash == std::string_view::npos) return *node;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

nlohmann::ordered_json agreementJson(const AgreementRun& run, const AgreementResult& r) {
  Json out;
  out["x"] = {{"column", run.xColumn}, {"name", run.xName}};
  out["y"] = {{"column", run.yColumn}, {"name", run.yName}};
  out["n"] = r.n;
  out["options"] = {{"maxX", run.maxX},
                    {"maxY", run.maxY},
                    {"xDataLog", run.xDataLog},
                    {"yDataLog", run.yDataLog},
                    {"xAxisLog", run.xAxisLog},
                    {"yAxisLog", run.yAxisLog},
                    {"varianceRatio", run.varianceRatio},
                    {"decisionLevels", run.decisionLevels},
                    {"percent", run.percent}};
  walkAgreementFigures(r, run.percent, [&](const AgreementFigure& figure,
                                           const FigureSource& source, bool percent) {
    // The study's part is written by addMethodStudyJson.
    if (!figure.json || figure.part == FigurePart::kStudy) return;
    Json& place = member(out, figure.json, percent ? kBlandAltmanPercentJson : "");
    if (!figure.perLevel) {
      place = valueJson(figure, figure.value(source));
      return;
    }
    place = Json::array();
    for (FigureSource at = source;; ++at.level) {
      const FigureValue v = figure.value(at);
      if (!v.exists) break;
      Json entry = {{"level", jsonNumber(v.level)}};
      entry.update(valueJson(figure, v));
      place.push_back(entry);
    }
  });
  // What the figures alone do not say: why a line has no limits, which Passing-Bablok limits
  // lie on a vertical pair (unbounded, so null), which pairs the percentages left out.
  const auto limitsMissing = [](const DemingJackknife& line) -> Json {
    if (line.missing == LimitsReason::None) return nullptr;
    std::string reason = limitsReasonText(line.missing);
    if (line.undefinedWithout >= 0)
      reason += ": without pair " + std::to_string(line.undefinedWithout + 1);
    return reason;
  };
  out["deming"]["limitsMissing"] = limitsMissing(r.deming);
  out["weightedDeming"]["limitsMissing"] = limitsMissing(r.weightedDeming.limits);
  Json& slope = out["passingBablok"]["slope"];
  slope["estimateUnbounded"] = std::isinf(r.passingBablok.slope.estimate);
  slope["lowUnbounded"] = std::isinf(r.passingBablok.slope.low);
  slope["highUnbounded"] = std::isinf(r.passingBablok.slope.high);
  if (run.percent) {
    Json leftOut = Json::array();
    for (const int i : r.blandAltmanPercent.leftOut) leftOut.push_back(i + 1);
    Json& percent = out[std::string(kBlandAltmanPercentJson)];
    percent["n"] = r.blandAltmanPercent.n;
    percent["leftOutPairs"] = leftOut;
  }
  return out;
}
