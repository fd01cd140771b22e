// The Bland-Altman graph of the kept pairs: their means on x, their differences on y, lines at
// 0, at the bias and at both limits of agreement, the confidence limits of those three, and a
// legend with the figures. Drawn through the primitives and frame of the pair graph.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "platform/surface.h"
#include "plot/plot_layout.h"
#include "stats/agreement/bland_altman.h"
#include "stats/agreement/agreement.h"
#include "stats/agreement/deming_jackknife.h"
#include "worksheet/worksheet.h"

// What the graph shows of the first n kept pairs.
struct BlandAltmanGraph {
  DifferenceScale scale = DifferenceScale::Absolute;
  std::vector<double> means, differences;
  BlandAltman analysis;
  // The bias of the Deming line (ratio varianceRatio, jackknife limits) at the settings'
  // decision levels, the first three of which the legend shows.
  std::vector<LevelBias> decisionBias;
  // The pairs the settings' outlier test flags (indices into means), whether the figures were
  // computed without them, and the verdicts at the decision levels when an allowable bias is
  // given (the bias table then shows the intervals at the chosen confidence level).
  std::vector<int> flagged;
  bool excluded = false;
  std::vector<LevelAcceptance> acceptance;
  double confidence = 0.95;
};

// The graph of the kept pairs x[i], y[i] on the scale the settings ask for, with the bias
// table of their decision levels.
BlandAltmanGraph blandAltmanGraph(std::span<const double> x, std::span<const double> y,
                                  const AnalysisSettings& settings);

// Ranges by the pair graph's rule (the smallest value, 1.05 × the largest) over the points and
// every horizontal line the graph draws, linear axes, and the pair graph's style, frame and
// ticks; the layout's columns stay as they are.
void prepareBlandAltmanLayout(const BlandAltmanGraph& graph, const AnalysisSettings& settings,
                              PlotLayout& layout);

// Axes (which rewrite the ranges), the points, the titles of the layout's columns, the legend
// and the lines. The surface pen in force before is put back.
void drawBlandAltmanGraph(Surface& surface, DrawingState& state, PlotLayout& layout,
                          const BlandAltmanGraph& graph, const AnalysisSettings& settings,
                          const Worksheet& sheet);
