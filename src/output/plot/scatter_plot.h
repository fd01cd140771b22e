// The pair graph: axis titles, the legend of eleven results, the regression line, the X=Y
// line and the 95 % band of the line, over the frame, axes and points.
#pragma once

#include <string>

#include "core/analysis_settings.h"
#include "platform/surface.h"
#include "plot/plot_layout.h"
#include "stats/pair_result.h"
#include "stats/agreement/passing_bablok.h"
#include "stats/pair_sample.h"
#include "worksheet/worksheet.h"

// Half-width of the 95 % band of the line at abscissa x for a computed pair; the program
// passes confidenceHalfWidth (stats/pair_statistics.h).
using BandHalfWidth = double (*)(const PairResult& result, double x);

// Titles of the layout's columns, the legend, and the lines the settings ask for, against
// the ranges as the axes left them; given a Passing-Bablok line, also that line (magenta) and
// its slope in the legend's free place. The surface pen in
// force before is put back.
void drawPairAnnotations(Surface& surface, DrawingState& state, const PlotLayout& layout,
                         const PairResult& result, const AnalysisSettings& settings,
                         const Worksheet& sheet, BandHalfWidth bandHalfWidth,
                         const PassingBablok* passingBablokLine = nullptr);

// The whole pair graph as the graph window, printing and the batch plot draw it: axes
// (which rewrite the ranges), the kept pairs of sample, then the annotations with the column
// names of sheet.
void drawPairGraph(Surface& surface, DrawingState& state, PlotLayout& layout,
                   const PairResult& result, const AnalysisSettings& settings,
                   const Worksheet& sheet, const PairSample& sample, BandHalfWidth bandHalfWidth);
