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
    case FigureKind::kInterval:
      return intervalJson(v);
    case FigureKind::kLimits:
      return {{"low", jsonNumber(v.low)}, {"high", jsonNumber(v.high)}};
    case FigureKind::kText:
      return value.text.empty() ? Json(nullptr) : Json(value.text);
    case FigureKind::kCount:
      if (value.whole) return *value.whole;
      if (!std::isfinite(v.estimate)) return nullptr;
      return static_cast<int64_t>(v.estimate);
    case FigureKind::kFlag:
      return v.estimate != 0.0;
    case FigureKind::kNumber:
      break;
  }
  return jsonNumber(v.estimate);
}

// The member at path ("a/b/c") below root, made with the objects on the way; the first
// object's name has suffix after it. "#" stands for the item's index in an array; with
// stopAtItem the array itself (made empty where missing) is returned at the first "#".
Json& member(Json& root, std::string_view path, std::string_view suffix, std::size_t item,
             bool stopAtItem = false) {
  Json* node = &root;
  bool atFirst = true;
  while (true) {
    const std::size_t slash = path.find('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(0, slash);
    if (name == "#") {
      if (node->is_null()) *node = Json::array();
      if (stopAtItem) return *node;
      node = &(*node)[item];
    } else {
      std::string key(name);
      if (atFirst) key += suffix;
      node = &(*node)[key];
    }
    atFirst = false;
    if (slash == std::string_view::npos) return *node;
    path.remove_prefix(slash + 1);
  }
}

// Puts value at place, into the members already there when both are objects.
void put(Json& place, Json value) {
  if (place.is_object() && value.is_object())
    place.update(value);
  else
    place = std::move(value);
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
  addFigureJson(out, FigurePart::kLines, FigureSource{r, r.blandAltman}, run.percent);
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

void addFigureJson(Json& out, FigurePart part, const FigureSource& base, bool percent) {
  walkAgreementFigures(
      base, percent,
      [&](const AgreementFigure& figure, const FigureSource& source, bool percentPass) {
        if (!figure.json || figure.part != part) return;
        if (figure.inJson && !figure.inJson(source)) return;
        const std::string_view path = figure.json;
        const std::string suffix = percentPass ? kPercentJsonSuffix : "";
        const bool items = path.find('#') != std::string_view::npos;
        if (!figure.perLevel && !figure.perItem) {
          put(member(out, path, suffix, 0), valueJson(figure, figure.value(source)));
          return;
        }
        if (items) {
          member(out, path, suffix, 0, true);  // the array, empty without items
          for (FigureSource at = source;; ++at.level) {
            const FigureValue v = figure.value(at);
            if (!v.exists) break;
            put(member(out, path, suffix, at.level), valueJson(figure, v));
          }
          return;
        }
        // A per-level figure of the lines: an array of the levels, each with its interval.
        Json& place = member(out, path, suffix, 0);
        place = Json::array();
        for (FigureSource at = source;; ++at.level) {
          const FigureValue v = figure.value(at);
          if (!v.exists) break;
          Json entry = {{"level", jsonNumber(v.level)}};
          entry.update(valueJson(figure, v));
          place.push_back(entry);
        }
      });
}
