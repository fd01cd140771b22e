#include "app/study_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>

#include "app/graph_window.h"
#include "app/pair_pipeline.h"
#include "app/pair_run.h"
#include "app/parallel_run.h"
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

// The columns of the pair of selection entries a and b, as the page names them.
void identifyPair(const AppState& state, int a, int b, ReportPair& pair) {
  const int16_t first = selectionEntry(state.worksheet, a);
  const int16_t second = selectionEntry(state.worksheet, b);
  pair.xNumber = first + 1;
  pair.yNumber = second + 1;
  pair.xName = shownColumnName(state.worksheet, first);
  pair.yName = shownColumnName(state.worksheet, second);
  pair.axesSwitched = state.settings.switchAxes != 0;
}

// The worksheet columns of the pair's x and y.
int16_t pairX(const ReportPair& pair) {
  return static_cast<int16_t>((pair.axesSwitched ? pair.yNumber : pair.xNumber) - 1);
}
int16_t pairY(const ReportPair& pair) {
  return static_cast<int16_t>((pair.axesSwitched ? pair.xNumber : pair.yNumber) - 1);
}

// Extracts and computes the pair as Calc All does; a pair with the points for them gets its
// agreement figures. The pair's records in state are its own afterwards.
StatisticsOutcome analyseReportPair(AppState& state, ReportPair& pair) {
  state.layout.plotKind = PlotKind::PairGraph;
  const StatisticsOutcome outcome = analysePair(state, pairX(pair), pairY(pair));
  pair.pointCount = static_cast<int>(state.result.nPairs);
  pair.result = state.result;
  pair.listed = resultRowIsListed(state.settings, state.result);
  if (!pairHasGraph(state)) return outcome;
  const AgreementOptions options = agreementOptions(state.settings);
  pair.analysis = analyseAgreement(keptX(state), keptY(state), options);
  pair.agreement = agreementFigures(pair.analysis, options);
  return outcome;
}

// The pair's raw data, the rows the outlier test excluded marked.
void fillPairRows(const AppState& state, ReportPair& pair) {
  pair.rows = pairRows(state, pairX(pair), pairY(pair));
  markExcludedRows(pair);
}

// The pair graph and the Bland-Altman graph of the pair analysed in state; made inline as each
// is drawn when asked, so that no more than one document is held at a time.
bool drawPairGraphs(WindowSystem& ws, AppState& state, const StudyReportRequest& request,
                    ReportPair& pair, std::string& reason, bool inlineEach = false) {
  const auto draw = [&](PlotKind kind, std::string& svg, bool blandAltman) {
    if (!drawReportGraph(ws, state, request, kind, svg)) return false;
    if (inlineEach) inlineReportGraph(pair, blandAltman);
    return true;
  };
  const bool drawn = draw(PlotKind::PairGraph, pair.pairGraphSvg, false) &&
                     draw(PlotKind::BlandAltman, pair.blandAltmanSvg, true);
  state.layout.plotKind = PlotKind::PairGraph;
  if (!drawn)
    reason = "the graphs of columns " + std::to_string(pair.xNumber) + " and " +
             std::to_string(pair.yNumber) + " could not be drawn";
  return drawn;
}

// Extracts and computes the pair of selection entries a and b as Calc All does; a pair with
// the points for them gets its agreement figures, its pair graph and its Bland-Altman graph.
bool reportPair(WindowSystem& ws, AppState& state, WindowHandle owner,
                const StudyReportRequest& request, int a, int b, ReportPair& pair,
                std::string& reason) {
  identifyPair(state, a, b, pair);
  reportStatisticsOutcome(ws, owner, analyseReportPair(state, pair));
  fillPairRows(state, pair);
  if (!pairHasGraph(state)) return true;
  state.desktop.agreement[{pairX(pair), pairY(pair)}] = pair.agreement;
  return drawPairGraphs(ws, state, request, pair, reason);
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

namespace {

// The page's header and options and the pairs reportPairPlan takes, not yet computed. False,
// with the reason, when there is no pair or the worksheet file cannot be read.
bool prepareStudyReport(AppState& state, const StudyReportRequest& request,
                        ReportContent& content, std::vector<std::pair<int, int>>& plan,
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
  plan = reportPairPlan(last, request.allPairs);
  return true;
}

// A thread's own records for the report's pairs: the settings, the worksheet's names and
// labels with the cells of the pairs' columns (no other column's), and the records a pair
// starts from; column summaries and scratch of its own.
std::unique_ptr<AppState> pairWorkerState(const AppState& state,
                                          const std::vector<ReportPair>& pairs) {
  auto worker = std::make_unique<AppState>();
  worker->settings = state.settings;
  const Worksheet& sheet = state.worksheet;
  Worksheet& own = worker->worksheet;
  own.rowCount = sheet.rowCount;
  own.columnCount = sheet.columnCount;
  own.columnNames = sheet.columnNames;
  own.lastDataRow = sheet.lastDataRow;
  own.lastLabelledColumn = sheet.lastLabelledColumn;
  own.selection = sheet.selection;
  own.worksheetAllocated = sheet.worksheetAllocated;
  own.textCells = sheet.textCells;
  own.workbookSheets = sheet.workbookSheets;
  own.sheetIndex = sheet.sheetIndex;
  own.rowLabels = sheet.rowLabels;
  own.values.resize(sheet.values.size());
  for (const ReportPair& pair : pairs)
    for (const int16_t column : {pairX(pair), pairY(pair)}) {
      const auto c = static_cast<size_t>(column);
      if (c < sheet.values.size() && own.values[c].empty()) own.values[c] = sheet.values[c];
    }
  worker->perturbation = state.perturbation;
  worker->flags = state.flags;
  worker->layout = state.layout;
  worker->drawing = state.drawing;
  worker->run = state.run;
  worker->lineLimitsWanted = state.lineLimitsWanted;
  return worker;
}

// The records of the pair last computed in from, taken over by the program's own state.
void adoptPairRecords(AppState& state, const AppState& from) {
  state.sample = from.sample;
  state.perturbation = from.perturbation;
  state.result = from.result;
  state.layout = from.layout;
  state.drawing = from.drawing;
  state.run = from.run;
  state.desktop.deleted = from.desktop.deleted;
  state.desktop.deletedXColumn = from.desktop.deletedXColumn;
  state.desktop.deletedYColumn = from.desktop.deletedYColumn;
  state.desktop.recordsPerturbed = from.desktop.recordsPerturbed;
}

// Where the page goes: a file through a temporary one, part by part; standard output and the
// other files written directly get it whole once it is complete, so that a report that fails
// on the way writes nothing there either.
class PageSink {
 public:
  bool open(const std::string& path, OutputFailure& failure) {
    return output_.open(path, failure);
  }
  void write(std::string_view bytes) {
    if (output_.isDirect()) {
      held_ += bytes;
      return;
    }
    // In pieces the output's buffer holds, so that it never takes a copy of a large part.
    constexpr size_t kPiece = 32 * 1024;
    for (size_t at = 0; at < bytes.size(); at += kPiece) output_.write(bytes.substr(at, kPiece));
  }
  bool commit(OutputFailure& failure) {
    if (output_.isDirect()) {
      output_.write(held_);
      std::string().swap(held_);
    }
    return output_.commit(failure);
  }
  void abandon() { output_.abandon(); }

 private:
  SafeOutput output_;
  std::string held_;
};

// What a thread made of one pair for the page: its part, or why it could not be made.
struct PairPart {
  std::string text;
  bool failed = false;
  std::string reason;
  StatisticsOutcome outcome{};
};

}  // namespace

bool buildStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, ReportContent& content,
                      std::string& reason) {
  std::vector<std::pair<int, int>> plan;
  if (!prepareStudyReport(state, request, content, plan, reason)) return false;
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
                      std::string& reason, ReportContent* figures,
                      OutputFailure* outputFailure) {
  ReportContent content;
  std::vector<std::pair<int, int>> plan;
  if (!prepareStudyReport(state, request, content, plan, reason)) return false;
  const int total = static_cast<int>(plan.size());
  content.pairs.resize(plan.size());
  for (int k = 0; k < total; ++k)
    identifyPair(state, plan[static_cast<size_t>(k)].first, plan[static_cast<size_t>(k)].second,
                 content.pairs[static_cast<size_t>(k)]);

  int threads = request.threads > 0 ? request.threads
                                     : std::min(defaultThreadCount(), kReportThreadsAtMost);
  if (!ws.drawsSvgPicturesOnAnyThread()) threads = 1;
  threads = std::clamp(threads, 1, std::max(total, 1));
  std::vector<std::unique_ptr<AppState>> workers;
  for (int w = 0; w < threads; ++w) workers.push_back(pairWorkerState(state, content.pairs));
  // Every pair starts from the same records, whichever thread takes it.
  const PlotLayout startLayout = state.layout;
  const DrawingState startDrawing = state.drawing;
  const PairRunState startRun = state.run;
  const auto startPair = [&](AppState& worker) {
    worker.layout = startLayout;
    worker.drawing = startDrawing;
    worker.run = startRun;
  };
  // At most this many pairs' parts are made ahead of the one written.
  const int window = threads + 2;
  std::vector<PairPart> parts(static_cast<size_t>(threads > 1 ? window : 1));

  // The figures of every pair first: the page opens with all of them.
  runOrdered(
      threads, total, window,
      [&](int k, int slot, int worker) {
        AppState& own = *workers[static_cast<size_t>(worker)];
        startPair(own);
        ReportPair& pair = content.pairs[static_cast<size_t>(k)];
        parts[static_cast<size_t>(slot)].outcome = analyseReportPair(own, pair);
        // Kept until the page is written: what grows with the points goes once the pair's
        // figures are made (the page shows neither the line without each point nor the bias
        // band's points).
        std::vector<LineFit>().swap(pair.analysis.deming.leaveOneOut);
        std::vector<BiasBandPoint>().swap(pair.analysis.demingBand.points);
        std::vector<BiasBandPoint>().swap(pair.analysis.weightedDemingBand.points);
      },
      [&](int k, int slot) {
        reportStatisticsOutcome(ws, owner, parts[static_cast<size_t>(slot)].outcome);
        const ReportPair& pair = content.pairs[static_cast<size_t>(k)];
        if (pair.pointCount >= kFewestReportPoints)
          state.desktop.agreement[{pairX(pair), pairY(pair)}] = pair.agreement;
        return true;
      });

  PageSink sink;
  OutputFailure failure;
  if (!sink.open(path, failure)) {
    reason = failure.text();
    if (outputFailure) *outputFailure = failure;
    return false;
  }
  std::string text;
  appendReportOpening(text, content);
  sink.write(text);
  std::string().swap(text);

  // Each pair's section with its graphs, written in order as they are done.
  int lastWorker = 0;
  bool cancelled = false;
  const bool sectionsWritten = runOrdered(
      threads, total, window,
      [&](int k, int slot, int worker) {
        AppState& own = *workers[static_cast<size_t>(worker)];
        PairPart& part = parts[static_cast<size_t>(slot)];
        part.text.clear();
        part.failed = false;
        startPair(own);
        ReportPair pair = content.pairs[static_cast<size_t>(k)];
        own.layout.plotKind = PlotKind::PairGraph;
        analysePair(own, pairX(pair), pairY(pair));
        fillPairRows(own, pair);
        if (pairHasGraph(own) && !drawPairGraphs(ws, own, request, pair, part.reason, true))
          part.failed = true;
        else
          appendReportPair(part.text, content, pair, static_cast<size_t>(k));
        if (k == total - 1) lastWorker = worker;
      },
      [&](int k, int slot) {
        if (request.progress && !request.progress(k, total)) {
          cancelled = true;
          return false;
        }
        const PairPart& part = parts[static_cast<size_t>(slot)];
        if (part.failed) {
          reason = part.reason;
          return false;
        }
        sink.write(part.text);
        return true;
      });
  if (!sectionsWritten) {
    sink.abandon();
    if (cancelled) reason = "cancelled";
    return false;
  }
  if (total > 0) adoptPairRecords(state, *workers[static_cast<size_t>(lastWorker)]);

  // Every pair's rows, in order.
  text.clear();
  appendRawDataOpening(text);
  sink.write(text);
  runOrdered(
      threads, total, window,
      [&](int k, int slot, int worker) {
        const AppState& own = *workers[static_cast<size_t>(worker)];
        PairPart& part = parts[static_cast<size_t>(slot)];
        part.text.clear();
        const ReportPair& figured = content.pairs[static_cast<size_t>(k)];
        ReportPair pair;
        pair.xNumber = figured.xNumber;
        pair.yNumber = figured.yNumber;
        pair.xName = figured.xName;
        pair.yName = figured.yName;
        pair.axesSwitched = figured.axesSwitched;
        pair.analysis.excluded = figured.analysis.excluded;
        fillPairRows(own, pair);
        appendRawDataPair(part.text, content, pair, static_cast<size_t>(k));
      },
      [&](int, int slot) {
        sink.write(parts[static_cast<size_t>(slot)].text);
        return true;
      });
  text.clear();
  appendReportClosing(text, content);
  sink.write(text);
  if (!sink.commit(failure)) {
    reason = failure.text();
    if (outputFailure) *outputFailure = failure;
    return false;
  }
  if (figures) *figures = std::move(content);
  return true;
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
