// The runs that analyse pairs: one pair, the first pair (Calculate), all pairs (Calc All)
// and the resampling run (Shoestrap).
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "platform/window_system.h"

// Extracts and computes the pair, then shows its graph unless the options forbid it or
// showGraph is false (a graph that no one sees and whose files a later one rewrites).
void runPair(WindowSystem& ws, AppState& state, WindowHandle owner, int16_t xColumn,
             int16_t yColumn, bool showGraph = true);

// runPair for the selection entries a and b as (x, y), or as (y, x) with switchAxes; a
// missing entry stands for column 0.
void runOrderedPair(WindowSystem& ws, AppState& state, WindowHandle owner, int a, int b,
                    bool showGraph = true);

// Calculate: the first selected pair with its graph (the selection list first when fewer
// than two variables are selected). Beeps without a worksheet.
void runFirstPair(WindowSystem& ws, AppState& state, WindowHandle owner);

// Selects every column up to the last labelled one, column 0 included: what Calc All runs
// when fewer than two variables are selected.
void selectAllLabelledColumns(Worksheet& sheet);

// Index of the last selected entry.
int lastSelectedIndex(const Worksheet& sheet);

// Agreement: the first selected pair as Calculate runs it, its graph the Bland-Altman graph of
// the kept pairs (deletions, Print and PIC files then act on that graph).
void runFirstPairAgreement(WindowSystem& ws, AppState& state, WindowHandle owner);
// The same with the bias graph of the pair (the Deming bias over the range with its band).
void runFirstPairBias(WindowSystem& ws, AppState& state, WindowHandle owner);

// Calc All: every pair a < b of the selected variables (all columns up to the last labelled
// one when fewer than two are selected), one results row per pair with more than three
// points and p <= maxP, into the file at state.resultsPath. Escape in a graph ends the run.
void runAllPairs(WindowSystem& ws, AppState& state, WindowHandle owner);

// Shoestrap: the first pair of a new selection, then `iterations` perturbed runs with one
// results row each, then the four sorted samples and the deviate histogram as graphs.
// Leaves testMode Regression, noGraph 0, plotKind PairGraph.
void runResampling(WindowSystem& ws, AppState& state, WindowHandle owner);
