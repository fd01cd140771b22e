// velmora-batch report FILE.wk1 --out study.html: the study report of the chosen columns,
// one self-contained HTML page with the Calc All table, every figure and every pair graph.
#include <memory>
#include <string>
#include <vector>

#include "app/study_report.h"
#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/batch_run.h"
#include "batch/batch_window_system.h"
#include "batch/exit_codes.h"
#include "batch/option_checks.h"
#include "batch/method_study_options.h"
#include "batch/pair_options.h"
#include "core/safe_output.h"
#include "report/study_description.h"
#include "worksheet/file_bytes.h"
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
  MethodStudyOptions study;
  bool outliersGiven = false;  // --outliers was on the command line
  bool allPairs = false;
  std::string primary = "deming";  // the line of the findings and the summary
  std::string studyFile;         // --study: a study description to start from
  StudyDescription studyFields;  // the study options, each over the file's field
  std::string out;
  int width = kReportGraphWidth, height = kReportGraphHeight;
  int jobs = 0;  // threads for the pairs; 0: one per hardware thread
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

// The left-out warning of calc-all, over the rows of every pair of the report.
void warnAboutLeftOutRows(const AppState& state, const ReportContent& content,
                          const LimitsGiven& given) {
  LeftOutRows total;
  for (const ReportPair& pair : content.pairs) {
    const auto x = static_cast<int16_t>((pair.axesSwitched ? pair.yNumber : pair.xNumber) - 1);
    const auto y = static_cast<int16_t>((pair.axesSwitched ? pair.xNumber : pair.yNumber) - 1);
    total += countLeftOutRows(state.worksheet, state.settings, x, y);
  }
  for (const std::string& line : leftOutWarnings(total, state.settings, given,
                                                 static_cast<int>(content.pairs.size())))
    printWarning(line);
}

// The study description of --study with the study options put over its fields.
bool studyOf(const ReportOptions& options, StudyDescription& study) {
  if (!options.studyFile.empty()) {
    FileBytes bytes;
    std::string reason;
    if (!readFileBytes(options.studyFile, bytes, reason) ||
        !readStudyDescription(
            std::string_view(reinterpret_cast<const char*>(bytes.data.get()), bytes.size), study,
            reason)) {
      printError("--study " + options.studyFile + ": " + reason);
      return false;
    }
  }
  const StudyDescription& given = options.studyFields;
  for (auto member : {&StudyDescription::studyId, &StudyDescription::title,
                      &StudyDescription::analyte, &StudyDescription::units,
                      &StudyDescription::site, &StudyDescription::operatorName,
                      &StudyDescription::dates, &StudyDescription::reviewer,
                      &StudyDescription::approver})
    if (!(given.*member).empty()) study.*member = given.*member;
  if (!options.study.allowableBias.empty()) study.allowableBias = options.study.allowableBias;
  return true;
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
  if (!applyMethodStudyOptions(options.study, options.decisionLevels, settings))
    return kExitBadArgument;
  // The report that files a study says whether there are aberrant results: the outlier test
  // runs unless --outliers none says otherwise.
  if (!loadWorksheet(options.pair.file, options.pair.sheet, state->worksheet,
                     &state->worksheetDigest))
    return kExitUnusableInput;
  state->flags.dataLoaded = 1;
  state->flags.currentFileName = options.pair.file == "-" ? "standard input" : options.pair.file;
  std::vector<int> columns;
  if (!parseColumnList(options.columns, state->worksheet, columns)) return kExitBadArgument;
  if (columns.size() == 1) {
    printError("--columns names one column; a report pairs two or more");
    return kExitBadArgument;
  }
  warnAboutTextCells(state->worksheet, columns);
  for (size_t k = 0; k < columns.size(); ++k)
    state->worksheet.selection[k] = static_cast<int16_t>(columns[k] - 1);

  StudyReportRequest request;
  request.commandLine = shellLine(arguments);
  request.writtenAt = localTimeText();
  request.program = reportProgramText();
  request.graphWidth = options.width;
  request.graphHeight = options.height;
  request.allPairs = options.allPairs;
  request.primary = options.primary == "passing-bablok" ? PrimaryMethod::kPassingBablok
                                                        : PrimaryMethod::kDeming;
  if (!studyOf(options, request.study)) return kExitBadArgument;
  // The study description's allowable bias is the one the verdicts use when the command line
  // gives none.
  if (options.study.allowableBias.empty() && !request.study.allowableBias.empty()) {
    MethodStudyOptions fromStudy = options.study;
    fromStudy.allowableBias = request.study.allowableBias;
    if (!applyMethodStudyOptions(fromStudy, options.decisionLevels, settings))
      return kExitBadArgument;
  }
  if (!options.pair.sheet.empty()) request.extraSettings.push_back({"--sheet", options.pair.sheet});
  request.extraSettings.push_back({"--primary (the line of the summary)", options.primary});
  if (options.allPairs) request.extraSettings.push_back({"--all-pairs", "yes"});

  const OffscreenGraphics graphics;
  BatchAnswers answers;
  answers.drawsSvgPictures = true;  // the report's graphs
  BatchWindowSystem ws(*state, answers);
  request.threads = options.jobs;
  ReportContent content;
  std::string reason;
  OutputFailure failure;
  if (!writeStudyReport(ws, *state, kNoWindow, request, options.out, reason, &content,
                        &failure)) {
    if (!failure.reason.empty()) {
      printError(outputFailureText(failure));
      return kExitOutputFailed;
    }
    printError(reason);
    return kExitUnusableInput;
  }
  warnAboutLeftOutRows(*state, content, options.pair.given);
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
                  "columns to report, 1-based, the comparative method first, for example 2,5,7; "
                  "empty: every column that holds numbers. Up to 5 columns every two are "
                  "paired, more are each paired with the first");
  cmd->add_flag("--all-pairs", options->allPairs,
                "pair every two of the columns, however many there are");
  cmd->add_option("--primary", options->primary,
                  "the line whose slope and intercept the summary and the findings give")
      ->check(CLI::IsMember({"deming", "passing-bablok"}))
      ->default_str("deming");
  addFilterOptions(*cmd, options->pair);
  addGraphOptions(*cmd, options->graph);
  cmd->add_option("--mode", options->mode, "tests the Calc All table reports")
      ->check(CLI::IsMember({"paired", "nonpaired", "regression"}))
      ->default_str("regression");
  cmd->add_option("--max-p", options->maxP, "table rows for pairs with p at most this")
      ->check(finiteNumber());
  cmd->add_flag("--spearman-p", options->spearmanP, "the Spearman p decides, not Pearson's");
  addDecisionLevelsOption(*cmd, options->decisionLevels,
                  "levels of x for the bias of both Deming lines, e.g. 1,10,100");
  cmd->add_flag("--percent", options->percent,
                "Bland-Altman on percentage differences 100(y-x)/mean, in the graph and as well "
                "in the figures");
  cmd->add_flag("--passing-bablok-line", options->passingBablokLine,
                "the pair graphs also draw the Passing-Bablok line");
  cmd->add_option("--study", options->studyFile,
                  "a study description (JSON: studyId, title, analyte, units, site, operator, "
                  "dates, allowableBias, reviewer, approver, procedures) the page names; the "
                  "options below go over its fields")
      ->option_text("FILE");
  const std::pair<const char*, std::string StudyDescription::*> studyOptions[] = {
      {"--study-id", &StudyDescription::studyId}, {"--title", &StudyDescription::title},
      {"--analyte", &StudyDescription::analyte},  {"--units", &StudyDescription::units},
      {"--site", &StudyDescription::site},        {"--operator", &StudyDescription::operatorName},
      {"--dates", &StudyDescription::dates},      {"--reviewer", &StudyDescription::reviewer},
      {"--approver", &StudyDescription::approver}};
  for (const auto& [name, member] : studyOptions)
    cmd->add_option(name, options->studyFields.*member,
                    std::string("the study's ") + (name + 2) + ", as the page shows it")
        ->option_text("TEXT");
  addMethodStudyOptions(*cmd, options->study);
  cmd->add_option("--out", options->out, "the report file, for example study.html; - for stdout")
      ->required();
  cmd->add_option("--jobs", options->jobs,
                  "threads that make the pairs' graphs and sections (default: one per hardware "
                  "thread, at most 10; 1: one pair after the other); the page is the same bytes")
      ->check(CLI::Range(1, 1024));
  cmd->add_option("--width", options->width,
                  "graph width in pixels (default " + std::to_string(kReportGraphWidth) + ")")
      ->check(CLI::Range(16, 32767));
  cmd->add_option("--height", options->height,
                  "graph height in pixels (default " + std::to_string(kReportGraphHeight) +
                      ": the graphs' text prints at 7 pt or more on A4)")
      ->check(CLI::Range(16, 32767));
  cmd->footer(
      "Example:\n"
      "  velmora-batch report GLUCOSE.WK1 --columns 2,3,4 --decision-levels 5,10 --out study.html\n"
      "  One self-contained HTML page: the worksheet's SHA-256, the options, the Calc All table,\n"
      "  and per pair its pair graph, Bland-Altman graph and agreement figures.");
  cmd->callback([&result, options, cmd]() {
    options->outliersGiven = cmd->count("--outliers") > 0;
    result.exitCode = runReportCommand(*options, result.arguments);
  });
}
