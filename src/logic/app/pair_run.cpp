#include "app/pair_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "app/all_pairs_run.h"
#include "app/main_window.h"
#include "app/pair_pipeline.h"
#include "app/parallel_run.h"
#include "app/results_output.h"
#include "core/format_text.h"
#include "core/limits.h"
#include "app/graph_window.h"
#include "report/agreement_figures.h"
#include "selection/selection_list.h"
#include "stats/agreement/agreement.h"

namespace {

// Room of every sample array: one more than the most iterations. The histogram block has
// room for five bins more than the extraction counts into; the histogram plot draws entry
// kHistogramBins, which stays empty, as its last.
constexpr size_t kSampleRoom = kMostIterations + 1;
constexpr size_t kHistogramRoom = kHistogramBins + 5;

// autoSave names every graph after its pair, which needs a place to put the files.
bool picOutputMissing(WindowSystem& ws, const AppState& state, WindowHandle owner) {
  if (!state.settings.autoSave || state.settings.picOutputName[0] != '\0') return false;
  ws.messageBox(owner, "No PIC output drive/directory", kProgramTitle, MessageIcon::Stop,
                MessageButtons::Ok);
  return true;
}

// With autoSave and noGraph each graph window closes itself after saving, so Escape can
// never reach one: the user is told how many graphs may come.
bool confirmUnstoppableGraphs(WindowSystem& ws, const AppState& state, WindowHandle owner) {
  if (!state.settings.autoSave || !state.settings.noGraph) return true;
  const int64_t m = state.worksheet.lastLabelledColumn;
  // |m| <= 32768, so m (m + 1) / 2 stays below 2^30.
  const int graphs = static_cast<int>(m * (m + 1) / 2);
  char text[96];
  std::snprintf(text, sizeof text, "Depending on maxP & selection\n Max: %d Graphs. Are you sure?",
                graphs);
  return ws.messageBox(owner, text, "Graph drawing can NOT be stopped", MessageIcon::Question,
                       MessageButtons::YesNo) == MessageResult::Yes;
}

// The samples of one resampling run, one value per iteration.
struct ResamplingSamples {
  std::vector<double> slope, intercept, pearson, spearman;
};

void releaseBlock(std::vector<double>& block) { std::vector<double>().swap(block); }

// Obtains the four sample arrays and the deviate histogram, all zero-filled; false, with
// none of them kept, when the memory cannot be had.
bool obtainResamplingBlocks(ResamplingSamples& samples, Perturbation& perturbation) {
  try {
    for (std::vector<double>* block :
         {&samples.slope, &samples.intercept, &samples.pearson, &samples.spearman})
      block->assign(kSampleRoom, 0.0);
    perturbation.deviateHistogram.assign(kHistogramRoom, 0.0);
  } catch (const std::bad_alloc&) {
    for (std::vector<double>* block : {&samples.slope, &samples.intercept, &samples.pearson,
                                       &samples.spearman, &perturbation.deviateHistogram})
      releaseBlock(*block);
    return false;
  }
  return true;
}

// The first count values ascending. A NaN (from a worksheet cell holding one) is neither
// smaller nor larger than anything, which no sort can order consistently, so the NaNs are
// moved behind the numbers first and only the numbers are sorted.
void sortSamples(std::vector<double>& values, int count) {
  const auto end = values.begin() + count;
  const auto numbersEnd =
      std::stable_partition(values.begin(), end, [](double v) { return !std::isnan(v); });
  std::sort(values.begin(), numbersEnd);
}

// One resampling graph of the given values; plotPointCount holds the index of the last one.
void showDistribution(WindowSystem& ws, AppState& state, WindowHandle owner,
                      std::vector<double> values, int32_t lastIndex, PlotKind kind) {
  state.layout.distributionValues = std::move(values);
  state.layout.plotPointCount = lastIndex;
  state.layout.plotKind = kind;
  showGraphWindow(ws, state, owner);
}

void sortAndShow(WindowSystem& ws, AppState& state, WindowHandle owner,
                 std::vector<double>& samples, int count, PlotKind kind) {
  sortSamples(samples, count);
  showDistribution(ws, state, owner, std::vector<double>(samples.begin(), samples.begin() + count),
                   count - 1, kind);
}

// With autoSave every iteration saves its pair graph under the pair's name, over the one
// before, and the unperturbed graph goes to the same files. When no one sees the windows go
// by, only the graph whose files remain needs drawing: the last iteration's. Leaving the
// others out changes nothing else, since each pair run lays out its graph afresh.
bool onlyLastPairGraphDrawn(const WindowSystem& ws, const AnalysisSettings& settings) {
  return !ws.graphWindowsSeen() && settings.autoSave;
}

// Runs the iterations and returns how many gave samples. An iteration whose perturbation
// pushed a value beyond the double range has no statistics (its sums and line would be
// inf - inf): it is left out, with no results row and no sample.
int runIterations(WindowSystem& ws, AppState& state, WindowHandle owner,
                  ResamplingSamples& samples, int count) {
  const bool onlyLast = onlyLastPairGraphDrawn(ws, state.settings);
  int kept = 0;
  for (int l = 0; l < count; ++l) {
    const int32_t overflowedBefore = state.perturbation.overflowedValues;
    runOrderedPair(ws, state, owner, 0, 1, !onlyLast || l == count - 1);
    char title[48];
    std::snprintf(title, sizeof title, "Iterations to go: %d", count - l);
    if (state.perturbation.overflowedValues != overflowedBefore) {
      ws.setWindowTitle(owner, title);
      continue;
    }
    writeResultRow(state.results, state.worksheet, state.result, state.settings, 0, 1);
    ws.setWindowTitle(owner, title);
    const size_t i = static_cast<size_t>(kept++);
    samples.slope[i] = state.result.slope;
    samples.intercept[i] = state.result.intercept;
    samples.pearson[i] = state.result.pearsonR;
    samples.spearman[i] = state.result.spearmanR;
  }
  return kept;
}

// Tells how many iterations were left out, and why.
void tellLeftOutIterations(WindowSystem& ws, WindowHandle owner, int leftOut, int count) {
  if (leftOut == 0) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "%d of %d iterations left out: the perturbation pushed a value beyond the "
                "largest number a double holds (1.8E+308)",
                leftOut, count);
  ws.messageBox(owner, text, kProgramTitle, MessageIcon::Information, MessageButtons::Ok);
}

// The perturbation's counters cleared and the blocks of the run obtained; false, having
// said so, when the memory cannot be had.
bool startResampling(WindowSystem& ws, AppState& state, WindowHandle owner,
                     ResamplingSamples& samples) {
  state.perturbation.withinOneCv = 0;
  state.perturbation.outsideOneCv = 0;
  if (obtainResamplingBlocks(samples, state.perturbation)) return true;
  ws.messageBox(owner, "Not enough memory for the resampling run", kProgramTitle,
                MessageIcon::Stop, MessageButtons::Ok);
  return false;
}

// The pair the user selects in the list, and the results file opened for a regression;
// false when either is missing.
bool chooseResampledPair(WindowSystem& ws, AppState& state, WindowHandle owner) {
  clearSelection(state.worksheet);
  selectVariables(ws, owner, state.worksheet);
  if (fewerThanTwoSelected(state.worksheet)) return false;
  state.settings.testMode = TestMode::Regression;
  return openResultsFile(state.results, ws, owner, state.settings, state.resultsPath);
}

// The pair as it stands, with its graph unless only the last iteration's graph is kept.
void runUnperturbedPair(WindowSystem& ws, AppState& state, WindowHandle owner, int count) {
  state.layout.plotKind = PlotKind::PairGraph;
  runOrderedPair(ws, state, owner, 0, 1,
                 count == 0 || !onlyLastPairGraphDrawn(ws, state.settings));
}

// The iterations run perturbed and without graphs, on linear axes: the perturbation can push
// a value to 0 or below, which a logarithmic axis would drop. Holds the axes' settings until
// they are put back.
class PerturbedSettings {
 public:
  explicit PerturbedSettings(AppState& state)
      : settings_(state.settings), xAxisLog_(state.settings.xAxisLog),
        yAxisLog_(state.settings.yAxisLog) {
    state.perturbation.bootstrapActive = 1;
    settings_.noGraph = 1;
    settings_.xAxisLog = 0;
    settings_.yAxisLog = 0;
  }
  void restoreAxes() {
    settings_.xAxisLog = xAxisLog_;
    settings_.yAxisLog = yAxisLog_;
  }

 private:
  AnalysisSettings& settings_;
  const int16_t xAxisLog_, yAxisLog_;
};

// The graphs of the four samples, sorted, each block given back once shown; then the results
// file is closed.
void showSampleDistributions(WindowSystem& ws, AppState& state, WindowHandle owner,
                             ResamplingSamples& samples, int count) {
  sortAndShow(ws, state, owner, samples.slope, count, PlotKind::Slope);
  releaseBlock(samples.slope);
  sortAndShow(ws, state, owner, samples.intercept, count, PlotKind::Intercept);
  sortAndShow(ws, state, owner, samples.pearson, count, PlotKind::Pearson);
  sortAndShow(ws, state, owner, samples.spearman, count, PlotKind::Spearman);
  closeResultsFile(state.results, ws, owner);
  for (std::vector<double>* block : {&samples.intercept, &samples.pearson, &samples.spearman})
    releaseBlock(*block);
}

// The histogram of the deviates the perturbation drew, then its block given back.
void showDeviateHistogram(WindowSystem& ws, AppState& state, WindowHandle owner) {
  showDistribution(ws, state, owner, state.perturbation.deviateHistogram, kHistogramBins,
                   PlotKind::Histogram);
  releaseBlock(state.perturbation.deviateHistogram);
  releaseBlock(state.layout.distributionValues);
}

// The resampling run from obtaining its blocks to showing the histogram; every early end
// leaves the rest to the caller's end state.
void resampleFirstPair(WindowSystem& ws, AppState& state, WindowHandle owner) {
  ResamplingSamples samples;
  if (!startResampling(ws, state, owner, samples)) return;
  if (!chooseResampledPair(ws, state, owner)) {
    releaseBlock(state.perturbation.deviateHistogram);
    return;
  }
  const int count = std::clamp<int>(state.settings.iterations, 0, kMostIterations);
  runUnperturbedPair(ws, state, owner, count);

  const bool wasBusy = ws.setBusyCursor(true);
  PerturbedSettings perturbed(state);
  drawSplash(ws, state, owner);
  state.perturbation.overflowedValues = 0;
  const int kept = runIterations(ws, state, owner, samples, count);
  ws.setBusyCursor(wasBusy);

  tellLeftOutIterations(ws, owner, count - kept, count);
  showSampleDistributions(ws, state, owner, samples, kept);
  perturbed.restoreAxes();
  ws.setBusyCursor(wasBusy);
  showDeviateHistogram(ws, state, owner);
}

// The first selected pair (the selection list first when fewer than two variables are
// selected) with the graph of the given kind.
void runFirstPairAs(WindowSystem& ws, AppState& state, WindowHandle owner, PlotKind kind) {
  if (!state.flags.dataLoaded) {
    ws.beep(BeepKind::One);
    return;
  }
  if (picOutputMissing(ws, state, owner)) return;
  state.layout.plotKind = kind;
  const bool wasBusy = ws.setBusyCursor(true);
  if (fewerThanTwoSelected(state.worksheet) && !selectVariables(ws, owner, state.worksheet)) {
    ws.setBusyCursor(wasBusy);
    return;
  }
  runOrderedPair(ws, state, owner, 0, 1);
  ws.setBusyCursor(wasBusy);
}

}  // namespace

void selectAllLabelledColumns(Worksheet& sheet) {
  const int m = sheet.lastLabelledColumn;
  for (int k = 0; k <= m && static_cast<size_t>(k) < sheet.selection.size(); ++k)
    sheet.selection[static_cast<size_t>(k)] = static_cast<int16_t>(k);
}

// The results rows take selection indices as 16-bit numbers, so the scan never goes past
// what they can hold.
int lastSelectedIndex(const Worksheet& sheet) {
  const int64_t limit = std::min<int64_t>({int64_t{sheet.columnCount} - 1,
                                           static_cast<int64_t>(sheet.selection.size()) - 1,
                                           std::numeric_limits<int16_t>::max()});
  int last = 0;
  while (last < limit && sheet.selection[static_cast<size_t>(last) + 1] != 0) ++last;
  return last;
}

void runPair(WindowSystem& ws, AppState& state, WindowHandle owner, int16_t xColumn,
             int16_t yColumn, bool showGraph) {
  reportStatisticsOutcome(ws, owner, analysePair(state, xColumn, yColumn));
  if (!pairHasGraph(state)) return;
  // With autoSave the window is still opened, to save the graph, and closes itself.
  if (state.settings.noGraph && !state.settings.autoSave) return;
  layOutPairGraph(state);
  if (showGraph) showGraphWindow(ws, state, owner);
}

void runOrderedPair(WindowSystem& ws, AppState& state, WindowHandle owner, int a, int b,
                    bool showGraph) {
  const int16_t first = selectionEntry(state.worksheet, a);
  const int16_t second = selectionEntry(state.worksheet, b);
  if (state.settings.switchAxes)
    runPair(ws, state, owner, second, first, showGraph);
  else
    runPair(ws, state, owner, first, second, showGraph);
}

void runFirstPair(WindowSystem& ws, AppState& state, WindowHandle owner) {
  runFirstPairAs(ws, state, owner, PlotKind::PairGraph);
}

void runFirstPairAgreement(WindowSystem& ws, AppState& state, WindowHandle owner) {
  runFirstPairAs(ws, state, owner, PlotKind::BlandAltman);
  // The figures of the pair, for the Results window.
  if (state.flags.dataLoaded && pairHasGraph(state)) {
    AgreementOptions options;
    options.varianceRatio = state.settings.varianceRatio;
    options.decisionLevels = parseDecisionLevels(state.settings.decisionLevels).levels;
    options.percent = state.settings.percentDifferences != 0;
    state.desktop.agreement[{state.layout.xColumn, state.layout.yColumn}] =
        agreementFigures(analyseAgreement(keptX(state), keptY(state), options), options);
  }
}

void runFirstPairBias(WindowSystem& ws, AppState& state, WindowHandle owner) {
  runFirstPairAs(ws, state, owner, PlotKind::Bias);
}

void runAllPairs(WindowSystem& ws, AppState& state, WindowHandle owner) {
  if (!state.flags.dataLoaded) {
    ws.beep(BeepKind::One);
    return;
  }
  if (picOutputMissing(ws, state, owner)) return;
  if (!confirmUnstoppableGraphs(ws, state, owner)) return;
  const bool wasBusy = ws.setBusyCursor(true);
  state.layout.plotKind = PlotKind::PairGraph;
  state.flags.stopRequested = 0;
  if (!openResultsFile(state.results, ws, owner, state.settings, state.resultsPath)) {
    ws.setBusyCursor(wasBusy);
    return;
  }
  Worksheet& sheet = state.worksheet;
  if (fewerThanTwoSelected(sheet)) selectAllLabelledColumns(sheet);
  const int last = lastSelectedIndex(sheet);
  // The results file prints no limits of the line: only graphs and a table of the rows show
  // them.
  const bool graphs = !(state.settings.noGraph && !state.settings.autoSave);
  state.lineLimitsWanted = graphs || static_cast<bool>(state.results.rowWritten);
  struct LimitsBack {
    AppState& state;
    ~LimitsBack() { state.lineLimitsWanted = true; }
  } limitsBack{state};
  // Without graphs the pairs need no one: they are computed ahead, on threads, to the same
  // bytes.
  const int threads =
      state.calcAllThreads > 0 ? state.calcAllThreads : defaultThreadCount();
  if (!graphs && runAllPairsOnThreads(ws, state, owner, last, threads)) {
    ws.setBusyCursor(wasBusy);
    closeResultsFile(state.results, ws, owner);
    return;
  }
  const int pairs = last * (last + 1) / 2;
  int done = 0;
  // The pairs run since the last one with four or more kept pairs, that one first.
  std::vector<std::pair<int, int>> runSinceComplete;
  for (int a = 0; a <= last; ++a) {
    for (int b = a + 1; b <= last; ++b) {
      // After a stop the remaining pairs get neither a run nor a row.
      if (state.flags.stopRequested) continue;
      state.desktop.pairCounter = formatText("pair %d of %d", done + 1, pairs);
      runOrderedPair(ws, state, owner, a, b);
      if (pairStatisticsComputed(state.result)) runSinceComplete.clear();
      runSinceComplete.emplace_back(a, b);
      ws.showRunProgress(++done, pairs);
      if (resultRowIsListed(state.settings, state.result))
        writeResultRow(state.results, sheet, state.result, state.settings,
                       static_cast<int16_t>(a), static_cast<int16_t>(b));
    }
  }
  // Runs without the line's limits leave records a pair run would not: from the last pair
  // with four or more kept pairs on, the pairs are run again with them.
  if (!state.lineLimitsWanted) {
    state.lineLimitsWanted = true;
    for (const auto& [a, b] : runSinceComplete) runOrderedPair(ws, state, owner, a, b);
  }
  state.desktop.pairCounter.clear();
  ws.setBusyCursor(wasBusy);
  closeResultsFile(state.results, ws, owner);
}

void runResampling(WindowSystem& ws, AppState& state, WindowHandle owner) {
  if (state.flags.dataLoaded) resampleFirstPair(ws, state, owner);
  state.layout.plotKind = PlotKind::PairGraph;
  state.perturbation.bootstrapActive = 0;
  state.settings.noGraph = 0;
}
