#include "report/method_study_json.h"

#include "report/json_number.h"

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

Json triple(const IntervalEstimate& e) {
  return {{"estimate", studyNumber(e.estimate)}, {"low", studyNumber(e.low)},
          {"high", studyNumber(e.high)}};
}

const char* methodKey(OutlierMethod m) {
  switch (m) {
    case OutlierMethod::GeneralizedEsd: return "esd";
    case OutlierMethod::FourE: return "4e";
    case OutlierMethod::None: break;
  }
  return "none";
}

Json rowOf(const std::vector<int32_t>& rows, int point) {
  if (point < 0 || static_cast<std::size_t>(point) >= rows.size()) return nullptr;
  return rows[static_cast<std::size_t>(point)] + 1;
}

Json outliersJson(const AgreementResult& r, const AgreementOptions& o,
                  const std::vector<int32_t>& rows, const std::vector<double>& x,
                  const std::vector<double>& y, const std::vector<std::string>& labels) {
  const OutlierTest& t = r.outliers;
  Json out;
  out["method"] = methodKey(o.outliers.method);
  if (o.outliers.method == OutlierMethod::None) return out;
  out["defined"] = t.defined;
  if (o.outliers.method == OutlierMethod::GeneralizedEsd) {
    out["differences"] = t.scale == OutlierScale::Relative ? "relative" : "absolute";
    out["alpha"] = t.alpha;
    out["suspected"] = t.suspected;
    Json steps = Json::array();
    for (std::size_t i = 0; i < t.steps.size(); ++i) {
      const EsdStep& s = t.steps[i];
      steps.push_back({{"step", i + 1},
                       {"row", rowOf(rows, s.point)},
                       {"statistic", studyNumber(s.statistic)},
                       {"critical", studyNumber(s.critical)},
                       {"exceeds", s.exceeds}});
    }
    out["steps"] = steps;
  } else {
    out["absoluteLimit"] = studyNumber(t.absoluteLimit);
    out["relativeLimit"] = studyNumber(t.relativeLimit);
  }
  Json flagged = Json::array();
  for (const int p : t.outliers) {
    const std::size_t k = static_cast<std::size_t>(p);
    const double mean = (x[k] + y[k]) / 2.0;
    flagged.push_back({{"row", rowOf(rows, p)},
                       {"label", k < labels.size() && !labels[k].empty() ? Json(labels[k])
                                                                          : Json(nullptr)},
                       {"x", studyNumber(x[k])},
                       {"y", studyNumber(y[k])},
                       {"difference", studyNumber(y[k] - x[k])},
                       {"relativeDifference",
                        studyNumber(mean != 0.0 ? (y[k] - x[k]) / mean : IntervalEstimate::kNaN)}});
  }
  out["flagged"] = flagged;
  out["excluded"] = !r.excluded.empty();
  return out;
}

Json limitsJson(const DifferenceLimits& l) {
  Json out;
  out["confidence"] = l.confidence;
  const ExactLimitIntervals& e = l.exact;
  out["exact"] = {{"intervals", "exact (non-central t)"},
                  {"lowerLimit", triple(e.lower)},
                  {"upperLimit", triple(e.upper)}};
  const auto percentile = [](const PercentileLimit& p) {
    Json j = triple(p.value);
    j["percentile"] = 100.0 * p.fraction;
    j["lowRank"] = p.lowRank > 0 ? Json(p.lowRank) : Json(nullptr);
    j["highRank"] = p.highRank > 0 ? Json(p.highRank) : Json(nullptr);
    j["coverage"] = studyNumber(p.coverage);
    return j;
  };
  out["nonparametric"] = {{"intervals", "exact (order statistics)"},
                          {"defined", l.nonparametric.defined},
                          {"lowerLimit", percentile(l.nonparametric.lower)},
                          {"upperLimit", percentile(l.nonparametric.upper)}};
  const RegressionLimits& g = l.regression;
  out["regressionBased"] = {{"defined", g.defined},
                            {"biasIntercept", studyNumber(g.biasIntercept)},
                            {"biasSlope", studyNumber(g.biasSlope)},
                            {"spreadIntercept", studyNumber(g.spreadIntercept)},
                            {"spreadSlope", studyNumber(g.spreadSlope)},
                            {"factor", studyNumber(g.factor)},
                            {"lowestMean", studyNumber(g.lowestMean)},
                            {"highestMean", studyNumber(g.highestMean)}};
  return out;
}

Json verdictJson(BiasVerdict v) {
  const char* key = verdictKey(v);
  return key ? Json(key) : Json(nullptr);
}

Json acceptanceJson(const AgreementResult& r) {
  Json out = Json::array();
  for (const LevelAcceptance& a : r.acceptance) {
    Json level;
    level["level"] = studyNumber(a.level);
    level["allowableBias"] = studyNumber(a.allowed);
    const auto line = [](const IntervalEstimate& e, BiasVerdict v, const char* intervals) {
      Json j = triple(e);
      j["intervals"] = intervals;
      j["verdict"] = verdictJson(v);
      return j;
    };
    level["deming"] = line(a.deming, a.demingVerdict, "jackknife");
    level["weightedDeming"] = line(a.weightedDeming, a.weightedDemingVerdict, "jackknife");
    level["passingBablok"] = line(a.passingBablok, a.passingBablokVerdict, "bootstrap BCa");
    out.push_back(level);
  }
  return out;
}

Json bandJson(const BiasBand& band) {
  Json out = Json::array();
  for (const BiasBandPoint& p : band.points)
    out.push_back({{"x", studyNumber(p.x)},
                   {"bias", studyNumber(p.bias.estimate)},
                   {"low", studyNumber(p.bias.low)},
                   {"high", studyNumber(p.bias.high)}});
  return out;
}

Json bootstrapIntervalJson(const BootstrapInterval& b) {
  return {{"estimate", studyNumber(b.estimate)},
          {"percentile", {{"low", studyNumber(b.percentileLow)}, {"high", studyNumber(b.percentileHigh)}}},
          {"bca", {{"low", studyNumber(b.bcaLow)}, {"high", studyNumber(b.bcaHigh)}}},
          {"biasCorrection", studyNumber(b.biasCorrection)},
          {"acceleration", studyNumber(b.acceleration)},
          {"resamplesUsed", b.valid}};
}

Json bootstrapLineJson(const BootstrapLine& line, const std::vector<double>& levels) {
  Json bias = Json::array();
  for (std::size_t k = 0; k < line.bias.size(); ++k) {
    Json entry = {{"level", studyNumber(k < levels.size() ? levels[k] : IntervalEstimate::kNaN)}};
    entry.update(bootstrapIntervalJson(line.bias[k]));
    bias.push_back(entry);
  }
  return {{"slope", bootstrapIntervalJson(line.slope)},
          {"intercept", bootstrapIntervalJson(line.intercept)},
          {"biasAtDecisionLevels", bias}};
}

}  // namespace

Json studyNumber(double value) { return jsonNumber(value); }

void addMethodStudyJson(Json& out, const AgreementResult& r, const AgreementOptions& o,
                        const std::vector<int32_t>& rows, const std::vector<double>& x,
                        const std::vector<double>& y, const std::vector<std::string>& labels) {
  out["confidence"] = r.confidence;
  out["outliers"] = outliersJson(r, o, rows, x, y, labels);
  Json excluded = Json::array();
  for (const int p : r.excluded) excluded.push_back(rowOf(rows, p));
  out["excludedRows"] = excluded;
  out["figuresWithoutOutliers"] = !r.excluded.empty();
  const KendallTau& k = r.kendall;
  out["kendallTau"] = {{"tau", studyNumber(k.tau)},
                       {"z", studyNumber(k.z)},
                       {"p", studyNumber(k.p)},
                       {"concordant", k.concordant},
                       {"discordant", k.discordant}};
  out["limitsOfAgreement"] = limitsJson(r.limits);
  if (o.percent) out["limitsOfAgreementPercent"] = limitsJson(r.limitsPercent);
  out["acceptance"] = acceptanceJson(r);
  out["biasBand"] = {{"confidence", r.confidence},
                     {"intervals", "jackknife"},
                     {"deming", bandJson(r.demingBand)},
                     {"weightedDeming", bandJson(r.weightedDemingBand)}};
  if (r.bootstrap.resamples == 0) {
    out["bootstrap"] = nullptr;
  } else {
    out["bootstrap"] = {{"resamples", r.bootstrap.resamples},
                        {"seed", r.bootstrap.seed},
                        {"confidence", r.bootstrap.confidence},
                        {"deming", bootstrapLineJson(r.bootstrap.deming, o.decisionLevels)},
                        {"weightedDeming", bootstrapLineJson(r.bootstrap.weightedDeming, o.decisionLevels)},
                        {"passingBablok", bootstrapLineJson(r.bootstrap.passingBablok, o.decisionLevels)}};
  }
}
