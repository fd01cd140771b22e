#include "plot/bias_plot.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "plot/axes.h"
#include "plot/outlier_marks.h"

namespace {

constexpr double kMiddleColumn = 3300;
constexpr double kTableColumn = 4700;
constexpr double kRow1 = 9800, kRow2 = 9500, kRow3 = 9200, kRow4 = 8900;
constexpr std::size_t kTableRows = 3;
constexpr int kAllowablePoints = 101;

// The Bland-Altman graph's pens: the band in its confidence limits', the bounds in its limits'.
constexpr TablePen kBiasPen = kAgreementBiasPen;
constexpr TablePen kBandLinePen = kAgreementConfidencePen;
constexpr TablePen kZeroPen = kIdentityPen;
constexpr TablePen kAllowablePen = kAgreementLimitPen;

// A polyline through the points in data units, each segment drawn where both ends lie in the
// ranges.
void polyline(Surface& surface, DrawingState& state, const PlotLayout& layout,
              const std::vector<std::pair<double, double>>& points) {
  bool drawing = false;
  for (const auto& [x, y] : points) {
    const bool inside = std::isfinite(y) && layout.yMin <= y && y <= layout.yMax &&
                        layout.xMin <= x && x <= layout.xMax;
    if (!inside) {
      drawing = false;
      continue;
    }
    const double wx = xToWorld(layout, toFloat(x)), wy = yToWorld(layout, toFloat(y));
    if (drawing)
      plotLineTo(surface, state, wx, wy);
    else
      plotMoveTo(surface, state, wx, wy);
    drawing = true;
  }
}

std::vector<std::pair<double, double>> bandSide(const BiasBand& band, int side) {
  std::vector<std::pair<double, double>> out;
  for (const BiasBandPoint& p : band.points)
    out.emplace_back(p.x, side < 0 ? p.bias.low : side > 0 ? p.bias.high : p.bias.estimate);
  return out;
}

const char* shortVerdict(BiasVerdict v) { return verdictShortText(v); }

}  // namespace

double allowableBiasAt(const std::vector<LevelAcceptance>& levels,
                       const std::vector<AllowableBias>& allowable, double x) {
  // The levels with an allowable bias, by level.
  std::vector<std::size_t> order;
  for (std::size_t k = 0; k < levels.size() && k < allowable.size(); ++k)
    if (std::isfinite(levels[k].allowed)) order.push_back(k);
  if (order.empty()) return IntervalEstimate::kNaN;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return levels[a].level < levels[b].level; });
  const auto beyond = [&](std::size_t k) {
    return allowable[k].percent ? std::fabs(x) * allowable[k].value / 100.0 : levels[k].allowed;
  };
  if (x <= levels[order.front()].level) return beyond(order.front());
  if (x >= levels[order.back()].level) return beyond(order.back());
  for (std::size_t i = 1; i < order.size(); ++i) {
    const LevelAcceptance& a = levels[order[i - 1]];
    const LevelAcceptance& b = levels[order[i]];
    if (x <= b.level) {
      if (b.level == a.level) return b.allowed;
      return a.allowed + (x - a.level) / (b.level - a.level) * (b.allowed - a.allowed);
    }
  }
  return levels[order.back()].allowed;
}

BiasGraph biasGraph(std::span<const double> x, std::span<const double> y,
                    const AnalysisSettings& settings) {
  BiasGraph graph;
  const std::size_t count = std::min(x.size(), y.size());
  graph.x.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(count));
  for (std::size_t i = 0; i < count; ++i) graph.differences.push_back(y[i] - x[i]);
  AgreementOptions options = agreementOptionsFrom(settings);
  options.bootstrapResamples = 0;  // the graph shows the jackknife band
  graph.confidence = options.confidence;
  graph.flagged = findOutliers(x.first(count), y.first(count), options.outliers).outliers;
  std::vector<double> keptX, keptY;
  for (std::size_t i = 0, next = 0; i < count; ++i) {
    if (options.excludeOutliers && next < graph.flagged.size() &&
        static_cast<std::size_t>(graph.flagged[next]) == i) {
      ++next;
      continue;
    }
    keptX.push_back(x[i]);
    keptY.push_back(y[i]);
  }
  graph.excluded = options.excludeOutliers && !graph.flagged.empty();
  graph.n = static_cast<int>(keptX.size());
  if (keptX.size() < 3) return graph;
  const DemingJackknife deming =
      demingWithJackknife(keptX, keptY, options.varianceRatio, options.decisionLevels);
  const auto [low, high] = std::minmax_element(graph.x.begin(), graph.x.end());
  graph.band = biasBand(deming, *low, *high, kBiasBandPoints, options.confidence);
  for (std::size_t k = 0; k < options.decisionLevels.size(); ++k) {
    LevelAcceptance a;
    a.level = options.decisionLevels[k];
    if (k < options.allowableBias.size()) a.allowed = allowableAt(options.allowableBias[k], a.level);
    a.deming = intervalAtConfidence(deming.bias[k].bias, options.confidence,
                                    static_cast<double>(keptX.size()) - 2.0);
    a.demingVerdict = judgeBias(a.deming, a.allowed);
    graph.acceptance.push_back(a);
  }
  if (!options.allowableBias.empty()) {
    for (int k = 0; k < kAllowablePoints; ++k) {
      const double at = k == kAllowablePoints - 1
                            ? *high
                            : *low + (*high - *low) * k / (kAllowablePoints - 1);
      graph.allowable.emplace_back(at, allowableBiasAt(graph.acceptance, options.allowableBias, at));
    }
  }
  return graph;
}

void prepareBiasLayout(const BiasGraph& graph, const AnalysisSettings& settings,
                       PlotLayout& layout) {
  double xLow = 1e21, xHigh = -1e21, yLow = 0.0, yHigh = 0.0;
  const auto take = [&](double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    xLow = std::min(xLow, x);
    xHigh = std::max(xHigh, x);
    yLow = std::min(yLow, y);
    yHigh = std::max(yHigh, y);
  };
  for (std::size_t i = 0; i < graph.x.size(); ++i) take(graph.x[i], graph.differences[i]);
  for (const BiasBandPoint& p : graph.band.points) {
    take(p.x, p.bias.low);
    take(p.x, p.bias.high);
  }
  for (const auto& [x, a] : graph.allowable) {
    take(x, a);
    take(x, -a);
  }
  if (settings.xZeroForced) xLow = std::min(xLow, 0.0);
  layout.xMin = toFloat(xLow);
  layout.xMax = toFloat(xHigh * 1.05);
  layout.yMin = toFloat(yLow < 0 ? yLow * 1.05 : yLow);
  layout.yMax = toFloat(yHigh * 1.05);
  layout.xLog = layout.yLog = 0;
  setStandardGraphStyle(layout, settings.tickDirection);
  layout.plotPointCount = static_cast<int32_t>(graph.x.size());
}

void drawBiasGraph(Surface& surface, DrawingState& state, PlotLayout& layout,
                   const BiasGraph& graph, const AnalysisSettings& settings,
                   const Worksheet& sheet) {
  drawAxes(surface, state, layout);
  drawPoints(surface, state, layout, graph.x, graph.differences, settings.numberedPoints != 0);
  const std::string xName = shownColumnName(sheet, layout.xColumn);
  const std::string yName = shownColumnName(sheet, layout.yColumn);
  plotSetColor(surface, state, 1, 1);
  plotTextBottomLeft(surface, state, layout.plotLeft, 0, 2, 0, xName);
  // As the Bland-Altman graph names its axis: the legend says that the line is the bias.
  plotTextTopLeft(surface, state, 0, layout.plotBottom, 2, 90, yName + " - " + xName);

  // Legend: the count, the line, the band's level; the verdict table.
  const auto entry = [&](int color, double x, double y, const std::string& text) {
    plotSetColor(surface, state, color, 1);
    plotTextAtEquals(surface, state, x, y, 1, 0, text);
  };
  const double left = layout.plotLeft;
  if (graph.excluded)
    entry(kOutlierPen.colorIndex, left, kRow1,
          formatText("n = %d (%d outliers left out)", graph.n,
                     static_cast<int>(graph.flagged.size())));
  else if (!graph.flagged.empty())
    entry(1, left, kRow1,
          formatText("n = %d (%d flagged)", graph.n, static_cast<int>(graph.flagged.size())));
  else
    entry(1, left, kRow1, formatText("n = %d", graph.n));
  if (!graph.band.points.empty()) {
    const BiasBandPoint& first = graph.band.points.front();
    const BiasBandPoint& last = graph.band.points.back();
    const double slope = last.x != first.x
                             ? (last.bias.estimate - first.bias.estimate) / (last.x - first.x)
                             : 0.0;
    const double intercept = first.bias.estimate - slope * first.x;
    entry(kBiasPen.colorIndex, left, kRow2,
          formatText("Bias = %+.4G %+.4G x", intercept, slope));
    entry(kBandLinePen.colorIndex, left, kRow3,
          formatText("Band = %.3G %% (jackknife)", 100.0 * graph.confidence));
  } else {
    entry(1, left, kRow2, "Bias = -");
  }
  if (!graph.allowable.empty())
    entry(kAllowablePen.colorIndex, left, kRow4, "Allowable = +/- bias given");
  if (!graph.acceptance.empty()) {
    plotSetColor(surface, state, 1, 1);
    plotTextAtEquals(surface, state, kTableColumn, kRow1, 1, 0,
                     formatText("Deming bias at (%.3G %%)", 100.0 * graph.confidence));
    const double rows[] = {kRow2, kRow3, kRow4};
    for (std::size_t i = 0; i < graph.acceptance.size() && i < kTableRows; ++i) {
      const LevelAcceptance& a = graph.acceptance[i];
      std::string text = formatText("%.4G = %+.3G (%+.3G, %+.3G)", a.level, a.deming.estimate,
                                    a.deming.low, a.deming.high);
      if (std::isfinite(a.allowed))
        text += formatText(" +/-%.3G %s", a.allowed, shortVerdict(a.demingVerdict));
      plotTextAtEquals(surface, state, kTableColumn, rows[i], 1, 0, text);
    }
  }

  // Lines: zero, band, allowable, bias; then the marks of the flagged pairs.
  plotSetColor(surface, state, 0, 1);
  const Pen previous = surface.pen();
  const auto pen = [&](TablePen p) { surface.setPen(graphPen(layout, p)); };
  pen(kZeroPen);
  polyline(surface, state, layout, {{layout.xMin, 0.0}, {layout.xMax, 0.0}});
  if (!graph.band.points.empty()) {
    pen(kBandLinePen);
    polyline(surface, state, layout, bandSide(graph.band, -1));
    polyline(surface, state, layout, bandSide(graph.band, +1));
  }
  if (!graph.allowable.empty()) {
    pen(kAllowablePen);
    std::vector<std::pair<double, double>> below;
    for (const auto& [x, a] : graph.allowable) below.emplace_back(x, -a);
    polyline(surface, state, layout, graph.allowable);
    polyline(surface, state, layout, below);
  }
  if (!graph.band.points.empty()) {
    pen(kBiasPen);
    polyline(surface, state, layout, bandSide(graph.band, 0));
  }
  surface.setPen(previous);
  if (!graph.flagged.empty()) {
    plotSetColor(surface, state, kOutlierPen.colorIndex, kOutlierPen.width);
    drawOutlierMarks(surface, state, layout, graph.x, graph.differences, graph.flagged);
  }
}
