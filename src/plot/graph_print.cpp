#include "plot/graph_print.h"

#include <span>

#include "plot/bland_altman_plot.h"
#include "plot/scatter_plot.h"
#include "stats/pair_statistics.h"

void printGraph(WindowSystem& ws, AppState& state, WindowHandle owner) {
  std::unique_ptr<PrintJob> job = ws.beginPrint(owner, "Print: Printing");
  if (!job) return;
  Surface& page = job->surface();
  // The page surface places the picture in the top part of the sheet itself; the drawing
  // sees the whole page extent.
  state.drawing.baseTextHeight = truncToInt16(page.defaultFontHeight());
  state.drawing.outputWidth = truncToInt16(page.width());
  state.drawing.outputHeight = truncToInt16(page.height());
  if (state.layout.plotKind == kBlandAltmanPlot) {
    const auto n = static_cast<std::size_t>(state.sample.pointCount);
    drawBlandAltmanGraph(page, state.drawing, state.layout,
                         blandAltmanGraph(std::span(state.worksheet.pointX).first(n),
                                          std::span(state.worksheet.pointY).first(n),
                                          state.settings),
                         state.settings, state.worksheet);
  } else {
    drawPairGraph(page, state.drawing, state.layout, state.result, state.settings,
                  state.worksheet, confidenceHalfWidth);
  }
  job->endPage();
  job->endDocument();
}
