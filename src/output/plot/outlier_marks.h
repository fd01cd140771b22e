// The mark of a flagged (aberrant) pair on a graph: a larger square in the limits' red with a
// cross through the point, so it shows on the pair, Bland-Altman and bias graphs alike.
#pragma once

#include <span>

#include "platform/surface.h"
#include "plot/plot_layout.h"

// The pen of the marks: the limits of agreement's red, two units wide.
inline constexpr TablePen kOutlierPen{12, 2};

// Marks the points (px[i], py[i]) of the flagged indices that lie in the layout's range. The
// surface pen in force before is put back.
void drawOutlierMarks(Surface& surface, DrawingState& state, const PlotLayout& layout,
                      std::span<const double> px, std::span<const double> py,
                      std::span<const int> flagged);
