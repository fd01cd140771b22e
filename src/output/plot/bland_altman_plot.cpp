#include "plot/bland_altman_plot.h"

#include <algorithm>
#include <cmath>

#include "plot/axes.h"
#include "plot/outlier_marks.h"
#include "stats/agreement/agreement.h"

namespace {

// Legend columns and rows, as in the pair graph.
constexpr double kMiddleColumn = 3300;
// The bias table stands right of the middle column, each line ending a little inside the
// right edge: its width in world units follows the surface's shape (a text is as tall as a
// fortieth of the height and as wide as its letters make it), so a line that began at a fixed
// place ran past the edge on a 4:3 surface and lost its closing parenthesis.
constexpr double kBiasTableEnd = 9950;
constexpr std::size_t kBiasRows = 3;
constexpr double kRow1 = 9800, kRow2 = 9500, kRow3 = 9200, kRow4 = 8900;

constexpr TablePen kBiasPen = kAgreementBiasPen;
constexpr TablePen kLimitPen = kAgreementLimitPen;
constexpr TablePen kZeroPen = kIdentityPen;
constexpr TablePen kConfidencePen = kAgreementConfidencePen;

// The values every horizontal line of the graph stands at: 0, then each of bias, lower limit,
// upper limit with its confidence limits.
std::vector<double> lineLevels(const BlandAltman& a) {
  std::vector<double> levels = {0.0};
  for (const IntervalEstimate* e : {&a.bias, &a.lowerLimit, &a.upperLimit})
    for (const double v : {e->estimate, e->low, e->high})
      if (std::isfinite(v)) levels.push_back(v);
  return levels;
}

// A horizontal line across the frame at data value v, when v lies in the y range.
void horizontalLine(Surface& surface, DrawingState& state, const PlotLayout& layout, double v) {
  if (!(layout.yMin <= v && v <= layout.yMax)) return;
  const float y = yToWorld(layout, toFloat(v));
  plotMoveTo(surface, state, xToWorld(layout, layout.xMin), y);
  plotLineTo(surface, state, xToWorld(layout, layout.xMax), y);
}

void drawLines(Surface& surface, DrawingState& state, const PlotLayout& layout,
               const BlandAltman& a) {
  const Pen previous = surface.pen();
  const auto pen = [&](TablePen p) { surface.setPen(graphPen(layout, p)); };
  pen(kConfidencePen);
  for (const IntervalEstimate* e : {&a.bias, &a.lowerLimit, &a.upperLimit}) {
    horizontalLine(surface, state, layout, e->low);
    horizontalLine(surface, state, layout, e->high);
  }
  pen(kZeroPen);
  horizontalLine(surface, state, layout, 0.0);
  pen(kLimitPen);
  horizontalLine(surface, state, layout, a.lowerLimit.estimate);
  horizontalLine(surface, state, layout, a.upperLimit.estimate);
  pen(kBiasPen);
  horizontalLine(surface, state, layout, a.bias.estimate);
  surface.setPen(previous);
}

// A figure in its format, or the substitute "-" where it does not exist.
constexpr const char* kMissingFigure = "-";

std::string figure(const char* format, double value) {
  return std::isfinite(value) ? formatText(format, value) : kMissingFigure;
}

std::string withLimits(const char* label, const IntervalEstimate& e) {
  if (!std::isfinite(e.estimate)) return formatText("%s %s", label, kMissingFigure);
  if (std::isfinite(e.low) && std::isfinite(e.high))
    return formatText("%s % 0.4f (%+5.3f <-> %+5.3f)", label, e.estimate, e.low, e.high);
  return formatText("%s % 0.4f (%s <-> %s)", label, e.estimate, figure("%+5.3f", e.low).c_str(),
                    figure("%+5.3f", e.high).c_str());
}

// The figures, each in the colour of its line; the counts in the legend colour of the pair
// graph.
void drawLegend(Surface& surface, DrawingState& state, const PlotLayout& layout,
                const BlandAltman& a) {
  const auto entry = [&](int color, double x, double y, const std::string& text) {
    plotSetColor(surface, state, color, 1);
    plotTextAtEquals(surface, state, x, y, 1, 0, text);
  };
  const double left = layout.plotLeft;
  entry(1, left, kRow1, formatText("%s %d", "n =", a.n));
  entry(1, left, kRow2, "SD = " + figure("%0.4G", a.sd));
  entry(1, left, kRow3, "t = " + figure("%0.4G", a.tQuantile));
  entry(1, left, kRow4, "Trend p = " + figure("%0.3G", a.trendP));
  entry(kLimitPen.colorIndex, kMiddleColumn, kRow1, withLimits("+1.96 SD =", a.upperLimit));
  entry(kBiasPen.colorIndex, kMiddleColumn, kRow2, withLimits("Bias =", a.bias));
  entry(kLimitPen.colorIndex, kMiddleColumn, kRow3, withLimits("-1.96 SD =", a.lowerLimit));
  entry(1, kMiddleColumn, kRow4, withLimits("Trend =", a.trendSlope));
}

// The Deming bias at up to three decision levels under a heading, every line ending at the
// table's right end; with more, two of them and a line that counts the rest. With an
// allowable bias the verdict (from the interval at the confidence level) stands where the
// interval would; the bias graph and the JSON give both.
void drawBiasTable(Surface& surface, DrawingState& state, const std::vector<LevelBias>& table,
                   const BlandAltmanGraph& graph) {
  if (table.empty()) return;
  plotSetColor(surface, state, 1, 1);
  const bool judged = std::any_of(graph.acceptance.begin(), graph.acceptance.end(),
                                  [](const LevelAcceptance& a) { return std::isfinite(a.allowed); });
  plotTextRight(surface, state, kBiasTableEnd, kRow1, 1, 0,
                judged ? formatText("Deming bias at (%.3G %%)", 100.0 * graph.confidence)
                       : std::string("Deming bias at"));
  const double rows[] = {kRow2, kRow3, kRow4};
  // More levels than rows: the last row says how many are not drawn, so none is lost in
  // silence (the agreement figures give them all).
  const bool more = table.size() > kBiasRows;
  const std::size_t shown = more ? kBiasRows - 1 : table.size();
  if (more)
    plotTextRight(surface, state, kBiasTableEnd, rows[kBiasRows - 1], 1, 0,
                  formatText("and %zu more levels", table.size() - shown));
  for (std::size_t i = 0; i < shown; ++i) {
    const LevelAcceptance* a =
        judged && i < graph.acceptance.size() && std::isfinite(graph.acceptance[i].allowed)
            ? &graph.acceptance[i]
            : nullptr;
    const IntervalEstimate& b = table[i].bias;
    const std::string text =
        a ? formatText("%.4G = %s +/-%.3G %s", table[i].level, figure("%+.3G", b.estimate).c_str(),
                       a->allowed, verdictShortText(a->demingVerdict))
        : std::isfinite(b.estimate) && std::isfinite(b.low) && std::isfinite(b.high)
            ? formatText("%.4G = %+.3G (%+.3G, %+.3G)", table[i].level, b.estimate, b.low, b.high)
            : formatText("%.4G = %s (%s, %s)", table[i].level, figure("%+.3G", b.estimate).c_str(),
                         figure("%+.3G", b.low).c_str(), figure("%+.3G", b.high).c_str());
    plotTextRight(surface, state, kBiasTableEnd, rows[i], 1, 0, text);
  }
}

}  // namespace

BlandAltmanGraph blandAltmanGraph(std::span<const double> x, std::span<const double> y,
                                  const AnalysisSettings& settings) {
  BlandAltmanGraph graph;
  graph.scale = settings.percentDifferences ? DifferenceScale::Percent : DifferenceScale::Absolute;
  agreementDifferences(x, y, graph.scale, graph.means, graph.differences);
  AgreementOptions options = agreementOptionsFrom(settings);
  const OutlierTest outliers = findOutliers(x, y, options.outliers);
  graph.flagged = outliers.outliers;
  graph.confidence = options.confidence;
  // The figures rest on the pairs kept; every pair is still drawn.
  std::vector<double> keptX, keptY;
  if (options.excludeOutliers && !graph.flagged.empty()) {
    graph.excluded = true;
    std::size_t next = 0;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
      if (next < graph.flagged.size() && static_cast<std::size_t>(graph.flagged[next]) == i) {
        ++next;
        continue;
      }
      keptX.push_back(x[i]);
      keptY.push_back(y[i]);
    }
    x = keptX;
    y = keptY;
  }
  graph.analysis = blandAltman(x, y, graph.scale);
  const std::vector<double>& levels = options.decisionLevels;
  if (!levels.empty()) {
    const DemingJackknife deming = demingWithJackknife(x, y, settings.varianceRatio, levels);
    graph.decisionBias = deming.bias;
    if (!options.allowableBias.empty() && x.size() >= 3) {
      for (std::size_t k = 0; k < levels.size(); ++k) {
        LevelAcceptance a;
        a.level = levels[k];
        if (k < options.allowableBias.size())
          a.allowed = allowableAt(options.allowableBias[k], a.level);
        a.deming = intervalAtConfidence(deming.bias[k].bias, options.confidence,
                                        static_cast<double>(x.size()) - 2.0);
        a.demingVerdict = judgeBias(a.deming, a.allowed);
        graph.acceptance.push_back(a);
      }
    }
  }
  return graph;
}

void prepareBlandAltmanLayout(const BlandAltmanGraph& graph, const AnalysisSettings& settings,
                              PlotLayout& layout) {
  double xLow = 1e21, xHigh = -1e21, yLow = 1e21, yHigh = -1e21;
  for (std::size_t i = 0; i < graph.means.size(); ++i) {
    if (!std::isfinite(graph.means[i]) || !std::isfinite(graph.differences[i])) continue;
    xLow = std::min(xLow, graph.means[i]);
    xHigh = std::max(xHigh, graph.means[i]);
    yLow = std::min(yLow, graph.differences[i]);
    yHigh = std::max(yHigh, graph.differences[i]);
  }
  for (const double v : lineLevels(graph.analysis)) {
    yLow = std::min(yLow, v);
    yHigh = std::max(yHigh, v);
  }
  if (settings.xZeroForced) xLow = std::min(xLow, 0.0);
  layout.xMin = toFloat(xLow);
  layout.xMax = toFloat(xHigh * 1.05);
  layout.yMin = toFloat(yLow);
  layout.yMax = toFloat(yHigh * 1.05);
  layout.xLog = layout.yLog = 0;
  setStandardGraphStyle(layout, settings.tickDirection);
  layout.plotPointCount = static_cast<int32_t>(graph.means.size());
}

void drawBlandAltmanGraph(Surface& surface, DrawingState& state, PlotLayout& layout,
                          const BlandAltmanGraph& graph, const AnalysisSettings& settings,
                          const Worksheet& sheet) {
  drawAxes(surface, state, layout);
  drawPoints(surface, state, layout, graph.means, graph.differences, settings.numberedPoints != 0);
  const std::string xName = shownColumnName(sheet, layout.xColumn);
  const std::string yName = shownColumnName(sheet, layout.yColumn);
  plotSetColor(surface, state, 1, 1);
  // Percentages leave out the pairs whose mean is 0 or below; the title says how many.
  const std::size_t leftOut = graph.analysis.leftOut.size();
  plotTextBottomLeft(surface, state, layout.plotLeft, 0, 2, 0,
                     "Mean of " + xName + " and " + yName +
                         (leftOut == 0 ? std::string()
                                       : " (" + std::to_string(leftOut) +
                                             (leftOut == 1 ? " pair" : " pairs") +
                                             " with mean <= 0 left out)"));
  plotTextTopLeft(surface, state, 0, layout.plotBottom, 2, 90,
                  graph.scale == DifferenceScale::Percent ? "% (" + yName + " - " + xName + ")/mean"
                                                          : yName + " - " + xName);
  drawLegend(surface, state, layout, graph.analysis);
  // The flagged pairs, under the frame at the right: marked, or left out of the figures.
  if (!graph.flagged.empty()) {
    plotSetColor(surface, state, kOutlierPen.colorIndex, 1);
    const int count = static_cast<int>(graph.flagged.size());
    plotTextBottomLeft(surface, state, 7000, 0, 1, 0,
                       graph.excluded ? formatText("%d outlier%s left out of the figures", count,
                                                   count == 1 ? "" : "s")
                                      : formatText("%d flagged outlier%s marked", count,
                                                   count == 1 ? "" : "s"));
  }
  drawBiasTable(surface, state, graph.decisionBias, graph);
  plotSetColor(surface, state, 0, 1);
  drawLines(surface, state, layout, graph.analysis);
  // Only a graph with flagged pairs selects the marks' colour (a PIC file records the choice).
  if (!graph.flagged.empty()) {
    plotSetColor(surface, state, kOutlierPen.colorIndex, kOutlierPen.width);
    drawOutlierMarks(surface, state, layout, graph.means, graph.differences, graph.flagged);
  }
}
