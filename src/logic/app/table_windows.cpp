#include "app/table_windows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <sstream>

#include "app/results_output.h"
#include "core/format_text.h"
#include "core/safe_output.h"
#include "app/pair_run.h"
#include "stats/pair_result_fields.h"

namespace {

struct ResultColumn {
  const char* heading;
  const char* fullName;
  const char* format;  // as the results file rounds the value
  double PairResult::*member;
};

constexpr ResultColumn kCommonColumns[] = {
    {"n", "number of kept pairs", "%.0f", &PairResult::nPairs},
    {"rp", "Pearson correlation r", "%.4f", &PairResult::pearsonR},
    {"Pp", "two-tailed p of Pearson's r", "%.2G", &PairResult::pearsonP},
    {"rs", "Spearman rank correlation rs", "%.4f", &PairResult::spearmanR},
    {"Ps", "two-tailed p of Spearman's rs", "%.2G", &PairResult::spearmanP},
};
constexpr ResultColumn kPairedColumns[] = {
    {"t", "paired t", "%.3f", &PairResult::pairedT},
    {"Pt", "two-tailed p of the paired t-test", "%.2G", &PairResult::pairedP},
    {"z", "Wilcoxon matched-pairs z", "%.3f", &PairResult::wilcoxonZ},
    {"Pw", "two-tailed p of the Wilcoxon test", "%.2G", &PairResult::wilcoxonP},
};
constexpr ResultColumn kNonPairedColumns[] = {
    {"t", "unpaired (Welch) t", "%.3f", &PairResult::unpairedT},
    {"Pt", "two-tailed p of the unpaired t-test", "%.2G", &PairResult::unpairedP},
    {"z", "Mann-Whitney z", "%.3f", &PairResult::mannWhitneyZ},
    {"Pmw", "two-tailed p of the Mann-Whitney test", "%.2G", &PairResult::mannWhitneyP},
};
constexpr ResultColumn kRegressionColumns[] = {
    {"a", "Deming slope", "%.4f", &PairResult::slope},
    {"b", "Deming intercept", "%.4f", &PairResult::intercept},
};

std::vector<ResultColumn> modeColumns(TestMode mode) {
  std::vector<ResultColumn> columns(std::begin(kCommonColumns), std::end(kCommonColumns));
  if (mode == TestMode::Paired)
    columns.insert(columns.end(), std::begin(kPairedColumns), std::end(kPairedColumns));
  else if (mode == TestMode::NonPaired)
    columns.insert(columns.end(), std::begin(kNonPairedColumns), std::end(kNonPairedColumns));
  else
    columns.insert(columns.end(), std::begin(kRegressionColumns), std::end(kRegressionColumns));
  return columns;
}

TableCell textCell(std::string text, std::string tip = {}) {
  TableCell cell;
  cell.text = std::move(text);
  cell.tip = std::move(tip);
  return cell;
}

// Shown rounded, whole on hover; a value that does not exist shows "-".
TableCell numberCell(double value, const char* format) {
  TableCell cell;
  if (!std::isfinite(value)) {
    cell.text = "-";
    cell.tip = "no value";
    return cell;
  }
  cell.text = formatText(format, value);
  cell.tip = shortestNumberText(value);
  cell.numeric = true;
  cell.number = value;
  return cell;
}

std::string columnLabel(const Worksheet& sheet, int column) {
  return std::to_string(column + 1) + " " + shownColumnName(sheet, column);
}

bool needsQuotes(const std::string& text, char separator) {
  return text.find_first_of(std::string("\"\r\n") + separator) != std::string::npos;
}

std::string csvField(const std::string& text, char separator) {
  if (separator != ',' || !needsQuotes(text, separator)) {
    if (separator == '\t') {
      std::string plain = text;
      std::replace_if(plain.begin(), plain.end(),
                      [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
      return plain;
    }
    return text;
  }
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// A cell's full value: the hover text of a number, else its text.
std::string fullText(const TableCell& cell) {
  return cell.numeric && !cell.tip.empty() ? cell.tip : cell.text;
}

bool endsWithCaseBlind(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.rbegin(), end.rend(), text.rbegin(),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

bool readWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return true;
}

// Writes the Results table as CSV or TSV, or the results file as it stands, by the name.
void writeResultsTo(WindowSystem& ws, AppState& state, WindowHandle owner,
                    const std::string& path) {
  std::string bytes;
  const TableView table = resultsTable(state);
  std::vector<int> all(table.rows.size());
  std::iota(all.begin(), all.end(), 0);
  if (endsWithCaseBlind(path, ".csv")) {
    bytes = tableText(table, all, ',');
  } else if (endsWithCaseBlind(path, ".tsv")) {
    bytes = tableText(table, all, '\t');
  } else if (!readWholeFile(state.resultsPath, bytes)) {
    ws.messageBox(owner, "Can not read " + state.resultsPath, kOutputErrorTitle, MessageIcon::Stop,
                  MessageButtons::Ok);
    return;
  }
  OutputFailure failure;
  if (!writeFileSafely(path, bytes, failure)) {
    showOutputFailure(ws, owner, failure);
    return;
  }
  ws.showStatus(state.desktop.mainWindow, "Results saved as " + path);
}

}  // namespace

void beginRunRows(AppState& state, const char* runName) {
  DesktopState& desktop = state.desktop;
  desktop.runRows.clear();
  desktop.runName = runName;
  desktop.runMode = state.settings.testMode;
  state.results.rowWritten = [&desktop](const Worksheet& sheet, const PairResult& result,
                                        const AnalysisSettings& settings, int16_t a, int16_t b) {
    desktop.runMode = settings.testMode;
    desktop.runRows.push_back({a, b, selectionEntry(sheet, a), selectionEntry(sheet, b), result});
  };
}

TableView resultsTable(const AppState& state) {
  const DesktopState& desktop = state.desktop;
  const Worksheet& sheet = state.worksheet;
  TableView table;
  table.title = "Results of " + (desktop.runName.empty() ? std::string("no run") : desktop.runName);
  table.sortable = true;
  const std::vector<ResultColumn> columns = modeColumns(desktop.runMode);
  table.columns = {"Pair", "X", "Y"};
  table.columnTips = {"the columns' numbers", "the x column's full name", "the y column's full name"};
  for (const ResultColumn& c : columns) {
    table.columns.push_back(c.heading);
    table.columnTips.push_back(c.fullName);
  }
  // The agreement figures computed for any of the rows' pairs, in the order first met.
  std::vector<std::string> figureNames;
  for (const RunRow& row : desktop.runRows) {
    auto it = desktop.agreement.find({row.xColumn, row.yColumn});
    if (it == desktop.agreement.end()) continue;
    for (const ReportFigure& f : it->second)
      if (std::find(figureNames.begin(), figureNames.end(), f.name) == figureNames.end())
        figureNames.push_back(f.name);
  }
  for (const std::string& name : figureNames) {
    table.columns.push_back(name);
    table.columnTips.push_back(name + " with its 95 % limits on hover");
  }
  for (const RunRow& row : desktop.runRows) {
    std::vector<TableCell> cells;
    TableCell pair = textCell("(" + std::to_string(row.xColumn + 1) + "," +
                              std::to_string(row.yColumn + 1) + ")");
    pair.numeric = true;
    pair.number = row.xColumn * 1000.0 + row.yColumn;
    cells.push_back(pair);
    cells.push_back(textCell(shownColumnName(sheet, row.xColumn), columnLabel(sheet, row.xColumn)));
    cells.push_back(textCell(shownColumnName(sheet, row.yColumn), columnLabel(sheet, row.yColumn)));
    for (const ResultColumn& c : columns) cells.push_back(numberCell(row.result.*c.member, c.format));
    auto it = desktop.agreement.find({row.xColumn, row.yColumn});
    for (const std::string& name : figureNames) {
      const ReportFigure* found = nullptr;
      if (it != desktop.agreement.end())
        for (const ReportFigure& f : it->second)
          if (f.name == name) found = &f;
      if (!found) {
        cells.push_back(textCell(""));
        continue;
      }
      TableCell cell = numberCell(found->estimate, "%.4G");
      if (cell.numeric)
        cell.tip = shortestNumberText(found->estimate) + " (" + shortestNumberText(found->low) +
                   " to " + shortestNumberText(found->high) + "), n = " +
                   std::to_string(found->n) + (found->note.empty() ? "" : "; " + found->note);
      cells.push_back(cell);
    }
    table.rows.push_back(std::move(cells));
  }
  table.copyRows = [table](const std::vector<int>& rows) { return tableText(table, rows, '\t'); };
  return table;
}

std::string rowLeftOutReason(const AppState& state, int row) {
  const DesktopState& desktop = state.desktop;
  const Worksheet& sheet = state.worksheet;
  const int x = desktop.deletedXColumn, y = desktop.deletedYColumn;
  if (x < 0 || y < 0 || static_cast<size_t>(std::max(x, y)) >= sheet.values.size()) return {};
  const double vx = sheet.values[static_cast<size_t>(x)][static_cast<size_t>(row)];
  const double vy = sheet.values[static_cast<size_t>(y)][static_cast<size_t>(row)];
  const AnalysisSettings& s = state.settings;
  const std::string xName = shownColumnName(sheet, x), yName = shownColumnName(sheet, y);
  if (vx == kEmptyCell && vy == kEmptyCell) return {};
  if (vx == kEmptyCell) return "left out: no number in " + xName;
  if (vy == kEmptyCell) return "left out: no number in " + yName;
  if (vx > s.maxX) return "left out: " + xName + " above Max X-axis";
  if (vy > s.maxY) return "left out: " + yName + " above Max Y-axis";
  if ((s.xAxisLog || s.xDataLog) && vx <= 0.0)
    return "left out: " + xName + " not positive under a logarithm";
  if ((s.yAxisLog || s.yDataLog) && vy <= 0.0)
    return "left out: " + yName + " not positive under a logarithm";
  // A kept row: deleted when a deletion took its place among the kept pairs.
  std::vector<int> kept;
  for (int r = 0; r <= sheet.lastDataRow; ++r) {
    const double a = sheet.values[static_cast<size_t>(x)][static_cast<size_t>(r)];
    const double b = sheet.values[static_cast<size_t>(y)][static_cast<size_t>(r)];
    if (a == kEmptyCell || b == kEmptyCell || a > s.maxX || b > s.maxY) continue;
    if ((s.xAxisLog || s.xDataLog) && a <= 0.0) continue;
    if ((s.yAxisLog || s.yDataLog) && b <= 0.0) continue;
    kept.push_back(r);
  }
  for (const DeletedPoint& d : desktop.deleted) {
    if (d.index < 0 || static_cast<size_t>(d.index) >= kept.size()) continue;
    if (kept[static_cast<size_t>(d.index)] == row) return "deleted in the graph window";
    kept.erase(kept.begin() + d.index);
  }
  return {};
}

TableView dataTable(const AppState& state) {
  const Worksheet& sheet = state.worksheet;
  TableView table;
  table.title = "Data of " + state.flags.currentFileName;
  const int lastColumn = std::min<int>(sheet.lastLabelledColumn, static_cast<int>(sheet.values.size()) - 1);
  table.columns.push_back("Row");
  table.columnTips.push_back("the worksheet's row number");
  std::set<int> selected;
  if (!fewerThanTwoSelected(sheet))
    for (int k = 0; k <= lastSelectedIndex(sheet); ++k) selected.insert(selectionEntry(sheet, k));
  for (int c = 0; c <= lastColumn; ++c) {
    table.columns.push_back(columnLabel(sheet, c));
    table.columnTips.push_back(shownColumnName(sheet, c) + (selected.count(c) ? " (selected)" : ""));
    if (selected.count(c)) table.markedColumns.push_back(c + 1);
  }
  for (int r = 0; r <= sheet.lastDataRow; ++r) {
    std::vector<TableCell> cells;
    const std::string reason = rowLeftOutReason(state, r);
    TableCell number = textCell(std::to_string(r + 1), reason);
    number.greyed = !reason.empty();
    cells.push_back(number);
    for (int c = 0; c <= lastColumn; ++c) {
      const double v = sheet.values[static_cast<size_t>(c)][static_cast<size_t>(r)];
      TableCell cell = v == kEmptyCell ? textCell("", r == 0 ? columnLabel(sheet, c) : "empty or text")
                                       : numberCell(v, "%.10G");
      if (r == 0 && v == kEmptyCell) cell.text = shownColumnName(sheet, c);
      cell.greyed = !reason.empty();
      if (cell.greyed) cell.tip = reason + (cell.tip.empty() ? "" : "; " + cell.tip);
      cells.push_back(cell);
    }
    table.rows.push_back(std::move(cells));
  }
  if (state.desktop.deletedXColumn >= 0)
    table.note = "Greyed: rows the pair " + shownColumnName(sheet, state.desktop.deletedXColumn) +
                 " / " + shownColumnName(sheet, state.desktop.deletedYColumn) +
                 " analysed last left out or had deleted";
  table.copyRows = [table](const std::vector<int>& rows) { return tableText(table, rows, '\t'); };
  return table;
}

std::string tableText(const TableView& table, const std::vector<int>& rows, char separator) {
  std::string text;
  for (size_t c = 0; c < table.columns.size(); ++c) {
    if (c) text += separator;
    text += csvField(table.columns[c], separator);
  }
  text += '\n';
  for (int r : rows) {
    if (r < 0 || static_cast<size_t>(r) >= table.rows.size()) continue;
    const std::vector<TableCell>& cells = table.rows[static_cast<size_t>(r)];
    for (size_t c = 0; c < cells.size(); ++c) {
      if (c) text += separator;
      text += csvField(fullText(cells[c]), separator);
    }
    text += '\n';
  }
  return text;
}

void showResultsWindow(WindowSystem& ws, AppState& state, WindowHandle owner) {
  if (state.desktop.runName.empty()) {
    ws.showStatus(state.desktop.mainWindow,
                  "No results yet: press 0 Calc All or Shoestrap first");
    ws.beep(BeepKind::One);
    return;
  }
  TableView table = resultsTable(state);
  table.saveAs = [&ws, &state](WindowHandle window) { saveResultsAs(ws, state, window); };
  ws.showTable(owner, table);
}

void showDataWindow(WindowSystem& ws, AppState& state, WindowHandle owner) {
  if (!state.flags.dataLoaded || !state.worksheet.worksheetAllocated) {
    ws.showStatus(state.desktop.mainWindow, "No worksheet: press Load first");
    ws.beep(BeepKind::One);
    return;
  }
  ws.showTable(owner, dataTable(state));
}

void saveResultsAs(WindowSystem& ws, AppState& state, WindowHandle owner) {
  if (state.desktop.runName.empty()) {
    ws.showStatus(state.desktop.mainWindow,
                  "No results yet: press 0 Calc All or Shoestrap first");
    ws.beep(BeepKind::One);
    return;
  }
  OpenFileRequest request;
  request.filters = {{"Results text (*.TMP *.TXT)", "*.TMP *.TXT"},
                     {"Comma-separated (*.csv)", "*.csv"},
                     {"Tab-separated (*.tsv)", "*.tsv"},
                     {"All files (*.*)", "*.*"}};
  request.initialPath = state.flags.startDirectory + "/RESULTS.TXT";
  request.title = "Save results as";
  request.fileMustExist = false;
  const OpenFileResult chosen = ws.chooseSaveFile(owner, request);
  if (!chosen.chosen || chosen.path.empty()) return;
  writeResultsTo(ws, state, owner, chosen.path);
}
