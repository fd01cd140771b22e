// The whole state of the program: one instance of every record, owned by main.
#pragma once

#include <cstdint>
#include <string>

#include "app/desktop_state.h"
#include "core/analysis_settings.h"
#include "core/pair_run_state.h"
#include "core/program_identity.h"
#include "plot/plot_layout.h"
#include "report/file_digest.h"
#include "report/results_file.h"
#include "stats/column_summary.h"
#include "stats/pair_result.h"
#include "stats/pair_sample.h"
#include "stats/kernels/statistics_workspace.h"
#include "worksheet/worksheet.h"

struct AppFlags {
  int16_t dataLoaded = 0;        // a worksheet was chosen and handed to the reader
  int16_t stopRequested = 0;     // the user asked the all-pairs run to stop
  std::string currentFileName;   // path of the loaded worksheet
  std::string startDirectory;    // current directory when the main window was created
  int32_t startCount = 0;        // program starts, kept in the settings file
  int16_t mainClientWidth = 0, mainClientHeight = 0;
  std::string fileDialogPath;    // the open dialog's name buffer, kept between dialogs
  std::string chosenPath;        // copy of it after every dialog
  // A worksheet handed over from outside (the command line, a drop on the main window): the
  // panel's next turn loads it as Load does instead of showing the panel.
  std::string fileToLoad;
};

struct AppState {
  AnalysisSettings settings;
  Worksheet worksheet;
  ColumnSummaries summaries;      // of the worksheet's columns, shared by its pairs
  StatisticsWorkspace workspace;  // scratch of the statistics of one pair
  PairSample sample;
  Perturbation perturbation;
  PairResult result;
  PlotLayout layout;
  DrawingState drawing;
  AppFlags flags;
  PairRunState run;
  ResultsFile results;
  // Size and SHA-256 of the bytes the worksheet was read from (empty until a Load), which the
  // study report names.
  FileDigest worksheetDigest;
  std::string resultsPath = kResultsFileName;  // where Calc All and Shoestrap report
  // Threads of a Calc All without graphs: 0 one per hardware thread, 1 the plain loop.
  int calcAllThreads = 0;
  DesktopState desktop;
  // The pair runs compute the line's limits and band; a Calc All that shows none of them (no
  // graphs, no table of its rows) leaves them out while it runs.
  bool lineLimitsWanted = true;
};
