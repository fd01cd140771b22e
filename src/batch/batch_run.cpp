#include "batch/batch_run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "app/pair_run.h"
#include "app/settings.h"
#include "batch/batch_window_system.h"
#include "core/limits.h"

namespace {

namespace fs = std::filesystem;

// The graph window keeps at most 65 characters of a PIC path's directory, the backslash
// added after the folder included.
constexpr size_t kLongestGraphFolder = 64;

// The formats of --format; false with a message for one that is not known.
bool parseGraphFormats(const std::string& text, std::set<std::string>& formats) {
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    if (std::find(kGraphFormats.begin(), kGraphFormats.end(), item) == kGraphFormats.end()) {
      std::fprintf(stderr, "velmora-batch: --format: %s is none of pic, png, svg, pdf\n",
                   item.c_str());
      return false;
    }
    formats.insert(item);
  }
  if (formats.empty()) {
    std::fputs("velmora-batch: --format names no format\n", stderr);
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
    std::fprintf(stderr,
                 "velmora-batch: --graphs: %s is longer than the %zu characters a graph "
                 "file's folder may have\n",
                 folder.c_str(), kLongestGraphFolder);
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
    exitCode = 2;
    return false;
  }
  std::error_code ec;
  fs::create_directories(options.graphs, ec);
  if (ec) {
    std::fprintf(stderr, "velmora-batch: cannot make the folder %s: %s\n",
                 options.graphs.c_str(), ec.message().c_str());
    exitCode = 1;
    return false;
  }
  // Each graph window closes itself after its paint in the batch, so nothing needs noGraph.
  settings.noGraph = 0;
  settings.autoSave = 1;
  std::snprintf(settings.picOutputName, sizeof settings.picOutputName, "%s\\", name.c_str());
  return true;
}

// The results file as a terminal shows it: line ends without their carriage returns.
void printResultsTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::fputs(text.c_str(), stdout);
}

void printWhereGraphsWent(const RunOptions& options, const std::vector<std::string>& files) {
  std::printf("\nResults: %s\n", options.results.c_str());
  if (options.graphs.empty()) {
    std::puts("Graphs: none drawn (--graphs DIR saves them)");
    return;
  }
  std::printf("Graphs: %zu files in %s", files.size(), options.graphs.c_str());
  const size_t shown = std::min<size_t>(files.size(), 8);
  for (size_t i = 0; i < shown; ++i)
    std::printf("%s%s", i == 0 ? ": " : ", ", fs::path(files[i]).filename().c_str());
  std::puts(files.size() > shown ? ", ..." : "");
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
  command.add_option("--max-p", options.maxP, "report pairs with p at most this");
  command.add_flag("--spearman-p", options.spearmanP, "the Spearman p decides, not Pearson's");
  command.add_option("--iterations", options.iterations,
                     "resampling iterations (kept within 21..2500)");
  command.add_option("--randomize", options.randomize,
                     "coefficient of variation of the resampling, in percent");
  command.add_option("--results", options.results, "results file")->default_str(kResultsFileName);
  command.add_option("--graphs", options.graphs,
                     "save every graph in this folder, named after its pair (3_5.PIC ...)");
  command.add_option("--format", options.formats, "graph files: any of pic,png,svg,pdf")
      ->default_str("pic");
  command.add_option("--width", options.width, "graph width in pixels")
      ->check(CLI::Range(16, 32767));
  command.add_option("--height", options.height, "graph height in pixels")
      ->check(CLI::Range(16, 32767));
}

bool prepareBatchRun(const RunOptions& options, AppState& state, int& exitCode) {
  std::set<std::string> formats;
  if (!parseGraphFormats(options.formats, formats)) {
    exitCode = 2;
    return false;
  }
  AnalysisSettings& settings = state.settings;
  applyPairOptions(options.pair, settings);
  applyGraphOptions(options.graph, settings);
  settings.testMode = testModeOf(options.mode);
  settings.maxP = options.maxP;
  settings.maxPUsesSpearman = options.spearmanP;
  settings.iterations =
      static_cast<int16_t>(std::clamp<int>(options.iterations, kFewestIterations, kMostIterations));
  settings.randomizePercent = randomizePercentInRange(options.randomize);
  if (!applyGraphFolder(options, settings, exitCode)) return false;
  state.resultsPath = options.results;

  if (!loadWorksheet(options.pair.file, options.pair.sheet, state.worksheet)) {
    exitCode = 1;
    return false;
  }
  state.flags.dataLoaded = 1;
  state.flags.currentFileName = options.pair.file;
  return true;
}

int executeBatchRun(const RunOptions& options, AppState& state, std::vector<int> listColumns,
                    PairRunCommand run) {
  BatchAnswers answers;
  answers.listColumns = std::move(listColumns);
  answers.graphWidth = options.width;
  answers.graphHeight = options.height;
  parseGraphFormats(options.formats, answers.graphFormats);
  // Fonts for the painted graphs; a run without graphs needs no graphics session.
  std::optional<OffscreenGraphics> graphics;
  if (!options.graphs.empty()) graphics.emplace();
  BatchWindowSystem ws(answers, state);
  const int createdBefore = state.results.created;
  run(ws, state, kNoWindow);
  ws.finishProgress();
  if (ws.failed()) return 1;
  // A results file that this run did not write is an earlier run's: never shown as this one.
  if (state.results.created == createdBefore) {
    std::fprintf(stderr, "velmora-batch: nothing was calculated, so no results file was "
                 "written\n");
    return 1;
  }
  printResultsTable(state.resultsPath);
  printWhereGraphsWent(options, ws.graphFiles());
  return 0;
}
