#include "worksheet/worksheet.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "worksheet/name_text.h"

namespace {

constexpr int32_t kMaxColumns = kMaxWorksheetColumns;
constexpr int32_t kMaxRows = kMaxWorksheetRows;

const char kDefaultName[] = " Noname";

}  // namespace

bool createWorksheet(Worksheet& sheet, int32_t rowCount, int32_t columnCount,
                     std::string& reason) {
  if (rowCount < 1 || rowCount > kMaxRows || columnCount < 1 || columnCount > kMaxColumns) {
    reason = "the declared range of " + std::to_string(columnCount) + " columns and " +
             std::to_string(rowCount) + " rows is outside 1 to " + std::to_string(kMaxColumns) +
             " columns and 1 to " + std::to_string(kMaxRows) + " rows";
    return false;
  }
  // Built aside and moved in, so that a failed allocation leaves the sheet as it was.
  // Every array has one entry beyond the range (column columnCount, row rowCount), which
  // stays empty.
  Worksheet built;
  try {
    const std::size_t rows = static_cast<std::size_t>(rowCount);
    const std::size_t columns = static_cast<std::size_t>(columnCount);
    built.columnNames.assign(columns + 1, kDefaultName);
    built.values.assign(columns + 1, std::vector<double>(rows + 1, kEmptyCell));
    built.selection.assign(2 * columns + 2, 0);
  } catch (const std::bad_alloc&) {
    reason = "there is not enough memory for the declared range of " +
             std::to_string(columnCount) + " columns and " + std::to_string(rowCount) + " rows";
    return false;
  }
  built.rowCount = static_cast<int16_t>(rowCount);
  built.columnCount = columnCount;
  built.lastDataRow = 0;
  built.lastLabelledColumn = 0;
  built.worksheetAllocated = 1;
  sheet = std::move(built);
  return true;
}

void releaseWorksheet(Worksheet& sheet) {
  sheet = Worksheet{};
}

void noteRowLabel(std::vector<RowLabel>& labels, int row, int column, std::string_view text) {
  if (row < 1 || row >= kMaxWorksheetRows || column < 0 || text.empty()) return;
  if (labels.size() <= static_cast<size_t>(row)) labels.resize(static_cast<size_t>(row) + 1);
  RowLabel& label = labels[static_cast<size_t>(row)];
  if (label.column >= 0 && label.column <= column) return;
  label.column = static_cast<int16_t>(column);
  // Cut without splitting a UTF-8 character.
  size_t length = std::min(text.size(), kRowLabelBytes);
  while (length < text.size() && length > 0 &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  label.text.assign(text.substr(0, length));
}

std::string sampleLabel(const Worksheet& sheet, int row) {
  if (row < 0 || static_cast<size_t>(row) >= sheet.rowLabels.size()) return std::string();
  return withControlsAsSpaces(sheet.rowLabels[static_cast<size_t>(row)].text);
}

int16_t selectionEntry(const Worksheet& sheet, int k) {
  return k >= 0 && static_cast<size_t>(k) < sheet.selection.size()
             ? sheet.selection[static_cast<size_t>(k)]
             : int16_t{0};
}

bool fewerThanTwoSelected(const Worksheet& sheet) { return selectionEntry(sheet, 1) == 0; }

void clearSelection(Worksheet& sheet) {
  const size_t count = std::min(static_cast<size_t>(std::max(sheet.columnCount, int32_t{0})),
                                sheet.selection.size());
  std::fill_n(sheet.selection.begin(), count, int16_t{0});
}

std::string shownColumnName(const Worksheet& sheet, int column) {
  if (column < 0 || static_cast<size_t>(column) >= sheet.columnNames.size()) return {};
  const std::string& name = sheet.columnNames[static_cast<size_t>(column)];
  return name.size() > 1 ? withControlsAsSpaces(std::string_view(name).substr(1)) : std::string();
}

namespace {

std::string cellCount(int32_t count, const char* one, const char* many) {
  return std::to_string(count) + (count == 1 ? " cell is " + std::string(one)
                                             : " cells are " + std::string(many));
}

std::string examples(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i)
    out += (i == 0 ? ", e.g. '" : ", '") + withControlsAsSpaces(texts[i]) + "'";
  return out;
}

}  // namespace

std::vector<std::string> columnWarnings(const Worksheet& sheet, int column) {
  std::vector<std::string> lines;
  if (column < 0 || static_cast<std::size_t>(column) >= sheet.textCells.size()) return lines;
  const ColumnTextCells& cells = sheet.textCells[static_cast<std::size_t>(column)];
  const std::string name = shownColumnName(sheet, column);
  const std::string head = "column " + std::to_string(column + 1) +
                           (name.empty() ? std::string() : " (" + name + ")") + ": ";
  if (cells.numberLike > 0)
    lines.push_back(head + cellCount(cells.numberLike, "text", "text") + examples(cells.numberLikeExamples));
  if (cells.numbersAsText > 0)
    lines.push_back(head + cellCount(cells.numbersAsText, "a number stored as text", "numbers stored as text") +
                    examples(cells.numbersAsTextExamples));
  if (cells.formulasWithoutValue > 0)
    lines.push_back(head + cellCount(cells.formulasWithoutValue, "a formula without a saved value",
                              "formulas without a saved value"));
  return lines;
}
