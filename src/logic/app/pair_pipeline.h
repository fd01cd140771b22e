// One pair from its two columns to its graph, in the steps that every user of a pair graph
// takes (the pair runs, the graph window, velmora-batch, the tests and the benchmarks):
// extract the kept pairs, compute the statistics, lay out the graph, draw it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "app/app_state.h"
#include "platform/surface.h"
#include "stats/pair_statistics.h"

// Extract and compute: the layout takes the columns and the logarithmic-axis flags, the kept
// pairs of columns x and y go to state.sample (perturbed while a resampling run is active)
// and every statistic to state.result. Returns the statistics' outcome, for the caller to
// report.
StatisticsOutcome analysePair(AppState& state, int16_t xColumn, int16_t yColumn);

// Whether the analysed pair has the four kept pairs a graph and a results row need.
bool pairHasGraph(const AppState& state);

// Lay out: the ranges from the kept pairs, the standard style, frame and ticks, the point
// count, for the pair graph of the analysed pair, or for its Bland-Altman or bias graph when
// that is the layout's kind.
void layOutPairGraph(AppState& state);

// The kept pairs of the analysed pair (after any deletions).
std::span<const double> keptX(const AppState& state);
std::span<const double> keptY(const AppState& state);

// Draw: the graph of layout.plotKind on the surface with the drawing state as it stands (PIC
// output included when picEnabled is set): the pair graph, a resampling plot, or the
// Bland-Altman graph of the kept pairs. Drawing
// rewrites the layout's ranges to the ticks it chose, so a second draw starts from those.
void drawGraph(Surface& surface, AppState& state);

// The kept pairs the settings' outlier test flags (indices into keptX, keptY), ascending.
std::vector<int> flaggedPairs(const AppState& state);

// The pair graph with the flagged pairs marked.
void drawPairGraphWithMarks(Surface& surface, AppState& state);
