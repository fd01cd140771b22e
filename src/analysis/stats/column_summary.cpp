#include "stats/column_summary.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "stats/probability.h"
#include "stats/kernels/sorting.h"

int16_t nonEmptyCells(std::span<const double> column, int16_t rows, std::span<double> out) {
  int16_t count = 0;
  for (int r = 0; r < rows; ++r) {
    const double value = column[static_cast<std::size_t>(r)];
    if (value == kEmptyCell) continue;
    out[static_cast<std::size_t>(count)] = value;
    ++count;
  }
  return count;
}

namespace {

// Compared as bytes: a summary of other bits (a NaN payload, the sign of a zero) is no
// summary of this column.
bool isCurrent(std::span<const double> column, int16_t rows, const ColumnSummary& summary) {
  const std::size_t rowSpan = static_cast<std::size_t>(rows);
  return summary.ready && summary.cells.size() == rowSpan &&
         std::memcmp(summary.cells.data(), column.data(), rowSpan * sizeof(double)) == 0;
}

}  // namespace

bool refreshColumnSummary(std::span<const double> column, int16_t rows,
                          ColumnSummary& summary) {
  const std::size_t rowSpan = static_cast<std::size_t>(rows);
  if (isCurrent(column, rows, summary)) return true;
  summary.ready = false;
  std::vector<double> rowsOf;
  std::vector<double> scratch;
  std::vector<double> scratchRows;
  try {
    summary.cells.assign(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(rowSpan));
    summary.sorted.assign(rowSpan, 0.0);
    summary.sortedRows.assign(rowSpan, 0);
    rowsOf.assign(rowSpan, 0.0);
    scratch.assign(rowSpan, 0.0);
    scratchRows.assign(rowSpan, 0.0);
  } catch (const std::bad_alloc&) {
    summary = ColumnSummary{};
    return false;
  }
  // The moments are summed in row order, exactly as unpairedTTest sums them; then the cells
  // are sorted in place with their rows (the sort is stable: equal values stay in row order).
  std::size_t count = 0;
  for (int r = 0; r < rows; ++r) {
    const double value = column[static_cast<std::size_t>(r)];
    if (value == kEmptyCell) continue;
    summary.sorted[count] = value;
    rowsOf[count] = r;
    ++count;
  }
  summary.sorted.resize(count);
  summary.sortedRows.resize(count);
  meanAndVariance(summary.sorted, summary.mean, summary.variance);
  sortPairs(summary.sorted, rowsOf, scratch, scratchRows);
  for (std::size_t i = 0; i < count; ++i) summary.sortedRows[i] = static_cast<int16_t>(rowsOf[i]);
  summary.ready = true;
  return true;
}

const ColumnSummary* currentSummary(const Worksheet& sheet, ColumnSummaries& summaries,
                                    int16_t column) {
  try {
    if (summaries.columns.size() != sheet.values.size()) {
      summaries.columns.assign(sheet.values.size(), ColumnSummary{});
      ++summaries.generation;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const std::size_t c = static_cast<std::size_t>(column);
  ColumnSummary& summary = summaries.columns[c];
  if (isCurrent(sheet.values[c], sheet.rowCount, summary)) return &summary;
  ++summaries.generation;
  return refreshColumnSummary(sheet.values[c], sheet.rowCount, summary) ? &summary : nullptr;
}
