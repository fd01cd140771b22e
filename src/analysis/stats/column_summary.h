// What the two-sample tests need of one whole worksheet column. They compare every non-empty
// cell of the two columns as it stands (no filter, logarithm, perturbation or point deletion
// reaches them), so a summary depends on its column alone and serves every pair the column
// is in. The summaries of a worksheet are kept beside it and passed to the statistics.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "worksheet/worksheet.h"

struct ColumnSummary {
  bool ready = false;
  // Rows 0 .. rowCount-1 as they were when the summary was made. A summary is used only while
  // its column equals this copy bit for bit, so a worksheet whose cells change (one built by
  // hand in a test) is never given a stale one.
  std::vector<double> cells;
  std::vector<double> sorted;  // the non-empty cells, ascending
  // The row of each entry of sorted; equal values in row order, so that the rows of any
  // subset, taken in this order, are the order a stable sort of that subset gives.
  std::vector<int16_t> sortedRows;
  // meanAndVariance of the non-empty cells in row order.
  double mean = 0.0;
  double variance = 0.0;
};

// The two-sample results (Mann-Whitney, Welch) of the last pair of columns computed from the
// summaries. They depend on the two whole columns alone, so a run that takes the same pair
// again (the resampling run, once per iteration) gets them without computing them again.
struct TwoSampleResults {
  bool valid = false;
  int16_t xColumn = 0, yColumn = 0;
  uint64_t generation = 0;  // of the summaries they came from
  double mannWhitneyZ = 0.0, mannWhitneyP = 0.0, unpairedT = 0.0, unpairedP = 0.0;
  int16_t unpairedNx = 0, unpairedNy = 0;
};

// The summaries of one worksheet's columns, each made when a pair first needs it.
struct ColumnSummaries {
  std::vector<ColumnSummary> columns;  // one per column of the worksheet, or none yet
  // Counts the summaries made anew: results taken from summaries of an earlier generation
  // may describe other cells.
  uint64_t generation = 0;
  TwoSampleResults lastPair;
};

// Copies the non-empty cells of rows 0 .. rows-1, in row order, to the front of out (at least
// rows entries); returns how many there are.
int16_t nonEmptyCells(std::span<const double> column, int16_t rows, std::span<double> out);

// Makes summary describe the non-empty cells of rows 0 .. rows-1 of column, unless it already
// was made from these very cells; a fresh one costs a sort, a current one a comparison of the
// column with the summary's copy. Returns false, the summary left not ready, when the memory
// for it cannot be had.
bool refreshColumnSummary(std::span<const double> column, int16_t rows, ColumnSummary& summary);

// The summary of a column of sheet, brought up to date in summaries (which start anew when
// they were made for a worksheet of another width); null when there is no memory for it.
const ColumnSummary* currentSummary(const Worksheet& sheet, ColumnSummaries& summaries,
                                    int16_t column);
