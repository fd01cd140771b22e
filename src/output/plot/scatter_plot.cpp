#include "plot/scatter_plot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <optional>
#include <span>

#include "plot/axes.h"
#include "stats/agreement/passing_bablok.h"

namespace {

// Legend columns (x of the "=") and rows (y of the centre line), in world units.
constexpr double kMiddleColumn = 3300;
constexpr double kRightColumn = 8500;
constexpr double kRow1 = 9800, kRow2 = 9500, kRow3 = 9200, kRow4 = 8900;

// Each legend entry is formatted into one text of at most this many characters (an 80-byte
// buffer); a longer one is cut as a whole before its parts are placed about its "=".
constexpr std::size_t kLegendEntryLength = 79;

// Every curve is sampled in this many steps over the range walked.
constexpr int kCurveSteps = 200;

// The Passing-Bablok line's pen beside the shared ones of plot_layout.h.
constexpr TablePen kPassingBablokPen{5, 2};

// One curve in data units: the first sample that has a place is reached with a move, every
// later one with a line, so samples left out do not lift the pen.
struct CurveTrace {
  bool started = false;
  float lastWorldX = -999, lastWorldY = -999;
};

void traceSample(Surface& surface, DrawingState& state, const PlotLayout& layout,
                 CurveTrace& curve, double x, double y, bool visible) {
  if (!visible || !xHasWorldPosition(layout, x) || !yHasWorldPosition(layout, y)) return;
  curve.lastWorldX = xToWorld(layout, toFloat(x));
  curve.lastWorldY = yToWorld(layout, toFloat(y));
  if (curve.started)
    plotLineTo(surface, state, curve.lastWorldX, curve.lastWorldY);
  else
    plotMoveTo(surface, state, curve.lastWorldX, curve.lastWorldY);
  curve.started = true;
}

// Walks v from lo in steps of (hi - lo) / 200, accumulating, while inside(v). The count bound
// only matters for a range without width, whose step cannot advance v.
template <typename Inside, typename Sample>
void walk(double lo, double hi, Inside inside, Sample sample) {
  const double step = (hi - lo) / kCurveSteps;
  double v = lo;
  for (int i = 0; i <= kCurveSteps && inside(v); ++i, v += step) sample(v);
}

struct Ranges {
  double x0, x1, y0, y1;
};

// The line y = slope·x + intercept over the ranges.
void drawStraightLine(Surface& surface, DrawingState& state, const PlotLayout& layout,
                      double slope, double intercept, const Ranges& r) {
  CurveTrace curve;
  const auto withinY = [&](double y) { return r.y0 <= y && y <= r.y1; };
  if (std::fabs(slope) <= 1) {
    walk(r.x0, r.x1, [&](double x) { return x <= r.x1; }, [&](double x) {
      const double y = slope * x + intercept;
      traceSample(surface, state, layout, curve, x, y, r.x0 <= x && x <= r.x1 && withinY(y));
    });
  } else {
    // Walked over y so that a steep line gets as many samples as a flat one; a sample exactly
    // on the left edge is left out.
    walk(r.y0, r.y1, [&](double y) { return y <= r.y1; }, [&](double y) {
      const double x = (y - intercept) / slope;
      traceSample(surface, state, layout, curve, x, y, r.x0 < x && x <= r.x1 && withinY(y));
    });
  }
}

void drawIdentityLine(Surface& surface, DrawingState& state, const PlotLayout& layout,
                      const Ranges& r) {
  const double lo = std::max(r.x0, r.y0);
  const double hi = std::min(r.x1, r.y1);
  CurveTrace curve;
  walk(lo, hi, [&](double v) { return v < hi; },
       [&](double v) { traceSample(surface, state, layout, curve, v, v, true); });
  if (curve.lastWorldX > 0 && curve.lastWorldY > 0)
    plotTextLeft(surface, state, curve.lastWorldX, curve.lastWorldY, 1, 0, "X=Y");
}

void drawBand(Surface& surface, DrawingState& state, const PlotLayout& layout,
              const PairResult& result, const Ranges& r, BandHalfWidth halfWidth, double side) {
  CurveTrace curve;
  walk(r.x0, r.x1, [&](double x) { return x <= r.x1; }, [&](double x) {
    const double h = halfWidth(result, x);
    const double y = side > 0 ? result.slope * x + h + result.intercept
                              : -h + result.slope * x + result.intercept;
    traceSample(surface, state, layout, curve, x, y, r.y0 <= y && y <= r.y1);
  });
}

// Substitutes for values that do not belong to the current pair: a p value gives way to "-",
// a coefficient with its limits to "    ?    ".
constexpr const char* kMissingP = "-";
constexpr const char* kMissingCoefficient = "    ?    ";

// A coefficient of the line with its limits; limits that do not exist (a line without a
// direction has none) give way to "-" in their places.
std::string lineEntry(const char* label, double value, double low, double high) {
  // A figure beyond the range of doubles (a slope of columns hundreds of decades apart in
  // size) does not exist as a number: the substitute stands for it, as for missing limits.
  if (!std::isfinite(value))
    return formatText("%s %s (%5s <-> %5s)", label, kMissingP, kMissingP, kMissingP);
  if (std::isfinite(low) && std::isfinite(high))
    return formatText("%s % 0.4f (%+5.3f <-> %+5.3f)", label, value, low, high);
  return formatText("%s % 0.4f (%5s <-> %5s)", label, value, kMissingP, kMissingP);
}

void drawLegend(Surface& surface, DrawingState& state, const PlotLayout& layout,
                const PairResult& r, const AnalysisSettings& settings,
                const PassingBablok* passingBablok) {
  // Below four pairs nothing past the sums was computed for this pair (a point deletion can
  // leave so few); the fields still hold an earlier pair's values, which are not shown.
  const bool computed = pairStatisticsComputed(r);
  // The rank correlation was not computed when it holds the marker above 1.
  const bool spearmanMissing = !computed || r.spearmanR > 1;
  const double left = layout.plotLeft;
  const auto entry = [&](double x, double y, const std::string& text) {
    plotTextAtEquals(surface, state, x, y, 1, 0, text.substr(0, kLegendEntryLength));
  };
  // The ratio of the sums has no value when the x values sum to zero.
  const double ratio = r.sumY / r.sumX;
  const std::string ratioText =
      std::isfinite(ratio) ? formatText("%s %+0.3f", "y/x =", ratio) : "y/x = -";

  entry(left, kRow1, spearmanMissing ? kMissingP : formatText("%s %0.3G", "Ps =", r.spearmanP));
  entry(left, kRow2, computed ? formatText("%s %0.3G", "Pp =", r.pearsonP) : kMissingP);
  entry(left, kRow3, formatText("%s %s", "n =", formatText("%.4g", r.nPairs).c_str()));
  entry(left, kRow4, ratioText);
  entry(kMiddleColumn, kRow1,
        spearmanMissing ? kMissingCoefficient
                        : formatText("%s % 0.4f (%+5.4f <-> %+5.4f)", "Rs =", r.spearmanR,
                                     r.spearmanLow, r.spearmanHigh));
  entry(kMiddleColumn, kRow2,
        computed ? formatText("%s % 0.4f (%+5.4f <-> %+5.4f)", "Rp =", r.pearsonR, r.pearsonLow,
                              r.pearsonHigh)
                 : kMissingCoefficient);
  entry(kMiddleColumn, kRow3,
        computed ? lineEntry("a =", r.slope, r.slopeLow, r.slopeHigh) : kMissingCoefficient);
  entry(kMiddleColumn, kRow4,
        computed ? lineEntry("b =", r.intercept, r.interceptLow, r.interceptHigh)
                 : kMissingCoefficient);
  entry(kRightColumn, kRow1,
        computed ? formatText("%s % 0.3G", "p Ttest =", r.pairedP) : kMissingP);
  entry(kRightColumn, kRow2,
        computed ? formatText("%s % 0.3G", "p Wilcoxon =", r.wilcoxonP) : kMissingP);
  entry(kRightColumn, kRow4, formatText("%s % 0.3G", "Vary/Varx =", settings.varianceRatio));
  if (passingBablok != nullptr)
    entry(kRightColumn, kRow3,
          computed && std::isfinite(passingBablok->slope.estimate)
              ? formatText("%s % 0.4f", "P-B a =", passingBablok->slope.estimate)
              : kMissingP);
}

}  // namespace

void drawPairAnnotations(Surface& surface, DrawingState& state, const PlotLayout& layout,
                         const PairResult& result, const AnalysisSettings& settings,
                         const Worksheet& sheet, BandHalfWidth bandHalfWidth,
                         const PassingBablok* passingBablokLine) {
  const Ranges r{layout.xMin, layout.xMax, layout.yMin, layout.yMax};

  plotSetColor(surface, state, 1, 1);
  plotTextBottomLeft(surface, state, layout.plotLeft, 0, 2, 0, shownColumnName(sheet, layout.xColumn));
  plotTextTopLeft(surface, state, 0, layout.plotBottom, 2, 90, shownColumnName(sheet, layout.yColumn));
  drawLegend(surface, state, layout, result, settings, passingBablokLine);
  plotSetColor(surface, state, 0, 1);

  // The line and its band come from the statistics: an earlier pair's are not drawn.
  const bool computed = pairStatisticsComputed(result);
  const Pen previous = surface.pen();
  surface.setPen(graphPen(layout, kRegressionPen));
  if (settings.regressionLine) {
    if (computed) drawStraightLine(surface, state, layout, result.slope, result.intercept, r);
    surface.setPen(graphPen(layout, kIdentityPen));
    if (settings.identityLine) drawIdentityLine(surface, state, layout, r);
  }
  surface.setPen(graphPen(layout, kBandPen));
  if (settings.confidenceBands && computed) {
    drawBand(surface, state, layout, result, r, bandHalfWidth, +1);
    drawBand(surface, state, layout, result, r, bandHalfWidth, -1);
  }
  // A Passing-Bablok line that is not defined (every x equal, or a vertical slope) is not drawn.
  if (passingBablokLine != nullptr && computed && passingBablokLine->defined) {
    surface.setPen(graphPen(layout, kPassingBablokPen));
    drawStraightLine(surface, state, layout, passingBablokLine->slope.estimate,
                     passingBablokLine->intercept.estimate, r);
  }
  surface.setPen(previous);
}

void drawPairGraph(Surface& surface, DrawingState& state, PlotLayout& layout,
                   const PairResult& result, const AnalysisSettings& settings,
                   const Worksheet& sheet, const PairSample& sample, BandHalfWidth bandHalfWidth) {
  drawAxes(surface, state, layout);
  drawPoints(surface, state, layout, sample.pointX, sample.pointY, settings.numberedPoints != 0);
  // The Passing-Bablok line of the points drawn, when asked for.
  std::optional<PassingBablok> line;
  if (settings.passingBablokLine && pairStatisticsComputed(result)) {
    const auto n = static_cast<std::size_t>(std::clamp<int32_t>(
        layout.plotPointCount, 0, static_cast<int32_t>(sample.pointX.size())));
    line = passingBablok(std::span(sample.pointX).first(n), std::span(sample.pointY).first(n));
  }
  drawPairAnnotations(surface, state, layout, result, settings, sheet, bandHalfWidth,
                      line ? &*line : nullptr);
}
