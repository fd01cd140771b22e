// What the desktop program keeps beside the records of a run: the kept options, the open
// panel, the rows of the last run for the Results window, the agreement figures computed,
// the deletions that can be undone and what the graph window shows over the graph.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/preferences.h"
#include "platform/window_system.h"
#include "plot/plot_layout.h"
#include "report/html_report.h"
#include "stats/pair_result.h"

// One row of the last Calc All or Shoestrap run, as the results file got it.
struct RunRow {
  int16_t a = 0, b = 0;              // selection entries
  int16_t xColumn = 0, yColumn = 0;  // worksheet columns of entries a and b
  PairResult result;
};

// A point taken out in the graph window: where it stood among the kept pairs.
struct DeletedPoint {
  int index = 0;
  double x = 0, y = 0;
};

struct DesktopState {
  KeptPreferences kept;
  WindowHandle mainWindow = kNoWindow;
  // The panel while it is open, so that a menu entry can end it with its command.
  DialogControls* openPanel = nullptr;
  std::string menuFile;  // the file of the menu entry that ended the panel (a recent file)

  // The last run's rows and its mode.
  std::vector<RunRow> runRows;
  TestMode runMode = TestMode::Regression;
  std::string runName;  // "Calc All" or "Shoestrap"; empty: no run yet
  // Agreement figures by worksheet columns (x, y), as Agreement or Report computed them.
  std::map<std::pair<int, int>, std::vector<ReportFigure>> agreement;

  // Deletions in the current pair's graph, the last one last; a new pair run clears them.
  std::vector<DeletedPoint> deleted;
  int16_t deletedXColumn = -1, deletedYColumn = -1;

  // The records the last screen paint of a graph started from: copying and saving the graph
  // draw it from them, as the screen did.
  PlotLayout paintLayout;
  DrawingState paintDrawing;
  bool painted = false;

  // Over the graph on screen: "pair 3 of 1770" during Calc All with graphs.
  std::string pairCounter;
  // The current pair's records were left by the perturbed iterations of a resampling run.
  bool recordsPerturbed = false;
};
