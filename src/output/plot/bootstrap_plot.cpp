#include "plot/bootstrap_plot.h"

#include <algorithm>

#include "plot/axes.h"
#include "plot/scatter_plot.h"

namespace {

constexpr int kMinimumSamples = 20;

// Text places in world units.
constexpr double kTitleX = 5000, kTitleY = 8900;
constexpr double kRightColumn = 7500;
constexpr double kShareX = 2000;
constexpr double kRow1 = 9800, kRow2 = 9500, kRow3 = 9200;

constexpr int kCurveColor = 12;  // red
constexpr int kMarkColor = 2;    // dark green
constexpr int kPenWidth = 2;

bool hasEnoughValues(const PlotLayout& layout) {
  const size_t size = layout.distributionValues.size();
  if (layout.plotKind == PlotKind::Histogram) return size > kHistogramBins;
  const int32_t n = layout.plotPointCount + 1;
  return isSortedSampleKind(layout.plotKind) && n >= kMinimumSamples &&
         size >= static_cast<size_t>(n);
}

void setRanges(PlotLayout& layout, const AnalysisSettings& settings) {
  const std::vector<double>& v = layout.distributionValues;
  if (layout.plotKind == PlotKind::Histogram) {
    layout.xMin = toFloat(-5.0 * settings.randomizePercent);
    layout.xMax = toFloat(5.0 * settings.randomizePercent);
    layout.yMin = 0;
    layout.yMax = toFloat(std::max(0.0, *std::max_element(v.begin(), v.begin() + kHistogramBins)));
  } else {
    layout.xMin = 0.01f;
    layout.xMax = 1.0f;
    layout.yMin = toFloat(v.front());
    layout.yMax = toFloat(v[static_cast<size_t>(layout.plotPointCount)]);
  }
}

const char* yTitle(PlotKind kind) {
  switch (kind) {
    case PlotKind::Slope: return "Slope";
    case PlotKind::Intercept: return "Intercept";
    case PlotKind::Pearson: return "Pearson correlation";
    case PlotKind::Spearman: return "Spearman correlation";
    default: return "Number";
  }
}

Pen curvePen(const PlotLayout& layout, int colorIndex) {
  return {graphPenColor(layout, colorIndex), kPenWidth};
}

// Value i of the n sorted values stands at the rank fraction i / (n - 1) of xMax.
void drawSortedCurve(Surface& surface, DrawingState& state, const PlotLayout& layout) {
  const std::vector<double>& v = layout.distributionValues;
  const int32_t last = layout.plotPointCount;
  plotMoveTo(surface, state, xToWorld(layout, 0), yToWorld(layout, toFloat(v[0])));
  for (int32_t i = 1; i <= last; ++i)
    plotLineTo(surface, state,
               xToWorld(layout, toFloat(static_cast<double>(i) * layout.xMax / last)),
               yToWorld(layout, toFloat(v[static_cast<size_t>(i)])));
}

// Bin i stands at -5p + i p / 10; the always-empty entry 100 brings the line down at +5p.
void drawHistogramCurve(Surface& surface, DrawingState& state, const PlotLayout& layout,
                        double p) {
  const std::vector<double>& v = layout.distributionValues;
  plotMoveTo(surface, state, xToWorld(layout, toFloat(-5 * p)), yToWorld(layout, toFloat(v[0])));
  for (int i = 1; i <= kHistogramBins; ++i)
    plotLineTo(surface, state, xToWorld(layout, toFloat(i * p / 10 - 5 * p)),
               yToWorld(layout, toFloat(v[static_cast<size_t>(i)])));
}

// The 95 % index uses the double nearest 0.95, which lies just below it, with the product and
// the difference in extended precision: 0.95 n - 2 when n is a multiple of 20 (188 for 200),
// trunc(0.95 n) - 1 otherwise.
int32_t percentileIndex95(int32_t n) {
  return static_cast<int32_t>(static_cast<long double>(n) * static_cast<long double>(0.95) - 1);
}

void drawMarks(Surface& surface, DrawingState& state, const PlotLayout& layout) {
  const int32_t n = layout.plotPointCount + 1;
  struct Mark {
    int32_t index;
    const char* label;
    double y;
  };
  const Mark marks[] = {{percentileIndex95(n), "95% perc =", kRow1},
                        {n / 2 - 1, "50% perc =", kRow2},
                        {n / 20 - 1, " 5% perc =", kRow3}};
  for (const Mark& mark : marks) {
    const double v = layout.distributionValues[static_cast<size_t>(mark.index)];
    const float worldY = yToWorld(layout, toFloat(v));
    plotMoveTo(surface, state, xToWorld(layout, 0), worldY);
    plotLineTo(surface, state, xToWorld(layout, layout.xMax), worldY);
    plotTextLeft(surface, state, layout.plotLeft, mark.y, 1, 0,
                 formatText("%s %0.4G", mark.label, v));
  }
}

}  // namespace

bool drawBootstrapPlot(Surface& surface, DrawingState& state, PlotLayout& layout,
                       const AnalysisSettings& settings, const Perturbation& perturbation,
                       const PairResult& result, const Worksheet& sheet) {
  if (!hasEnoughValues(layout)) return false;
  const bool samples = isSortedSampleKind(layout.plotKind);

  setRanges(layout, settings);
  setStandardGraphStyle(layout, settings.tickDirection);
  drawAxes(surface, state, layout);

  plotSetColor(surface, state, 1, 1);
  plotTextBottomLeft(surface, state, layout.plotLeft, 0, 2, 0,
                     samples ? "Percentiel" : "Coeifficient of Variation");
  plotTextTopLeft(surface, state, 0, layout.plotBottom, 2, 90, yTitle(layout.plotKind));
  plotSetColor(surface, state, 0, 1);

  // The curve and the marks keep PIC colour 0; only the surface shows them red and green.
  const Pen previous = surface.pen();
  surface.setPen(curvePen(layout, kCurveColor));
  if (samples)
    drawSortedCurve(surface, state, layout);
  else
    drawHistogramCurve(surface, state, layout, settings.randomizePercent);
  surface.setPen(curvePen(layout, kMarkColor));

  if (samples) {
    plotTextCentered(surface, state, kTitleX, kTitleY, 1.5f, 0,
                     formatText("X: %s <> Y: %s", shownColumnName(sheet, layout.xColumn).c_str(),
                                shownColumnName(sheet, layout.yColumn).c_str()));
    drawMarks(surface, state, layout);
  } else {
    // With no deviate counted there is no share to speak of: it is shown as 0.
    const double counted = perturbation.withinOneCv + perturbation.outsideOneCv;
    const double share = counted > 0 ? 100 * perturbation.withinOneCv / counted : 0;
    plotTextLeft(surface, state, kShareX, kRow3, 1, 0,
                 formatText("within 1*CV: %6.6G  out: %6.6G = %6.4G%% within",
                            perturbation.withinOneCv, perturbation.outsideOneCv, share));
  }

  plotTextAtEquals(surface, state, kRightColumn, kRow1, 1, 0,
                   formatText("%s %d", "No of shoestraps = ", static_cast<int>(settings.iterations)));
  plotTextAtEquals(surface, state, kRightColumn, kRow2, 1, 0,
                   formatText("%s %s", "No of datapoints = ",
                              formatText("%.4g", result.nPairs).c_str()));
  surface.setPen(previous);
  return true;
}
