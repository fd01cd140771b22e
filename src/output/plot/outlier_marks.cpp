#include "plot/outlier_marks.h"

void drawOutlierMarks(Surface& surface, DrawingState& state, const PlotLayout& layout,
                      std::span<const double> px, std::span<const double> py,
                      std::span<const int> flagged) {
  if (flagged.empty()) return;
  const Pen previous = surface.pen();
  surface.setPen(graphPen(layout, kOutlierPen));
  // Three times the points' half size (axes.cpp: plotWidth / 200).
  const double half = 3.0 * layout.plotWidth / 200;
  for (const int i : flagged) {
    if (i < 0 || static_cast<std::size_t>(i) >= px.size() || static_cast<std::size_t>(i) >= py.size())
      continue;
    const double x = px[static_cast<std::size_t>(i)], y = py[static_cast<std::size_t>(i)];
    if (!xHasWorldPosition(layout, x) || !yHasWorldPosition(layout, y)) continue;
    const double wx = xToWorld(layout, toFloat(x)), wy = yToWorld(layout, toFloat(y));
    // World y units are outputWidth / outputHeight times as long as x units (plotSquare).
    const double dy = state.outputHeight > 0 ? half * state.outputWidth / state.outputHeight : half;
    plotSquare(surface, state, wx, wy, half);
    plotMoveTo(surface, state, wx - half, wy - dy);
    plotLineTo(surface, state, wx + half, wy + dy);
    plotMoveTo(surface, state, wx - half, wy + dy);
    plotLineTo(surface, state, wx + half, wy - dy);
  }
  surface.setPen(previous);
}
