// velmora-batch report FILE.wk1 --out study.html: the study report of the chosen columns,
// one self-contained HTML page with the Calc All table, every figure and every pair graph.
#include <memory>
#include <string>
#include <vector>

#include "app/study_report.h"
#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/batch_run.h"
#include "batch/console_window_system.h"
#include "batch/exit_codes.h"
#include "batch/option_checks.h"
#include "batch/pair_options.h"
#include "core/safe_output.h"
#include "platform/qt/qt_offscreen.h"
#include "platform/qt/qt_painter_surface.h"

namespace {

struct ReportOptions {
  PairOptions pair;
  GraphOptions graph;
  std::string columns;
  std::string mode = "regression";
  double maxP = 1.0;
  bool spearmanP = false;
  std::vector<double> decisionLevels;  // the bias tables' levels, e.g. 1,10,100
  bool percent = false, passingBablokLine = false;
  std::string out;
  int width = 1024, height = 768;
};

// The console window system, drawing the report's graphs as SVG documents.
class ReportWindowSystem : public ConsoleWindowSystem {
 public:
  bool drawSvgPicture(int width, int height, const std::function<void(Surface&)>& draw,
                      std::string& svg) override {
    std::string error;
  return renderToImageBytes("svg", width, height, draw, svg, error);
  }
};

// The command line as a POSIX shell would take it back: words of plain characters as they
// are, every other word in single quotes.
std::string shellLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& word : arguments) {
    if (!line.empty()) line += ' ';
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_./,=:+-@%") == std::string::npos;
    if (plain) {
      line += word;
      continue;
    }
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

int runReportCommand(const ReportOptions& options, const std::vector<std::string>& arguments) {
  if (!outputsSpareTheWorksheet(options.pair.file, {{"--out", options.out}}))
    return kExitBadArgument;
  auto state = std::make_unique<AppState>();
  AnalysisSettings& settings = state->settings;
  applyPairOptions(options.pair, settings);
  applyGraphOptions(options.graph, settings);
  settings.testMode = testModeOf(options.mode);
  settings.maxP = options.maxP;
  settings.maxPUsesSpearman = options.spearmanP;
  settings.noGraph = 1;
  settings.percentDifferences = options.percent;
  settings.passingBablokLine = options.passingBablokLine;
  if (!applyDecisionLevels(options.decisionLevels, settings)) return kExitBadArgument;
  if (!loadWorksheet(options.pair.file, options.pair.sheet, state->worksheet))
    return kExitUnusableInput;
  state->flags.dataLoaded = 1;
  state->flags.currentFileName = options.pair.file;
  std::vector<int> columns;
  if (!parseColumnList(options.columns, state->worksheet, columns)) return kExitBadArgument;
  for (size_t k = 0; k < columns.size(); ++k)
    state->worksheet.selection[k] = static_cast<int16_t>(columns[k] - 1);

  StudyReportRequest request;
  request.commandLine = shellLine(arguments);
  request.writtenAt = localTimeText();
  request.program = reportProgramText();
  request.graphWidth = options.width;
  request.graphHeight = options.height;
  if (!options.pair.sheet.empty()) request.extraSettings.push_back({"--sheet", options.pair.sheet});

  const OffscreenGraphics graphics;
  ReportWindowSystem ws;
  ReportContent content;
  std::string reason;
  if (!buildStudyReport(ws, *state, kNoWindow, request, content, reason)) {
    printError(reason);
    return kExitUnusableInput;
  }
  OutputFailure failure;
  if (!writeFileSafely(options.out, htmlReport(content), failure)) {
    printError(outputFailureText(failure));
    return kExitOutputFailed;
  }
  const size_t pairs = content.pairs.size();
  printStatus("Report: " + std::to_string(pairs) + (pairs == 1 ? " pair in " : " pairs in ") +
              options.out);
  return kExitSuccess;
}

}  // namespace

void addReportCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand(
      "report", "Write the study report of the chosen columns as one self-contained HTML page");
  auto options = std::make_shared<ReportOptions>();
  cmd->add_option("file", options->pair.file, kWorksheetFileHelp)->required();
  cmd->add_option("--columns", options->columns,
                  "columns to pair, 1-based, for example 2,5,7; empty: every labelled column");
  addFilterOptions(*cmd, options->pair);
  addGraphOptions(*cmd, options->graph);
  cmd->add_option("--mode", options->mode, "tests the Calc All table reports")
      ->check(CLI::IsMember({"paired", "nonpaired", "regression"}))
      ->default_str("regression");
  cmd->add_option("--max-p", options->maxP, "table rows for pairs with p at most this")
      ->check(finiteNumber());
  cmd->add_flag("--spearman-p", options->spearmanP, "the Spearman p decides, not Pearson's");
  cmd->add_option("--decision-levels", options->decisionLevels,
                  "levels of x for the bias of both Deming lines, e.g. 1,10,100")
      ->delimiter(',')
      ->check(finiteNumber());
  cmd->add_flag("--percent", options->percent,
                "Bland-Altman on percentage differences 100(y-x)/mean, in the graph and as well "
                "in the figures");
  cmd->add_flag("--passing-bablok-line", options->passingBablokLine,
                "the pair graphs also draw the Passing-Bablok line");
  cmd->add_option("--out", options->out, "the report file, for example study.html; - for stdout")
      ->required();
  cmd->add_option("--width", options->width, "graph width in pixels")
      ->check(CLI::Range(16, 32767));
  cmd->add_option("--height", options->height, "graph height in pixels")
      ->check(CLI::Range(16, 32767));
  cmd->footer(
      "Example:\n"
      "  velmora-batch report GLUCOSE.WK1 --columns 2,3,4 --decision-levels 5,10 --out study.html\n"
      "  One self-contained HTML page: the worksheet's SHA-256, the options, the Calc All table,\n"
      "  and per pair its pair graph, Bland-Altman graph and agreement figures.");
  cmd->callback([&result, options]() {
    result.exitCode = runReportCommand(*options, result.arguments);
  });
}
