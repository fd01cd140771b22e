#include "app/study_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "app/graph_window.h"
#include "app/pair_pipeline.h"
#include "app/pair_run.h"
#include "app/study_dialog.h"
#include "core/build_identity.h"
#include "core/format_text.h"
#include "core/safe_output.h"
#include "report/agreement_figures.h"
#include "report/file_digest.h"
#include "report/results_file.h"
#include "report/study_description.h"
#include "worksheet/file_bytes.h"
#include "stats/agreement/agreement.h"
#include "stats/left_out_rows.h"
#include "stats/pair_result_fields.h"

namespace {

const char* modeOption(TestMode testMode) {
  if (testMode == TestMode::Paired) return "paired";
  if (testMode == TestMode::NonPaired) return "nonpaired";
  return "regression";
}

std::string flagText(int16_t flag) { return flag ? "yes" : "no"; }

std::string numberList(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) {
    if (!text.empty()) text += ',';
    text += std::to_string(number);
  }
  return text;
}

// The 1-based column numbers of the selection entries 0..last.
std::vector<int> selectedColumnNumbers(const Worksheet& sheet, int last) {
  std::vector<int> numbers;
  for (int k = 0; k <= last; ++k) numbers.push_back(selectionEntry(sheet, k) + 1);
  return numbers;
}

// The agreement analyses as the panel's options ask for them.
AgreementOptions agreementOptions(const AnalysisSettings& settings) {
  return agreementOptionsFrom(settings);
}

// Lays out and draws the analysed pair's graph of that kind, as the graph window would paint
// it in a client area of the request's graph size.
bool drawReportGraph(WindowSystem& ws, AppState& state, const StudyReportRequest& request,
                     PlotKind kind, std::string& svg) {
  state.layout.plotKind = kind;
  layOutPairGraph(state);
  state.drawing.outputWidth = static_cast<int16_t>(request.graphWidth);
  state.drawing.outputHeight = static_cast<int16_t>(request.graphHeight);
  return ws.drawSvgPicture(
      request.graphWidth, request.graphHeight,
      [&](Surface& surface) { paintGraphTo(ws, kNoWindow, state, surface, ""); }, svg);
}

// Every row of columns x and y that holds a number in either cell, with the reason it is left
// out of the pair when it is.
std::vector<ReportRow> pairRows(const AppState& state, int16_t x, int16_t y) {
  const Worksheet& sheet = state.worksheet;
  const std::vector<double>& xs = sheet.values[static_cast<size_t>(x)];
  const std::vector<double>& ys = sheet.values[static_cast<size_t>(y)];
  std::vector<ReportRow> rows;
  for (int r = 0; r <= sheet.lastDataRow; ++r) {
    const double xv = xs[static_cast<size_t>(r)], yv = ys[static_cast<size_t>(r)];
    const LeftOutReason reason = leftOutReason(xv, yv, state.settings);
    if (reason == LeftOutReason::kNoNumbers) continue;
    rows.push_back({r + 1, sampleLabel(sheet, r), xv, yv, leftOutReasonText(reason, state.settings),
                    reason == LeftOutReason::kKept});
  }
  return rows;
}

// The kept rows that the outlier test flagged and the analyses left out (kept point k is the
// k-th row not left out, in worksheet order) get that reason in the raw data.
void markExcludedRows(ReportPair& pair) {
  const std::vector<int>& excluded = pair.analysis.excluded;
  if (excluded.empty()) return;
  int point = 0;
  for (ReportRow& row : pair.rows) {
    if (!row.kept) continue;
    if (std::find(excluded.begin(), excluded.end(), point) != excluded.end())
      row.leftOut = "flagged as aberrant and excluded";
    ++point;
  }
}

// Extracts and computes the pair of selection entries a and b as Calc All does; a pair with
// the points for them gets its agreement figures, its pair graph and its Bland-Altman graph.
bool reportPair(WindowSystem& ws, AppState& state, WindowHandle owner,
                const StudyReportRequest& request, int a, int b, ReportPair& pair,
                std::string& reason) {
  const AnalysisSettings& settings = state.settings;
  const int16_t first = selectionEntry(state.worksheet, a);
  const int16_t second = selectionEntry(state.worksheet, b);
  const int16_t x = settings.switchAxes ? second : first;
  const int16_t y = settings.switchAxes ? first : second;
  pair.xNumber = first + 1;
  pair.yNumber = second + 1;
  pair.xName = shownColumnName(state.worksheet, first);
  pair.yName = shownColumnName(state.worksheet, second);
  pair.axesSwitched = settings.switchAxes != 0;

  state.layout.plotKind = PlotKind::PairGraph;
  pair.rows = pairRows(state, x, y);
  reportStatisticsOutcome(ws, owner, analysePair(state, x, y));
  pair.pointCount = static_cast<int>(state.result.nPairs);
  pair.result = state.result;
  pair.listed = resultRowIsListed(settings, state.result);
  if (!pairHasGraph(state)) return true;

  const AgreementOptions options = agreementOptions(settings);
  pair.analysis = analyseAgreement(keptX(state), keptY(state), options);
  pair.agreement = agreementFigures(pair.analysis, options);
  markExcludedRows(pair);
  state.desktop.agreement[{x, y}] = pair.agreement;
  const bool drawn = drawReportGraph(ws, state, request, PlotKind::PairGraph,
                                     pair.pairGraphSvg) &&
                     drawReportGraph(ws, state, request, PlotKind::BlandAltman,
                                     pair.blandAltmanSvg);
  state.layout.plotKind = PlotKind::PairGraph;
  if (!drawn)
    reason = "the graphs of columns " + std::to_string(pair.xNumber) + " and " +
             std::to_string(pair.yNumber) + " could not be drawn";
  return drawn;
}

bool fillHeader(const AppState& state, const StudyReportRequest& request,
                const std::vector<int>& columnNumbers, ReportHeader& header,
                std::string& reason) {
  const std::string& path = state.flags.currentFileName;
  // The digest of the bytes the worksheet was read from; a sheet that came by another way
  // than the loaders is digested from its file.
  FileDigest digest = state.worksheetDigest;
  if (digest.sha256.empty() && !digestFile(path, digest, reason)) {
    reason = "cannot read " + path + " again: " + reason;
    return false;
  }
  header.worksheetName = path;
  header.fileSize = digest.size;
  header.sha256 = digest.sha256;
  header.rowCount = state.worksheet.lastDataRow;
  header.columnCount = state.worksheet.columnCount;
  header.writtenAt = request.writtenAt;
  header.program = request.program;
  header.commandLine = request.commandLine;
  header.settings = reportSettings(state.settings, columnNumbers);
  header.settings.push_back(
      {"--width, --height (graph size)",
       std::to_string(request.graphWidth) + " x " + std::to_string(request.graphHeight)});
  header.settings.insert(header.settings.end(), request.extraSettings.begin(),
                         request.extraSettings.end());
  return true;
}

// Whether column c holds a number in a row below its label.
bool holdsNumbers(const Worksheet& sheet, int c) {
  const std::vector<double>& cells = sheet.values[static_cast<size_t>(c)];
  const size_t end = std::min(cells.size(), static_cast<size_t>(sheet.lastDataRow) + 1);
  for (size_t r = 1; r < end; ++r)
    if (cells[r] != kEmptyCell) return true;
  return false;
}

}  // namespace

std::vector<std::pair<int, int>> reportPairPlan(int last, bool allPairs) {
  std::vector<std::pair<int, int>> plan;
  if (allPairs || last + 1 <= kEveryPairUpToColumns) {
    for (int a = 0; a <= last; ++a)
      for (int b = a + 1; b <= last; ++b) plan.emplace_back(a, b);
  } else {
    for (int b = 1; b <= last; ++b) plan.emplace_back(0, b);
  }
  return plan;
}

bool selectNumericColumns(Worksheet& sheet) {
  std::vector<int16_t> numeric;
  const int last = std::min<int>(sheet.lastLabelledColumn, sheet.columnCount - 1);
  for (int c = 0; c <= last && static_cast<size_t>(c) < sheet.values.size(); ++c)
    if (holdsNumbers(sheet, c)) numeric.push_back(static_cast<int16_t>(c));
  if (numeric.size() < 2 || numeric.size() > sheet.selection.size()) return false;
  clearSelection(sheet);
  std::copy(numeric.begin(), numeric.end(), sheet.selection.begin());
  return true;
}

std::vector<ReportSetting> reportSettings(const AnalysisSettings& s,
                                          const std::vector<int>& columnNumbers) {
  return {
      {"--columns (Select)", numberList(columnNumbers)},
      {"--mode (Statistics Output)", modeOption(s.testMode)},
      {"--max-p (Max p limit)", shortestNumberText(s.maxP)},
      {"--spearman-p (Max P Spear)", flagText(s.maxPUsesSpearman)},
      {"--variance-ratio (VarX /VarY)", shortestNumberText(s.varianceRatio)},
      {"--max-x (Max X-axis)", shortestNumberText(s.maxX)},
      {"--max-y (Max Y-axis)", shortestNumberText(s.maxY)},
      {"--x-data-log (X_data Log)", flagText(s.xDataLog)},
      {"--y-data-log (Y_data Log)", flagText(s.yDataLog)},
      {"--x-axis-log (X_axis Log)", flagText(s.xAxisLog)},
      {"--y-axis-log (Y_axis Log)", flagText(s.yAxisLog)},
      {"--x-zero (X Zeroforced)", flagText(s.xZeroForced)},
      {"--y-zero (Y Zeroforced)", flagText(s.yZeroForced)},
      {"--switch-axes (Switch ax)", flagText(s.switchAxes)},
      {"--regression-line (Regression)", flagText(s.regressionLine)},
      {"--confidence-bands (95% prob)", flagText(s.confidenceBands)},
      {"--identity-line (X=Y)", flagText(s.identityLine)},
      {"--numbered-points (Num Graph)", flagText(s.numberedPoints)},
      {"--ticks-out (Ticksout)", flagText(s.tickDirection != TickDirection::Inside)},
      {"--passing-bablok-line (Passing-Bablok)", flagText(s.passingBablokLine)},
      {"--decision-levels (Decision levels)", s.decisionLevels},
      {"--percent (percentage differences)", flagText(s.percentDifferences)},
  };
}

bool buildStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, ReportContent& content,
                      std::string& reason) {
  Worksheet& sheet = state.worksheet;
  if (fewerThanTwoSelected(sheet) && !selectNumericColumns(sheet)) {
    reason = "fewer than two columns of the worksheet hold numbers, so there is no pair to report";
    return false;
  }
  const int last = lastSelectedIndex(sheet);
  if (!fillHeader(state, request, selectedColumnNumbers(sheet, last), content.header, reason))
    return false;
  content.study = request.study;
  content.primary = request.primary;
  content.testMode = state.settings.testMode;
  content.percent = state.settings.percentDifferences != 0;
  content.modeLegend = resultsLegendLines(state.settings.testMode);
  content.pairs.clear();
  const std::vector<std::pair<int, int>> plan = reportPairPlan(last, request.allPairs);
  const int total = static_cast<int>(plan.size());
  content.pairs.reserve(plan.size());
  int done = 0;
  for (const auto& [a, b] : plan) {
    if (request.progress && !request.progress(done++, total)) {
      reason = "cancelled";
      return false;
    }
    ReportPair& pair = content.pairs.emplace_back();
    if (!reportPair(ws, state, owner, request, a, b, pair, reason)) return false;
  }
  return true;
}

bool writeStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, const std::string& path,
                      std::string& reason) {
  ReportContent content;
  if (!buildStudyReport(ws, state, owner, request, content, reason)) return false;
  OutputFailure failure;
  if (writeFileSafely(path, htmlReport(content), failure)) return true;
  reason = failure.text();
  return false;
}

std::string reportProgramText() {
  return std::string("Velmora ") + buildIdentityText();
}

std::string localTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}

std::string proposedReportPath(const std::string& worksheetPath, const std::string& directory) {
  namespace fs = std::filesystem;
  fs::path name = fs::path(worksheetPath).filename();
  if (name.empty()) name = "report";
  name.replace_extension(".html");
  return (fs::path(directory) / name).string();
}

bool readStudyBeside(const std::string& worksheetPath, StudyDescription& study,
                     std::string& reason) {
  study = StudyDescription{};
  const std::string path = studyFileBeside(worksheetPath);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  FileBytes bytes;
  if (!readFileBytes(path, bytes, reason)) return false;
  return readStudyDescription(
      std::string_view(reinterpret_cast<const char*>(bytes.data.get()), bytes.size), study,
      reason);
}

namespace {

// A report of many pairs is confirmed first, as Calc All confirms graphs it cannot stop:
// nothing selected takes the columns that hold numbers.
bool confirmManyPairs(WindowSystem& ws, AppState& state, WindowHandle owner) {
  Worksheet& sheet = state.worksheet;
  const bool nothingSelected = fewerThanTwoSelected(sheet);
  const std::vector<int16_t> selection = sheet.selection;
  if (nothingSelected && !selectNumericColumns(sheet)) return true;  // the report says why
  const int last = lastSelectedIndex(sheet);
  const std::size_t pairs = reportPairPlan(last, false).size();
  sheet.selection = selection;
  if (pairs <= static_cast<std::size_t>(kReportPairsAskAbove)) return true;
  const std::string text = formatText(
      "%s: the report takes %zu pairs of %d columns, with two graphs each.\n"
      "This can take long and make a large page. Go on?",
      nothingSelected ? "Nothing is selected" : "Many columns are selected", pairs, last + 1);
  return ws.messageBox(owner, text, "Report of many pairs", MessageIcon::Question,
                       MessageButtons::YesNo) == MessageResult::Yes;
}

}  // namespace

void runReport(WindowSystem& ws, AppState& state, WindowHandle owner) {
  if (!state.flags.dataLoaded) {
    ws.beep(BeepKind::One);
    return;
  }
  if (!confirmManyPairs(ws, state, owner)) {
    ws.showStatus(state.desktop.mainWindow, "Report not made: select the variables first");
    return;
  }
  StudyReportRequest study;
  if (!askStudyDescription(ws, state, owner, study.study)) return;
  OpenFileRequest request;
  request.filters = {{"Web page (*.html)", "*.html"}, {"All files (*.*)", "*.*"}};
  request.initialPath =
      proposedReportPath(state.flags.currentFileName, state.flags.startDirectory);
  request.title = "Save report";
  request.defaultExtension = "html";
  request.fileMustExist = false;
  const OpenFileResult chosen = ws.chooseSaveFile(owner, request);
  if (!chosen.chosen || chosen.path.empty()) return;

  study.writtenAt = localTimeText();
  study.program = reportProgramText();
  const std::unique_ptr<RunProgress> progress =
      ws.beginProgress(owner, "Writing the report", 0);
  bool cancelled = false;
  if (progress)
    study.progress = [&](int done, int total) {
      cancelled = !progress->advance(done, formatText("Report: pair %d of %d", done + 1, total));
      return !cancelled;
    };
  const bool wasBusy = ws.setBusyCursor(true);
  std::string reason;
  const bool written = writeStudyReport(ws, state, owner, study, chosen.path, reason);
  ws.setBusyCursor(wasBusy);
  if (cancelled) {
    ws.showStatus(state.desktop.mainWindow, "Report cancelled; nothing was saved");
    ws.messageBox(owner, "The report was cancelled; nothing was saved.", kProgramTitle,
                  MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  if (!written) {
    ws.messageBox(owner, "The report was not saved: " + reason, "Output error",
                  MessageIcon::Stop, MessageButtons::Ok);
    return;
  }
  ws.showStatus(state.desktop.mainWindow, "Report saved as " + chosen.path);
  const bool shown = ws.openInBrowser(chosen.path);
  ws.messageBox(owner,
                "Report saved as " + chosen.path +
                    (shown ? "" : "\nThe browser could not be started to show it."),
                kProgramTitle, MessageIcon::Information, MessageButtons::Ok);
}
