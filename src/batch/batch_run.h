// What the velmora-batch pair runs (calc-all, shoestrap) share: the panel's run options on
// the command line, loading the worksheet as Load does, running the command over the batch
// window system, and reporting the results table and the graph files.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/app_state.h"
#include "batch/pair_options.h"
#include "platform/window_system.h"

struct RunOptions {
  PairOptions pair;
  GraphOptions graph;
  std::string mode = "regression";  // paired, nonpaired or regression
  double maxP = 1.0;
  bool spearmanP = false;
  int iterations = 200;  // clamped to 21..2500 as the panel does
  double randomize = 10.0;
  std::string results = kResultsFileName;
  std::string graphs;                    // folder for the graph files; empty: no graphs
  std::string formats = "pic";           // comma-separated: pic, png, svg, pdf
  int width = 1280, height = 960;        // client size of every graph
};

// The test mode of --mode: paired, nonpaired or regression.
TestMode testModeOf(const std::string& mode);

// --mode, --max-p, --spearman-p, --iterations, --randomize, --results, --graphs, --format,
// --width, --height.
void addRunOptions(CLI::App& command, RunOptions& options);

// Sets the panel's fields from the options and reads the worksheet as Load leaves it. With
// --graphs every graph is saved under its pair's name (autoSave) in that folder, which is
// created; without, no graph is drawn (noGraph). On failure prints one line to stderr and
// gives the exit code (1: the worksheet cannot be read or the folder made; 2: a usage error).
bool prepareBatchRun(const RunOptions& options, AppState& state, int& exitCode);

using PairRunCommand = void (*)(WindowSystem&, AppState&, WindowHandle);

// Runs the command; then prints the results table to stdout and says where the graphs went.
// Returns 1 when the run reported a failure (the table is then not printed), else 0.
int executeBatchRun(const RunOptions& options, AppState& state, std::vector<int> listColumns,
                    PairRunCommand run);
