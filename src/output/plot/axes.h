// Axes, ticks and scales: the decimal tick routine and the frame, axes and points of a graph.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/surface.h"
#include "plot/plot_layout.h"

// Starting exponent of the tick search: -1 for 0, otherwise floor(log10 |v|) - 1 computed
// as trunc(log10 |v|) - 1, one less again when |v| < 1.
int decomposeDecade(double v);

// Chooses ticks with short decimal steps (1, 2, 2.5, 5 on a linear axis; 1-2-5, 1-3 or 1 per
// decade on a logarithmic one), fills the table (values beyond the count -999; natural
// logarithms on a logarithmic axis; labels with "%.*lf" when makeLabels) and rewrites
// [min, max] to the first and last tick and count to the number of ticks (left unchanged
// when eight ticks do not reach max). Returns logFlag, cleared when the range is not wholly
// positive. Ends for every input; a range with no room between its ends is first widened
// around its middle.
uint8_t computeTicks(TickTable& table, int16_t& count, float& min, float& max, uint8_t logFlag,
                     bool makeLabels);

// White plot area, x and y axes with ticks and labels, top and right frame lines; rewrites
// both ranges, tick counts and log flags of the layout.
void drawAxes(Surface& surface, DrawingState& state, PlotLayout& layout);

// The first plotPointCount points as squares (or as their numbers 1, 2, ... when
// numberedPoints), placed against the x range the axis labels were drawn with. A point
// without a place on a logarithmic axis is left out.
void drawPoints(Surface& surface, DrawingState& state, const PlotLayout& layout,
                const std::vector<double>& pointX, const std::vector<double>& pointY,
                bool numberedPoints);
