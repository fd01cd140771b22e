// What the two-sample tests need of one whole worksheet column. They compare every non-empty
// cell of the two columns as it stands (no filter, logarithm, perturbation or point deletion
// reaches them), so this depends on the column alone and serves every pair the column is in.
#pragma once

#include <cstdint>
#include <vector>

struct ColumnSummary {
  bool ready = false;
  // Rows 0 .. rowCount-1 as they were when the summary was made. The reader is the only
  // writer of cells, so a loaded worksheet never changes under its summaries; a summary is
  // still used only while its column equals this copy bit for bit, so no other writer (a
  // test that builds a worksheet by hand) can ever be given a stale one.
  std::vector<double> cells;
  std::vector<double> sorted;  // the non-empty cells, ascending
  // The row of each entry of sorted; equal values in row order, so that the rows of any
  // subset, taken in this order, are the order a stable sort of that subset gives.
  std::vector<int16_t> sortedRows;
  // meanAndVariance of the non-empty cells in row order.
  double mean = 0.0;
  double variance = 0.0;
};
