// The bias graph of a pair: the differences y − x of the kept pairs against x, the Deming
// line's bias b0 + (b1 − 1)·x over the range of x with its pointwise jackknife band at the
// chosen confidence level, the allowable bias as lines, and the verdicts at the decision levels.
#pragma once

#include <span>
#include <vector>

#include "core/analysis_settings.h"
#include "platform/surface.h"
#include "plot/plot_layout.h"
#include "stats/agreement/agreement.h"
#include "worksheet/worksheet.h"

struct BiasGraph {
  std::vector<double> x, differences;  // every kept pair
  std::vector<int> flagged;            // the pairs the outlier test flags
  bool excluded = false;               // the line rests on the pairs not flagged
  int n = 0;                           // pairs the line rests on
  double confidence = 0.95;
  BiasBand band;                       // of the Deming line
  std::vector<LevelAcceptance> acceptance;
  // The allowable bias drawn: (x, +allowable at x) from the lowest to the highest x; empty
  // without an allowable bias.
  std::vector<std::pair<double, double>> allowable;
};

// The graph of the kept pairs x[i], y[i] as the settings ask for it.
BiasGraph biasGraph(std::span<const double> x, std::span<const double> y,
                    const AnalysisSettings& settings);

// The allowable bias at x from the levels' allowable biases: linear between the levels, and
// beyond the end levels a percentage stays a percentage of x and an absolute bias stays.
double allowableBiasAt(const std::vector<LevelAcceptance>& levels,
                       const std::vector<AllowableBias>& allowable, double x);

// Ranges over the points, the band and the allowable lines by the pair graph's rule; linear
// axes and the pair graph's style.
void prepareBiasLayout(const BiasGraph& graph, const AnalysisSettings& settings,
                       PlotLayout& layout);

// Axes, points, outlier marks, zero line, band, bias line, allowable lines, titles and legend.
void drawBiasGraph(Surface& surface, DrawingState& state, PlotLayout& layout,
                   const BiasGraph& graph, const AnalysisSettings& settings,
                   const Worksheet& sheet);
