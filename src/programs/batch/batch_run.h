// What the velmora-batch pair runs (calc-all, shoestrap) share: the panel's run options on
// the command line, loading the worksheet as Load does, running the command over the batch
// window system, and reporting the results table, the machine-readable table, the graph
// files and the warnings.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/app_state.h"
#include "batch/method_study_options.h"
#include "batch/pair_options.h"
#include "platform/window_system.h"

struct RunOptions {
  PairOptions pair;
  GraphOptions graph;
  std::string mode = "regression";  // paired, nonpaired or regression
  double maxP = 1.0;
  bool spearmanP = false;
  int iterations = 200;             // 21..2500, the panel's range
  double randomize = 10.0;
  std::string results = kResultsFileName;  // "-": standard output; "none": no file
  std::string table;                // csv, tsv or json; empty: no machine-readable table
  std::string tableOut = "-";       // where the table goes
  bool agreement = false;           // the table also carries the agreement figures of each pair
  std::vector<double> decisionLevels;  // their bias at these levels of x
  MethodStudyOptions study;         // with --agreement: the study's figures beyond the lines
  std::string graphs;               // folder for the graph files; empty: no graphs
  std::string formats = "pic";      // comma-separated: pic, png, svg, pdf
  int width = 1280, height = 960;   // client size of every graph
};

// The test mode of --mode: paired, nonpaired or regression.
TestMode testModeOf(const std::string& mode);

// --mode, --max-p, --spearman-p, --iterations, --randomize, --results, --table, --table-out,
// --agreement, --decision-levels, the study's options (method_study_options.h), --graphs,
// --format, --width, --height.
void addRunOptions(CLI::App& command, RunOptions& options);

// Sets the panel's fields from the options and reads the worksheet as Load leaves it. With
// --graphs every graph is saved under its pair's name (autoSave) in that folder, which is
// created; without, no graph is drawn (noGraph). On failure prints one line to stderr and
// gives the exit code (1: the worksheet cannot be read; 2: a usage error; 3: the graph folder
// cannot be made).
bool prepareBatchRun(const RunOptions& options, AppState& state, int& exitCode);

using PairRunCommand = void (*)(WindowSystem&, AppState&, WindowHandle);

enum class BatchRunKind { kCalcAll, kShoestrap };

// Runs the command. Standard output gets the results table as it is written (plain line
// ends, names in UTF-8 without control characters), unless the results file is standard
// output itself or the machine-readable table goes there instead; stderr gets the warnings
// and where the files went. Returns the exit code: 3 when an output could not be written
// completely, 1 when calc-all found no pair of four usable points, else 0.
int executeBatchRun(const RunOptions& options, AppState& state, std::vector<int> listColumns,
                    PairRunCommand run, BatchRunKind kind);
