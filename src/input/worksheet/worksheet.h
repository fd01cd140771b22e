// The loaded worksheet: cell grid, column names, data extent and selection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Marks a cell without a number (the single-precision pattern CC CC CC CC widened).
inline constexpr double kEmptyCell = -107374176.0;

// Size of one column-name slot, NUL included.
inline constexpr int kColumnNameSlot = 41;

// The longest column name kept from a file other than a Lotus worksheet, in bytes of UTF-8
// (the label prefix not counted).
inline constexpr std::size_t kMaxColumnNameBytes = 255;

// The largest worksheet: the WK1 format's 256 columns (A..IV) and 8192 rows.
inline constexpr int32_t kMaxWorksheetColumns = 256;
inline constexpr int32_t kMaxWorksheetRows = 8192;

// A sheet of the workbook a worksheet was read from (one entry for files of one sheet).
struct WorkbookSheet {
  std::string name;    // as the workbook names it; empty for files of one sheet
  bool hidden = false; // hidden in the workbook
};

// Cells of a column that are labels although they may be meant as numbers: what a command
// using the column warns of (columnWarnings). Row 0, which names the column, is not counted.
struct ColumnTextCells {
  int32_t numberLike = 0;           // text around a number: a unit, %, a currency, "<0.5"
  int32_t numbersAsText = 0;        // a workbook's text cell that holds a plain number
  int32_t formulasWithoutValue = 0; // a workbook's formula without a saved value
  std::vector<std::string> numberLikeExamples;   // the first two
  std::vector<std::string> numbersAsTextExamples;
};

// A row's sample label: the text of its first label cell from the left, below the row of
// names (the sample's identity in a sheet whose first column names the samples).
struct RowLabel {
  int16_t column = -1;  // -1: the row has no label cell
  std::string text;     // at most kRowLabelBytes bytes
};

// The longest sample label kept, in bytes.
inline constexpr std::size_t kRowLabelBytes = 64;

struct Worksheet {
  int16_t rowCount = 0;     // end row of the range record + 1
  int32_t columnCount = 0;  // end column of the range record + 1
  // values[c][r] for 0 <= c <= columnCount, 0 <= r <= rowCount (column-major).
  std::vector<std::vector<double>> values;
  // Slot c holds the row-0 label of column c with its alignment prefix; default " Noname".
  std::vector<std::string> columnNames;
  int16_t lastDataRow = 0;
  int16_t lastLabelledColumn = 0;
  std::vector<int16_t> selection;  // 2 * columnCount + 2 entries
  int16_t worksheetAllocated = 0;  // the arrays exist
  // Per column (may be shorter than columnCount): its text cells that may be meant as numbers.
  std::vector<ColumnTextCells> textCells;
  // The sheets of the workbook the worksheet came from, in the workbook's order, and which of
  // them this is (0-based); empty for a worksheet not read from a file.
  std::vector<WorkbookSheet> workbookSheets;
  int32_t sheetIndex = 0;
  // Per row (may be shorter than rowCount): its sample label.
  std::vector<RowLabel> rowLabels;
};

// Keeps text as row's sample label in labels (grown as needed) when no label cell left of
// column gave one (rows >= 1).
void noteRowLabel(std::vector<RowLabel>& labels, int row, int column, std::string_view text);

// Row r's sample label as the displays show it (control bytes as spaces); empty without one.
std::string sampleLabel(const Worksheet& sheet, int row);

// The warnings of a column's text cells, one line per cell kind:
// "column 3 (Glucose): 12 cells are text, e.g. '<0.5', '7.2 mmol/L'".
std::vector<std::string> columnWarnings(const Worksheet& sheet, int column);

// Obtains every array for a range of rowCount rows and columnCount columns and gives the
// worksheet its initial content (every cell empty, every name " Noname"); sets
// worksheetAllocated. Returns false, with a reason and nothing allocated, when the range is
// refused or memory cannot be had.
bool createWorksheet(Worksheet& sheet, int32_t rowCount, int32_t columnCount, std::string& reason);

// Frees every array and clears worksheetAllocated.
void releaseWorksheet(Worksheet& sheet);

// Column c's name as every display shows it: from its second character on (the first is the
// worksheet label's alignment prefix), control bytes shown as spaces (a name must not steer a
// terminal or break a line of the results file); empty for a column without a name slot.
std::string shownColumnName(const Worksheet& sheet, int column);

// Entry k of the selection, or 0 when the selection has no such entry.
int16_t selectionEntry(const Worksheet& sheet, int k);

// The selection ends at the first 0 after entry 0, so a 0 in entry 1 means at most one.
bool fewerThanTwoSelected(const Worksheet& sheet);

// Sets entries 0 .. columnCount - 1 to 0, as the Select command does before the list.
void clearSelection(Worksheet& sheet);
