// The resampling plots: the sorted slopes, intercepts, Pearson r and Spearman rs of all
// iterations with their 95, 50 and 5 % values (PlotKind Slope to Spearman), and the histogram
// of the perturbation deviates (Histogram).
#pragma once

#include "core/analysis_settings.h"
#include "platform/surface.h"
#include "plot/plot_layout.h"
#include "stats/pair_result.h"
#include "stats/pair_sample.h"
#include "worksheet/worksheet.h"

// Sets the layout's ranges, style and frame for layout.plotKind, draws the axes and the plot
// from layout.distributionValues (n = plotPointCount + 1 sorted values for the sorted-sample
// kinds, the kHistogramBins + 1 histogram entries for Histogram). The surface pen in force
// before is put back. Draws nothing and returns false for another kind or fewer values than
// the kind needs (the sorted-sample kinds need at least 20, the 5 % mark being value
// n / 20 - 1).
bool drawBootstrapPlot(Surface& surface, DrawingState& state, PlotLayout& layout,
                       const AnalysisSettings& settings, const Perturbation& perturbation,
                       const PairResult& result, const Worksheet& sheet);
