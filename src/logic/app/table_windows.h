// The Results and Data windows: the rows of the last Calc All or Shoestrap run as a sortable
// table, and the loaded worksheet as a read-only grid, with what the user can do in them.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/window_system.h"

// The Results table: the results file's columns for the run's mode with the columns' full
// names, each value shown as the file rounds it and in full on hover, then the agreement
// figures of the pairs that Agreement or Report computed.
TableView resultsTable(const AppState& state);

// The Data grid: one row per worksheet row (0 .. lastDataRow), a column per worksheet column
// up to the last labelled one; the selected columns marked; for the pair analysed last, the
// rows it left out (no number, above Max X/Y, not positive under a logarithm) and the rows
// deleted in its graph greyed, with the reason on hover.
TableView dataTable(const AppState& state);

// Why row r was not among the kept pairs of the pair analysed last; empty when it was kept
// (or no pair was analysed).
std::string rowLeftOutReason(const AppState& state, int row);

// The rows as text: the heading line, then the given rows of the table, their cells separated
// by tabs (tsv) or by commas with quotes where a cell needs them (csv); lines end in LF.
std::string tableText(const TableView& table, const std::vector<int>& rows, char separator);

// View > Results and View > Data. Without a run (without a worksheet) the status area says so.
void showResultsWindow(WindowSystem& ws, AppState& state, WindowHandle owner);
void showDataWindow(WindowSystem& ws, AppState& state, WindowHandle owner);

// File > Save results as...: the results file copied to a file the user names, or the
// Results table as CSV or TSV by the chosen name's extension. A failure shows the output
// error box.
void saveResultsAs(WindowSystem& ws, AppState& state, WindowHandle owner);

// Collects the rows of a run into state.desktop while the results file gets them.
void beginRunRows(AppState& state, const char* runName);
