#include "import/sheet_builder.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "import/text_encoding.h"

namespace {

// A row-0 label names its column with at most this many bytes, prefix included.
constexpr std::size_t kNameBytes = kMaxColumnNameBytes + 1;

// A warning shows at most this many bytes of an example cell, and this many examples.
constexpr std::size_t kExampleBytes = 40;
constexpr std::size_t kExamples = 2;

bool isAsciiLetter(unsigned char ch) { return (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z'; }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The text without a last UTF-8 character that a byte limit cut short.
std::string_view withoutCutCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) != 0x80) {
      const std::size_t need = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (need > back && isValidUtf8(text.substr(0, text.size() - back)))
        return text.substr(0, text.size() - back);
      break;
    }
  }
  return text;
}

void addExample(std::vector<std::string>& examples, std::string_view text) {
  if (examples.size() < kExamples)
    examples.emplace_back(cutToBytes(withoutCutCharacter(text.substr(0, kExampleBytes + 3)),
                                     kExampleBytes));
}

bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string sizeText(int64_t columns, int64_t rows) {
  return std::to_string(columns) + (columns == 1 ? " column and " : " columns and ") +
         std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

}  // namespace

std::string nameFromLabel(std::string_view text) {
  std::string name = "'";
  bool blankRun = false;
  for (const char ch : trimmed(text)) {
    if (isBlank(ch)) {
      if (!blankRun) name.push_back(' ');
      blankRun = true;
      continue;
    }
    blankRun = false;
    name.push_back(ch);
    if (name.size() > 4 * kNameBytes) break;  // enough to cut from
  }
  return std::string(cutToBytes(withoutCutCharacter(name), kNameBytes));
}

bool looksNumberLike(std::string_view text) {
  text = trimmed(text);
  std::size_t digit = 0;
  while (digit < text.size() && !isDigit(text[digit])) ++digit;
  if (digit == text.size() || digit > 4) return false;
  for (std::size_t i = 0; i < digit; ++i)
    if (isAsciiLetter(static_cast<unsigned char>(text[i]))) return false;
  // The text before the digits may only be a sign, a comparison, a currency sign or a point.
  return true;
}

void appendLabelText(std::string& kept, std::string_view piece) {
  for (const char ch : piece) {
    if (kept.size() >= kLabelTextBytes) return;
    if (isBlank(ch)) {
      if (!kept.empty() && kept.back() != ' ') kept.push_back(' ');
    } else {
      kept.push_back(ch);
    }
  }
}

bool SheetBuilder::place(int64_t row, int64_t column, Kind kind, double value) {
  lastRowSeen = std::max(lastRowSeen, row);
  lastColumnSeen = std::max(lastColumnSeen, column);
  if (row < 0 || column < 0 || row >= kMaxWorksheetRows || column >= kMaxWorksheetColumns)
    return false;
  const auto c = static_cast<std::size_t>(column);
  const auto r = static_cast<std::size_t>(row);
  if (values.size() <= c) {
    values.resize(c + 1);
    kinds.resize(c + 1);
  }
  if (values[c].size() == r) {  // the next row of the column, as rows come in order
    values[c].push_back(value);
    kinds[c].push_back(kind);
    return true;
  }
  if (values[c].size() < r) {
    values[c].resize(r + 1, kEmptyCell);
    kinds[c].resize(r + 1, kNone);
  }
  values[c][r] = value;
  kinds[c][r] = kind;
  return true;
}

void SheetBuilder::number(int64_t row, int64_t column, double value) {
  // Infinities and NaNs are no measurements, and one of them would make every statistic of
  // its column NaN.
  place(row, column, kNumber, std::isfinite(value) ? value : kEmptyCell);
}

void SheetBuilder::label(int64_t row, int64_t column, std::string_view text, bool workbookText) {
  text = trimmed(text);
  if (text.empty()) return;
  if (!place(row, column, kLabel, kEmptyCell)) return;
  if (row != 0) noteRowLabel(rowLabels, static_cast<int>(row), static_cast<int>(column), text);
  if (row != 0) {
    double value = 0.0;
    const bool plainNumber = workbookText && parseNumber(text, value);
    if (!plainNumber && !looksNumberLike(text)) return;
    const auto c = static_cast<std::size_t>(column);
    if (textCells.size() <= c) textCells.resize(c + 1);
    ColumnTextCells& cells = textCells[c];
    if (plainNumber) {
      ++cells.numbersAsText;
      addExample(cells.numbersAsTextExamples, text);
    } else {
      ++cells.numberLike;
      addExample(cells.numberLikeExamples, text);
    }
    return;
  }
  const auto c = static_cast<std::size_t>(column);
  if (names.size() <= c) names.resize(c + 1);
  names[c] = nameFromLabel(text);
}

void SheetBuilder::formulaWithoutValue(int64_t row, int64_t column) {
  if (row <= 0 || column < 0 || row >= kMaxWorksheetRows || column >= kMaxWorksheetColumns) return;
  const auto c = static_cast<std::size_t>(column);
  if (textCells.size() <= c) textCells.resize(c + 1);
  ++textCells[c].formulasWithoutValue;
}

// Each cell's count of covering ranges comes from a two-dimensional difference array, so that
// the work is one pass over the stored cells however many and however large the ranges are.
void SheetBuilder::clearMergedCells() {
  const int64_t columns = static_cast<int64_t>(values.size());
  int64_t rows = 0;
  for (const auto& column : values) rows = std::max(rows, static_cast<int64_t>(column.size()));
  if (merges.empty() || rows == 0) return;
  const auto at = [columns](int64_t r, int64_t c) {
    return static_cast<std::size_t>(r * (columns + 1) + c);
  };
  std::vector<int32_t> cover(static_cast<std::size_t>((rows + 1) * (columns + 1)), 0);
  std::vector<bool> topLeft(static_cast<std::size_t>(rows * columns), false);
  for (const CellRange& m : merges) {
    const int64_t r0 = std::max<int64_t>(m.firstRow, 0), c0 = std::max<int64_t>(m.firstColumn, 0);
    const int64_t r1 = std::min(m.lastRow, rows - 1), c1 = std::min(m.lastColumn, columns - 1);
    if (r0 > r1 || c0 > c1) continue;
    ++cover[at(r0, c0)];
    --cover[at(r0, c1 + 1)];
    --cover[at(r1 + 1, c0)];
    ++cover[at(r1 + 1, c1 + 1)];
    if (m.firstRow == r0 && m.firstColumn == c0)
      topLeft[static_cast<std::size_t>(r0 * columns + c0)] = true;
  }
  for (int64_t r = 0; r < rows; ++r) {
    for (int64_t c = 0; c < columns; ++c) {
      int32_t& count = cover[at(r, c)];
      if (r > 0) count += cover[at(r - 1, c)];
      if (c > 0) count += cover[at(r, c - 1)];
      if (r > 0 && c > 0) count -= cover[at(r - 1, c - 1)];
      auto& column = values[static_cast<std::size_t>(c)];
      if (count <= 0 || topLeft[static_cast<std::size_t>(r * columns + c)] ||
          static_cast<std::size_t>(r) >= column.size()) {
        continue;
      }
      column[static_cast<std::size_t>(r)] = kEmptyCell;
      kinds[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = kNone;
      if (r == 0 && static_cast<std::size_t>(c) < names.size()) names[static_cast<std::size_t>(c)].clear();
    }
  }
}

bool SheetBuilder::finish(Worksheet& sheet, const std::string& what, std::string& reason) {
  releaseWorksheet(sheet);
  if (lastRowSeen >= kMaxWorksheetRows || lastColumnSeen >= kMaxWorksheetColumns) {
    reason = what + " has " + sizeText(lastColumnSeen + 1, lastRowSeen + 1) + "; at most " +
             sizeText(kMaxWorksheetColumns, kMaxWorksheetRows) + " can be read";
    return false;
  }
  clearMergedCells();
  // The extent and the data marks follow from the stored cells, after any merge cleared some.
  int32_t columns = 0, rows = 0;
  int16_t lastDataRow = 0, lastLabelledColumn = 0;
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    for (std::size_t r = 0; r < kinds[c].size(); ++r) {
      if (kinds[c][r] == kNone) continue;
      columns = static_cast<int32_t>(c) + 1;
      rows = std::max(rows, static_cast<int32_t>(r) + 1);
      if (kinds[c][r] == kNumber)
        lastDataRow = std::max(lastDataRow, static_cast<int16_t>(r));
      else
        lastLabelledColumn = static_cast<int16_t>(c);
    }
  }
  if (columns == 0) {
    reason = what + " holds no number and no label";
    return false;
  }
  if (!createWorksheet(sheet, rows, columns, reason)) return false;
  for (int32_t c = 0; c < columns; ++c) {
    const auto& from = values[static_cast<std::size_t>(c)];
    const std::size_t count = std::min(from.size(), static_cast<std::size_t>(rows));
    std::copy_n(from.begin(), count, sheet.values[static_cast<std::size_t>(c)].begin());
    if (static_cast<std::size_t>(c) < names.size() && !names[static_cast<std::size_t>(c)].empty())
      sheet.columnNames[static_cast<std::size_t>(c)] = names[static_cast<std::size_t>(c)];
  }
  sheet.lastDataRow = lastDataRow;
  sheet.lastLabelledColumn = lastLabelledColumn;
  if (textCells.size() > static_cast<std::size_t>(columns)) textCells.resize(static_cast<std::size_t>(columns));
  sheet.textCells = std::move(textCells);
  // A label that a merged range covers is no cell any more.
  for (std::size_t r = 0; r < rowLabels.size(); ++r) {
    RowLabel& label = rowLabels[r];
    const auto c = static_cast<std::size_t>(label.column);
    if (label.column >= 0 && (c >= kinds.size() || r >= kinds[c].size() || kinds[c][r] == kNone))
      label = RowLabel{};
  }
  if (rowLabels.size() > static_cast<std::size_t>(rows))
    rowLabels.resize(static_cast<std::size_t>(rows));
  sheet.rowLabels = std::move(rowLabels);
  return true;
}
