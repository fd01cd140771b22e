#include "batch/batch_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <system_error>

#include "app/pair_run.h"
#include "report/agreement_columns.h"
#include "batch/batch_messages.h"
#include "batch/batch_window_system.h"
#include "batch/exit_codes.h"
#include "batch/left_out_warning.h"
#include "batch/option_checks.h"
#include "report/pair_table.h"
#include "core/graph_formats.h"
#include "core/limits.h"
#include "import/text_encoding.h"
#include "platform/qt/qt_offscreen.h"
#include "stats/left_out_rows.h"
#include "stats/pair_extraction.h"
#include "worksheet/name_text.h"
#include "worksheet/worksheet.h"

namespace {

namespace fs = std::filesystem;

// The graph window keeps at most 65 characters of a PIC path's directory, the backslash
// added after the folder included.
constexpr size_t kLongestGraphFolder = 64;

// The pairs named in the warning about pairs with too few points.
constexpr size_t kPairsNamed = 10;

constexpr const char* kNoResultsFile = "none";

// The formats of --format; false with a message for one that is not known.
bool parseGraphFormats(const std::string& text, std::set<std::string>& formats) {
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    if (!graphFormatNamed(item)) {
      printError("--format: " + item + " is none of " + graphFormatList("", ", ", ", "));
      return false;
    }
    formats.insert(item);
  }
  if (formats.empty()) {
    printError("--format names no format");
    return false;
  }
  return true;
}

// The folder as the PIC names will carry it: as given, or relative to the current
// directory when only that form is short enough.
bool graphFolderName(const std::string& folder, std::string& name) {
  name = folder;
  if (name.size() > kLongestGraphFolder) {
    std::error_code ec;
    const fs::path relative = fs::absolute(folder, ec).lexically_relative(fs::current_path(ec));
    if (!ec && !relative.empty()) name = relative.string();
  }
  if (name.size() > kLongestGraphFolder) {
    printError("--graphs: " + folder + " is longer than the " +
               std::to_string(kLongestGraphFolder) +
               " characters a graph file's folder may have");
    return false;
  }
  return true;
}

bool applyGraphFolder(const RunOptions& options, AnalysisSettings& settings, int& exitCode) {
  if (options.graphs.empty()) {
    settings.noGraph = 1;
    settings.autoSave = 0;
    settings.picOutputName[0] = '\0';
    return true;
  }
  std::string name;
  if (!graphFolderName(options.graphs, name)) {
    exitCode = kExitBadArgument;
    return false;
  }
  std::error_code ec;
  fs::create_directories(options.graphs, ec);
  if (ec) {
    printError("cannot make the folder " + options.graphs + ": " + ec.message());
    exitCode = kExitOutputFailed;
    return false;
  }
  // Each graph window closes itself after its paint in the batch, so nothing needs noGraph.
  settings.noGraph = 0;
  settings.autoSave = 1;
  std::snprintf(settings.picOutputName, sizeof settings.picOutputName, "%s\\", name.c_str());
  return true;
}

// The results path names standard output: "-", a name of descriptor 1, or the pipe or device
// that standard output is. The table is then not printed a second time.
bool resultsGoToStandardOutput(const std::string& path) {
  if (path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1")
    return true;
  struct stat file {}, out {};
  return ::stat(path.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         !S_ISREG(file.st_mode) && file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

// A line of the results file as a terminal shows it: without its carriage return, the names
// in UTF-8 and without control characters.
std::string terminalLine(std::string_view line) {
  std::string text(line);
  std::erase(text, '\r');
  return terminalText(text, true);
}

std::string storedNameWithoutPrefix(const Worksheet& sheet, int column) {
  const std::string& name = sheet.columnNames[static_cast<size_t>(column)];
  return name.size() > 1 ? name.substr(1) : std::string();
}

// "(2,8) Reference <-> Sparse": a pair as the results table names it.
std::string pairName(const Worksheet& sheet, int16_t x, int16_t y) {
  return "(" + std::to_string(x + 1) + "," + std::to_string(y + 1) + ") " +
         shownColumnName(sheet, x) + " <-> " + shownColumnName(sheet, y);
}

// Standard output carries one table: the machine-readable one when it goes there, else the
// results table, unless the results file is standard output itself. Standard output that
// cannot take more (a full disk, a pipe whose reader has gone while SIGPIPE is ignored) ends
// the run: what it was to show is lost, and so is the point of going on; the results file of
// the cut-off run does not replace the earlier one.
class RunOutputs {
 public:
  RunOutputs(const RunOptions& options, AppState& state, BatchRunKind kind)
      : options_(options), state_(state), kind_(kind) {}
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;
  // The observers refer to these outputs; they leave the state with them.
  ~RunOutputs() {
    state_.results.echo = nullptr;
    state_.results.rowWritten = nullptr;
    state_.results.rowPrepared = nullptr;
    state_.results.preparedRowWritten = nullptr;
  }

  // Opens standard output and the table's file, and has the results file tell them of each
  // line and row. kExitSuccess, or the exit code of a usage error or a file that cannot be
  // opened (its message printed).
  int open() {
    OutputFailure failure;
    standardOutput_.open("-", failure);
    resultsOnStandardOutput_ =
        state_.results.toFile && resultsGoToStandardOutput(options_.results);
    tableOnStandardOutput_ = !options_.table.empty() && options_.tableOut == "-";
    if (resultsOnStandardOutput_ && tableOnStandardOutput_) {
      printError("--results - and --table with --table-out - would both go to standard output");
      return kExitBadArgument;
    }
    if (!resultsOnStandardOutput_ && !tableOnStandardOutput_) echoResultsTable();
    return options_.table.empty() ? kExitSuccess : openTable();
  }

  // Ends the table and commits the table's file and standard output: the exit code, or
  // kExitOutputFailed when one of them could not be written completely.
  int close(int exitCode) {
    OutputFailure failure;
    if (table_) {
      table_->end();
      if (!tableOnStandardOutput_ && !tableFile_.commit(failure)) {
        printError(outputFailureText(failure));
        exitCode = kExitOutputFailed;
      }
    }
    if (!standardOutput_.commit(failure)) {
      printError(outputFailureText(failure));
      exitCode = kExitOutputFailed;
    }
    return exitCode;
  }

 private:
  void stopWhenOutputFails(const SafeOutput& output) {
    if (!output.failed() || state_.results.cutOff) return;
    state_.flags.stopRequested = 1;
    state_.results.cutOff = true;
  }

  // Every line of the results table on standard output as a terminal shows it.
  void echoResultsTable() {
    state_.results.echo = [this](std::string_view line) {
      standardOutput_.write(terminalLine(line));
      stopWhenOutputFails(standardOutput_);
    };
  }

  // The machine-readable table, one record per row of the results file.
  int openTable() {
    TableFormat format = TableFormat::kCsv;
    parseTableFormat(options_.table, format);
    target_ = &standardOutput_;
    if (!tableOnStandardOutput_) {
      OutputFailure failure;
      if (!tableFile_.open(options_.tableOut, failure)) {
        printError(outputFailureText(failure));
        return kExitOutputFailed;
      }
      target_ = &tableFile_;
    }
    // The agreement figures (--agreement) join each record as extra columns.
    std::vector<std::string> extraNames;
    if (options_.agreement) {
      extraNames = agreementColumnNames(options_.decisionLevels.size());
      if (!methodStudyAnalysis(options_.study, options_.decisionLevels, false,
                               state_.settings.varianceRatio, agreement_))
        return kExitBadArgument;
    }
    table_.emplace(format, kind_ == BatchRunKind::kShoestrap, *target_, std::move(extraNames));
    table_->begin();
    state_.results.rowWritten = [this](const Worksheet& sheet, const PairResult& result,
                                       const AnalysisSettings& settings, int16_t a, int16_t b) {
      const auto n = static_cast<std::size_t>(std::max<int16_t>(state_.sample.pointCount, 0));
      PairRecord record = recordOf(sheet, result, settings, a, b,
                                   std::span(state_.sample.pointX).first(n),
                                   std::span(state_.sample.pointY).first(n));
      record.iteration = table_->records() + 1;
      table_->add(record);
      stopWhenOutputFails(*target_);
    };
    if (kind_ != BatchRunKind::kShoestrap) {
      // A threaded Calc All makes each record, agreement figures and all, on the worker that
      // computed the pair; the records are written here in the order of the rows.
      state_.results.rowPrepared = [this](const Worksheet& sheet, const PairResult& result,
                                          const AnalysisSettings& settings, int16_t a,
                                          int16_t b, std::span<const double> keptX,
                                          std::span<const double> keptY) {
        return table_->formatRecord(recordOf(sheet, result, settings, a, b, keptX, keptY));
      };
      state_.results.preparedRowWritten = [this](std::string_view text) {
        table_->addFormatted(text);
        stopWhenOutputFails(*target_);
      };
    }
    return kExitSuccess;
  }

  // The record of a row: its columns as the row names them, its statistics and, with
  // --agreement, the agreement figures of the kept pairs the statistics were made from (for
  // shoestrap: that iteration's). Reads nothing that changes during the run: it may be made
  // on any thread.
  PairRecord recordOf(const Worksheet& sheet, const PairResult& result,
                      const AnalysisSettings& settings, int16_t a, int16_t b,
                      std::span<const double> keptX, std::span<const double> keptY) const {
    int16_t x = sheet.selection[static_cast<size_t>(a)];
    int16_t y = sheet.selection[static_cast<size_t>(b)];
    if (settings.switchAxes) std::swap(x, y);
    PairRecord record;
    record.xColumn = x + 1;
    record.yColumn = y + 1;
    record.xName = storedNameWithoutPrefix(sheet, x);
    record.yName = storedNameWithoutPrefix(sheet, y);
    record.result = result;
    if (options_.agreement) {
      AgreementOptions analysis = agreement_;
      analysis.varianceRatio = settings.varianceRatio;
      const std::vector<int32_t> rows = keptPairRows(sheet, settings, x, y);
      std::vector<std::string> labels;
      labels.reserve(rows.size());
      for (const int32_t row : rows) labels.push_back(bytesAsUtf8(sampleLabel(sheet, row)));
      record.extra = agreementColumns(analyseAgreement(keptX, keptY, analysis),
                                      options_.decisionLevels.size(), rows, labels);
    }
    return record;
  }

  const RunOptions& options_;
  AppState& state_;
  BatchRunKind kind_;
  bool resultsOnStandardOutput_ = false, tableOnStandardOutput_ = false;
  SafeOutput standardOutput_;
  SafeOutput tableFile_;
  SafeOutput* target_ = nullptr;  // where the table goes
  std::optional<PairTableWriter> table_;
  AgreementOptions agreement_;
};

// The answers of the pair runs: the command line's columns for the selection list, every
// graph painted in the formats and size of the options, the progress on a terminal.
BatchAnswers pairRunAnswers(const RunOptions& options, std::vector<int> listColumns) {
  BatchAnswers answers;
  answers.listColumns = std::move(listColumns);
  answers.paintsGraphWindows = true;
  answers.graphWidth = options.width;
  answers.graphHeight = options.height;
  parseGraphFormats(options.formats, answers.graphFormats);
  answers.showsProgress = true;
  return answers;
}

// What calc-all learns of its pairs as they go by, and the warnings and the exit code it
// gives from them.
class CalcAllTally {
 public:
  explicit CalcAllTally(const AppState& state)
      : state_(state), counter_(state.worksheet, state.settings) {}

  // Counts every pair the window system is told of.
  void watch(BatchWindowSystem& ws) {
    ws.setPairObserver([this] {
      const int16_t x = state_.layout.xColumn, y = state_.layout.yColumn;
      ++seen_;
      leftOut_ += counter_.count(x, y);
      if (state_.result.nPairs < 4)
        skipped_.push_back(pairName(state_.worksheet, x, y));
      else
        ++computed_;
    });
  }

  // Warns of the pairs left out of the table and of the rows left out of the pairs; the exit
  // code, or kExitUnusableInput when no pair had 4 usable points.
  int warn(const RunOptions& options, int exitCode) const {
    warnAboutSkippedPairs();
    for (const std::string& line :
         leftOutWarnings(leftOut_, state_.settings, options.pair.given, seen_))
      printWarning(line);
    if (seen_ > 0 && computed_ == 0 && exitCode == kExitSuccess) {
      printError("no pair has 4 usable points");
      return kExitUnusableInput;
    }
    return exitCode;
  }

 private:
  void warnAboutSkippedPairs() const {
    if (skipped_.empty()) return;
    std::string names;
    for (size_t i = 0; i < std::min(skipped_.size(), kPairsNamed); ++i)
      names += (i == 0 ? "" : ", ") + skipped_[i];
    if (skipped_.size() > kPairsNamed)
      names += " and " + std::to_string(skipped_.size() - kPairsNamed) + " more";
    printWarning(std::to_string(skipped_.size()) + " of " + std::to_string(seen_) +
                 " pairs have fewer than 4 usable points and are not in the table: " + names);
  }

  const AppState& state_;
  LeftOutRowCounter counter_;
  int computed_ = 0;                 // pairs with at least four usable points
  int seen_ = 0;
  std::vector<std::string> skipped_;  // pairs with fewer
  LeftOutRows leftOut_;
};

// The exit code of the run itself: the boxes of outputs that failed have told which file
// and why; a run that ended before its results file computed nothing, and an earlier run's
// file is never shown as this one's.
int runExitCode(const BatchWindowSystem& ws, const AppState& state, int createdBefore) {
  if (ws.outputFailed()) return kExitOutputFailed;
  if (state.results.created == createdBefore) {
    printError("nothing was calculated, so no results file was written");
    return kExitUnusableInput;
  }
  return kExitSuccess;
}

void reportWhereFilesWent(const RunOptions& options, bool resultsWritten,
                          const std::vector<std::string>& graphFiles) {
  if (resultsWritten && options.results != kNoResultsFile && !resultsGoToStandardOutput(options.results))
    printStatus("Results: " + options.results);
  if (options.graphs.empty()) return;
  std::string line = "Graphs: " + std::to_string(graphFiles.size()) + " files in " + options.graphs;
  const size_t shown = std::min<size_t>(graphFiles.size(), 8);
  for (size_t i = 0; i < shown; ++i)
    line += (i == 0 ? ": " : ", ") + fs::path(graphFiles[i]).filename().string();
  if (graphFiles.size() > shown) line += ", ...";
  printStatus(line);
}

}  // namespace

TestMode testModeOf(const std::string& mode) {
  if (mode == "paired") return TestMode::Paired;
  if (mode == "nonpaired") return TestMode::NonPaired;
  return TestMode::Regression;
}

void addRunOptions(CLI::App& command, RunOptions& options) {
  command.add_option("--mode", options.mode, "tests the results table reports")
      ->check(CLI::IsMember({"paired", "nonpaired", "regression"}))
      ->default_str("regression");
  command.add_option("--max-p", options.maxP, "report pairs with p at most this")
      ->check(finiteNumber());
  command.add_flag("--spearman-p", options.spearmanP, "the Spearman p decides, not Pearson's");
  command.add_option("--iterations", options.iterations, "resampling iterations, 21 to 2500")
      ->check(iterationRange());
  command.add_option("--randomize", options.randomize,
                     "coefficient of variation of the resampling, in whole percent")
      ->check(randomizeRange());
  command.add_option("--results", options.results,
                     "results file; - : standard output, none: no results file")
      ->default_str(kResultsFileName);
  CLI::Option* table = command.add_option("--table", options.table,
                     "also write the machine-readable table: csv, tsv or json")
      ->check(CLI::IsMember({"csv", "tsv", "json"}));
  command.add_option("--table-out", options.tableOut,
                     "file of the machine-readable table (- : standard output, in place of "
                     "the printed results table)")
      ->default_str("-");
  CLI::Option* agreement = command.add_flag(
      "--agreement", options.agreement,
      "the table also carries the agreement figures of each pair (as the agreement command "
      "gives them)");
  agreement->needs(table);
  addDecisionLevelsOption(command, options.decisionLevels,
                          "with --agreement: the Deming biases at these levels of x, e.g. 1,10,100")
      ->needs(agreement);
  for (CLI::Option* option : addMethodStudyOptions(command, options.study)) option->needs(agreement);
  command.add_option("--graphs", options.graphs,
                     "save every graph in this folder, named after its pair (3_5.PIC ...)");
  command.add_option("--format", options.formats,
                     "graph files: any of " + graphFormatList("", ",", ","))
      ->default_str("pic");
  command.add_option("--width", options.width, "graph width in pixels")
      ->check(CLI::Range(16, 32767));
  command.add_option("--height", options.height, "graph height in pixels")
      ->check(CLI::Range(16, 32767));
}

bool prepareBatchRun(const RunOptions& options, AppState& state, int& exitCode) {
  std::set<std::string> formats;
  if (!parseGraphFormats(options.formats, formats)) {
    exitCode = kExitBadArgument;
    return false;
  }
  std::vector<NamedOutput> outputs;
  if (options.results != kNoResultsFile) outputs.push_back({"--results", options.results});
  if (!options.table.empty()) outputs.push_back({"--table-out", options.tableOut});
  if (!outputsSpareTheWorksheet(options.pair.file, outputs)) {
    exitCode = kExitBadArgument;
    return false;
  }
  AnalysisSettings& settings = state.settings;
  applyPairOptions(options.pair, settings);
  applyGraphOptions(options.graph, settings);
  settings.testMode = testModeOf(options.mode);
  settings.maxP = options.maxP;
  settings.maxPUsesSpearman = options.spearmanP;
  settings.iterations = static_cast<int16_t>(options.iterations);
  settings.randomizePercent = options.randomize;

  if (!loadWorksheet(options.pair.file, options.pair.sheet, state.worksheet)) {
    exitCode = kExitUnusableInput;
    return false;
  }
  if (!applyGraphFolder(options, settings, exitCode)) return false;
  state.resultsPath = options.results;
  state.results.toFile = options.results != kNoResultsFile;
  state.flags.dataLoaded = 1;
  state.flags.currentFileName = options.pair.file;
  return true;
}

int executeBatchRun(const RunOptions& options, AppState& state, std::vector<int> listColumns,
                    PairRunCommand run, BatchRunKind kind) {
  RunOutputs outputs(options, state, kind);
  if (const int refused = outputs.open(); refused != kExitSuccess) return refused;
  // Fonts for the painted graphs; a run without graphs needs no graphics session.
  std::optional<OffscreenGraphics> graphics;
  if (!options.graphs.empty()) graphics.emplace();
  BatchWindowSystem ws(state, pairRunAnswers(options, std::move(listColumns)));
  std::optional<CalcAllTally> tally;
  if (kind == BatchRunKind::kCalcAll) tally.emplace(state).watch(ws);

  const int createdBefore = state.results.created;
  run(ws, state, kNoWindow);
  ws.finishProgress();

  int exitCode = outputs.close(runExitCode(ws, state, createdBefore));
  if (tally) exitCode = tally->warn(options, exitCode);
  reportWhereFilesWent(options, exitCode != kExitOutputFailed, ws.graphFiles());
  return exitCode;
}
