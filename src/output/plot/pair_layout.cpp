#include "plot/pair_layout.h"

void beginPairLayout(const AnalysisSettings& settings, PlotLayout& layout, int16_t xColumn,
                     int16_t yColumn) {
  layout.xLog = static_cast<uint8_t>(settings.xAxisLog);
  layout.yLog = static_cast<uint8_t>(settings.yAxisLog);
  layout.xColumn = static_cast<uint8_t>(xColumn);
  layout.yColumn = static_cast<uint8_t>(yColumn);
}

void recomputeRanges(const PairSample& sample, const AnalysisSettings& settings,
                     PairRunState& run, PlotLayout& layout) {
  run.dataMaxX = run.dataMaxY = -1e21;
  run.dataMinX = run.dataMinY = 1e21;
  for (int i = 0; i < sample.pointCount; ++i) {
    if (sample.pointX[i] > run.dataMaxX) run.dataMaxX = sample.pointX[i];
    if (sample.pointX[i] < run.dataMinX) run.dataMinX = sample.pointX[i];
    if (sample.pointY[i] > run.dataMaxY) run.dataMaxY = sample.pointY[i];
    if (sample.pointY[i] < run.dataMinY) run.dataMinY = sample.pointY[i];
  }
  // A logarithmic axis has no place for 0, so only a linear one may start there.
  if (settings.xZeroForced && !settings.xAxisLog) run.dataMinX = 0;
  if (settings.yZeroForced && !settings.yAxisLog) run.dataMinY = 0;
  // Only the upper ends are widened; for negative maxima this moves them down. A worksheet
  // number beyond the float range is held at the largest float, so that no range is infinite.
  layout.xMin = toFloat(run.dataMinX);
  layout.xMax = toFloat(run.dataMaxX * 1.05);
  layout.yMin = toFloat(run.dataMinY);
  layout.yMax = toFloat(run.dataMaxY * 1.05);
}

void preparePairLayout(const PairSample& sample, const AnalysisSettings& settings,
                       PairRunState& run, PlotLayout& layout) {
  recomputeRanges(sample, settings, run, layout);
  setStandardGraphStyle(layout, settings.tickDirection);
  layout.plotPointCount = sample.pointCount;
}
