#include "support/worksheet_checks.h"

bool readOutcomeIsSound(bool read, const Worksheet& sheet, const std::string& reason) {
  if (!read) return sheet.worksheetAllocated == 0 && sheet.values.empty() && !reason.empty();
  const auto columns = static_cast<std::size_t>(sheet.columnCount);
  const auto rows = static_cast<std::size_t>(sheet.rowCount);
  if (sheet.worksheetAllocated != 1 || !reason.empty() || sheet.values.size() != columns + 1 ||
      sheet.columnNames.size() != columns + 1 || sheet.selection.size() != 2 * columns + 2) {
    return false;
  }
  for (const auto& column : sheet.values) {
    if (column.size() != rows + 1 || column[rows] != kEmptyCell) return false;
  }
  for (double v : sheet.values[columns]) {
    if (v != kEmptyCell) return false;
  }
  return sheet.lastDataRow >= 0 && sheet.lastDataRow < sheet.rowCount &&
         sheet.lastLabelledColumn >= 0 && sheet.lastLabelledColumn < sheet.columnCount;
}
