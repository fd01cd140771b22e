#include "app/pair_pipeline.h"

#include "plot/bias_plot.h"
#include "plot/bland_altman_plot.h"
#include "plot/bootstrap_plot.h"
#include "plot/pair_layout.h"
#include "plot/outlier_marks.h"
#include "plot/scatter_plot.h"
#include "stats/agreement/agreement.h"
#include "stats/pair_extraction.h"

StatisticsOutcome analysePair(AppState& state, int16_t xColumn, int16_t yColumn) {
  state.run = PairRunState{-1e21, -1e21, 1e21, 1e21};
  // Deletions belong to the kept pairs they were made in.
  state.desktop.deleted.clear();
  state.desktop.deletedXColumn = xColumn;
  state.desktop.deletedYColumn = yColumn;
  state.desktop.recordsPerturbed = state.perturbation.bootstrapActive != 0;
  beginPairLayout(state.settings, state.layout, xColumn, yColumn);
  extractPair(state.worksheet, state.sample, state.perturbation, state.settings, xColumn,
              yColumn);
  return computePairStatistics(state.worksheet, state.sample, state.settings, state.result,
                               xColumn, yColumn, state.summaries, state.workspace,
                               obtainWorkArray, state.lineLimitsWanted);
}

bool pairHasGraph(const AppState& state) { return state.result.nPairs >= 4; }

void layOutPairGraph(AppState& state) {
  preparePairLayout(state.sample, state.settings, state.run, state.layout);
  if (state.layout.plotKind == PlotKind::BlandAltman)
    prepareBlandAltmanLayout(blandAltmanGraph(keptX(state), keptY(state), state.settings),
                             state.settings, state.layout);
  else if (state.layout.plotKind == PlotKind::Bias)
    prepareBiasLayout(biasGraph(keptX(state), keptY(state), state.settings), state.settings,
                      state.layout);
}

std::vector<int> flaggedPairs(const AppState& state) {
  return findOutliers(keptX(state), keptY(state), agreementOptionsFrom(state.settings).outliers)
      .outliers;
}

std::span<const double> keptX(const AppState& state) {
  return std::span(state.sample.pointX).first(static_cast<std::size_t>(state.sample.pointCount));
}

std::span<const double> keptY(const AppState& state) {
  return std::span(state.sample.pointY).first(static_cast<std::size_t>(state.sample.pointCount));
}

void drawGraph(Surface& surface, AppState& state) {
  if (state.layout.plotKind == PlotKind::BlandAltman)
    drawBlandAltmanGraph(surface, state.drawing, state.layout,
                         blandAltmanGraph(keptX(state), keptY(state), state.settings),
                         state.settings, state.worksheet);
  else if (state.layout.plotKind == PlotKind::Bias)
    drawBiasGraph(surface, state.drawing, state.layout,
                  biasGraph(keptX(state), keptY(state), state.settings), state.settings,
                  state.worksheet);
  else if (state.layout.plotKind == PlotKind::PairGraph)
    drawPairGraphWithMarks(surface, state);
  else
    drawBootstrapPlot(surface, state.drawing, state.layout, state.settings, state.perturbation,
                      state.result, state.worksheet);
}

void drawPairGraphWithMarks(Surface& surface, AppState& state) {
  drawPairGraph(surface, state.drawing, state.layout, state.result, state.settings,
                state.worksheet, state.sample, confidenceHalfWidth);
  const std::vector<int> flagged = flaggedPairs(state);
  if (flagged.empty()) return;
  plotSetColor(surface, state.drawing, kOutlierPen.colorIndex, kOutlierPen.width);
  drawOutlierMarks(surface, state.drawing, state.layout, keptX(state), keptY(state), flagged);
}
