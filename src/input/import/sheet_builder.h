// Collects the cells of a sheet read from a text or workbook file and turns them into the
// Worksheet with the meaning a WK1 file gives it: a cell holding a number is a number (and
// raises lastDataRow), any other non-empty cell is a label (the empty-cell marker; it raises
// lastLabelledColumn, and in row 0 it names its column, stored with the label prefix ' and cut
// to kMaxColumnNameBytes bytes), empty cells stay empty. The worksheet spans the non-empty
// cells. Labels below row 0 that may be meant as numbers are counted per column
// (Worksheet::textCells).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "worksheet/worksheet.h"

struct SheetBuilder {
  // Row and column are 0-based and may lie beyond the worksheet's limits: such cells are not
  // stored, but the size they give is reported when finish refuses the sheet.
  // A non-finite number (infinity, NaN) is stored as empty but still raises lastDataRow, as
  // the WK1 reader does.
  void number(int64_t row, int64_t column, double value);
  // Spaces, tabs and line breaks around the text are dropped; a text left empty makes no cell.
  // A label from a workbook's text cell (workbookText) that holds a plain number counts as a
  // number stored as text; any label with text around a number counts as number-like text.
  void label(int64_t row, int64_t column, std::string_view text, bool workbookText = false);
  // A workbook's formula cell without a saved value: no cell, but counted for the warning.
  void formulaWithoutValue(int64_t row, int64_t column);
  // Merged cells count with their top-left value only: finish empties every other cell of
  // each range (inclusive, 0-based).
  struct CellRange {
    int64_t firstRow, firstColumn, lastRow, lastColumn;
  };
  std::vector<CellRange> merges;

  // Builds the worksheet (any earlier one is released). False with a reason when there is no
  // non-empty cell, or more columns or rows than a worksheet holds; what names the source in
  // that reason ("the file", "the sheet \"Data\"").
  bool finish(Worksheet& sheet, const std::string& what, std::string& reason);

  enum Kind : uint8_t { kNone = 0, kNumber = 1, kLabel = 2 };

  std::vector<std::vector<double>> values;  // per column, grown as cells arrive
  std::vector<std::vector<uint8_t>> kinds;  // Kind of each stored cell
  std::vector<std::string> names;           // per column, the name from a row-0 label
  std::vector<ColumnTextCells> textCells;   // per column, grown as such cells arrive
  std::vector<RowLabel> rowLabels;          // per row, its first label cell
  int64_t lastRowSeen = -1;                 // of every non-empty cell, stored or not
  int64_t lastColumnSeen = -1;

 private:
  bool place(int64_t row, int64_t column, Kind kind, double value);
  void clearMergedCells();
};

// The name slot's text for a row-0 label: the prefix ' and the text with its line breaks and
// tabs as single spaces, cut to kMaxColumnNameBytes bytes after the prefix without splitting
// a UTF-8 character.
std::string nameFromLabel(std::string_view text);

// Whether a label's text is a number with something around it: a unit, "%", a currency
// sign, a "<" or ">" of a detection limit ("7.2 mmol/L", "<0.5", "12 %", "$3.50").
bool looksNumberLike(std::string_view text);

// Enough of a label's text to tell whether it is empty and to make its name from: a whole
// name, and the few bytes a cut UTF-8 character leaves.
inline constexpr std::size_t kLabelTextBytes = kMaxColumnNameBytes + 4;

// Appends a piece of a label's text as nameFromLabel reads it: leading blanks dropped, runs of
// spaces, tabs and line breaks as one space, at most kLabelTextBytes bytes kept.
void appendLabelText(std::string& kept, std::string_view piece);
