// Worksheets for the statistics tests, built in memory with the store's sizes.
#pragma once

#include <cstddef>
#include <vector>

#include "worksheet/worksheet.h"

// rowCount rows and columnCount columns, every cell empty, arrays sized as the store sizes them.
inline Worksheet makeStatsWorksheet(int rowCount, int columnCount) {
  Worksheet sheet;
  sheet.rowCount = static_cast<int16_t>(rowCount);
  sheet.columnCount = columnCount;
  const std::size_t rows = static_cast<std::size_t>(rowCount);
  sheet.values.assign(static_cast<std::size_t>(columnCount) + 1,
                      std::vector<double>(rows + 1, kEmptyCell));
  sheet.worksheetAllocated = 1;
  return sheet;
}

// Writes cells into column c from row firstRow on and raises lastDataRow to cover them.
inline void fillColumn(Worksheet& sheet, int column, const std::vector<double>& cells,
                       int firstRow = 1) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::size_t row = static_cast<std::size_t>(firstRow) + i;
    sheet.values[static_cast<std::size_t>(column)][row] = cells[i];
    if (cells[i] != kEmptyCell && static_cast<int>(row) > sheet.lastDataRow) {
      sheet.lastDataRow = static_cast<int16_t>(row);
    }
  }
}
