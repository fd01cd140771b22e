#include "app/graph_print.h"

#include "app/pair_pipeline.h"
#include "app/results_output.h"
#include "plot/bland_altman_plot.h"
#include "plot/scatter_plot.h"
#include "stats/pair_statistics.h"

void printGraph(WindowSystem& ws, AppState& state, WindowHandle owner,
                const std::string& proposedFile) {
  std::unique_ptr<PrintJob> job = ws.beginPrint(owner, "Print: Printing", proposedFile);
  if (!job) return;
  Surface& page = job->surface();
  // The page surface places the picture in the top part of the sheet itself; the drawing
  // sees the whole page extent.
  state.drawing.baseTextHeight = truncToInt16(page.defaultFontHeight());
  state.drawing.outputWidth = truncToInt16(page.width());
  state.drawing.outputHeight = truncToInt16(page.height());
  if (state.layout.plotKind == PlotKind::BlandAltman || state.layout.plotKind == PlotKind::Bias)
    drawGraph(page, state);
  else
    drawPairGraphWithMarks(page, state);
  job->endPage();
  // Printed to a file, the page is written whole or not at all.
  OutputFailure failure;
  if (!job->finish(failure)) showOutputFailure(ws, owner, failure);
}
