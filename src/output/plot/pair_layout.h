// The layout of a pair graph: which columns and scales it shows, its ranges from the kept
// pairs, style, frame and ticks. The pair run, point deletion and velmora-batch share it.
#pragma once

#include <cstdint>

#include "core/analysis_settings.h"
#include "core/pair_run_state.h"
#include "plot/plot_layout.h"
#include "stats/pair_sample.h"

// Columns and logarithmic-axis flags of the pair about to be extracted.
void beginPairLayout(const AnalysisSettings& settings, PlotLayout& layout, int16_t xColumn,
                     int16_t yColumn);

// Ranges from the kept pairs: extremes found from -1e21 / 1e21 with strict comparisons, the
// lower ends forced to 0 on linear axes when asked, the upper ends times 1.05, stored as
// floats (held within the float range). With no points the ranges stay inverted
// (1e21 .. -1.05e21).
void recomputeRanges(const PairSample& sample, const AnalysisSettings& settings,
                     PairRunState& run, PlotLayout& layout);

// Everything a pair graph needs after extraction: the ranges above, the colours and pens,
// the frame 1499 / 1499 / 8000 / 6999, the tick directions and counts, the point count.
void preparePairLayout(const PairSample& sample, const AnalysisSettings& settings,
                       PairRunState& run, PlotLayout& layout);
