// velmora-batch plot: the pair graph (or the Bland-Altman graph of the pair) as the graph
// window paints it, into a PIC, PNG, SVG or PDF file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/pair_pipeline.h"
#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/option_checks.h"
#include "batch/batch_window_system.h"
#include "batch/method_study_options.h"
#include "batch/pair_options.h"
#include "core/graph_formats.h"
#include "core/limits.h"
#include "app/graph_window.h"
#include "platform/qt/qt_offscreen.h"
#include "platform/qt/qt_painter_surface.h"
#include "core/safe_output.h"

namespace {

struct PlotOptions {
  PairOptions pair;
  GraphOptions graph;
  std::string kind = "pair";  // pair, bland-altman or bias
  MethodStudyOptions study;
  bool outliersGiven = false;  // --outliers was on the command line
  bool percent = false, passingBablokLine = false;
  std::vector<double> decisionLevels;  // the Bland-Altman graph's bias table, e.g. 1,10,100
  std::string out;
  std::string format;  // pic, png, svg or pdf; empty: from the extension of out
  int width = 1280, height = 960;
};

std::string lowerExtension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// The extent a window of width x height would give the drawing through its Size message.
void setOutputSize(AppState& state, int width, int height) {
  state.drawing.outputWidth = static_cast<int16_t>(width);
  state.drawing.outputHeight = static_cast<int16_t>(height);
}

// A PIC file holds what a window paint of the given size writes.
int writePic(WindowSystem& ws, AppState& state, const PlotOptions& options) {
  setOutputSize(state, options.width, options.height);
  bool written = false;
  paintForPicOnly(options.width, options.height, [&](Surface& surface) {
    written = paintGraphTo(ws, kNoWindow, state, surface, options.out);
  });
  // The output error box has said which file and why.
  return written ? kExitSuccess : kExitOutputFailed;
}

int writeImage(WindowSystem& ws, AppState& state, const PlotOptions& options,
               const std::string& format) {
  setOutputSize(state, options.width, options.height);
  std::string bytes, error;
  if (!renderToImageBytes(format, options.width, options.height,
                          [&](Surface& surface) { paintGraphTo(ws, kNoWindow, state, surface, ""); },
                          bytes, error)) {
    printError("cannot draw " + options.out + ": " + error);
    return kExitOutputFailed;
  }
  OutputFailure failure;
  if (!writeFileSafely(options.out, bytes, failure)) {
    printError(outputFailureText(failure));
    return kExitOutputFailed;
  }
  return kExitSuccess;
}

int runPlot(const PlotOptions& options) {
  const std::string ext = options.format.empty() ? lowerExtension(options.out) : options.format;
  const GraphFormatInfo* format = graphFormatNamed(ext);
  if (!format) {
    printError(options.out + ": the output must end in " + graphFormatList(".", ", ", " or ") +
               ", or --format must say which");
    return kExitBadArgument;
  }
  if (!outputsSpareTheWorksheet(options.pair.file, {{"--out", options.out}}))
    return kExitBadArgument;
  auto state = std::make_unique<AppState>();
  BatchWindowSystem ws(*state);
  applyPairOptions(options.pair, state->settings);
  applyGraphOptions(options.graph, state->settings);
  state->settings.percentDifferences = options.percent;
  state->settings.passingBablokLine = options.passingBablokLine;
  if (!applyDecisionLevels(options.decisionLevels, state->settings)) return kExitBadArgument;
  if (!applyMethodStudyOptions(options.study, options.decisionLevels, state->settings))
    return kExitBadArgument;
  // A graph marks flagged pairs only when --outliers asks for a test.
  if (!options.outliersGiven) state->settings.outlierTest = 0;
  int16_t x = 0, y = 0;
  int exitCode = 0;
  if (!loadPairColumns(options.pair, state->worksheet, x, y, exitCode)) return exitCode;
  if (state->settings.switchAxes) std::swap(x, y);
  warnAboutLeftOutRows(state->worksheet, state->settings, options.pair.given, x, y);

  // The pair run up to its graph: extraction, statistics, the gate of four pairs, layout.
  state->layout.plotKind = options.kind == "bland-altman" ? PlotKind::BlandAltman
                            : options.kind == "bias"       ? PlotKind::Bias
                                                           : PlotKind::PairGraph;
  reportStatisticsOutcome(ws, kNoWindow, analysePair(*state, x, y));
  if (!pairHasGraph(*state)) {
    enoughPoints(x, y, state->sample.pointCount, "a graph");
    return kExitUnusableInput;
  }
  layOutPairGraph(*state);

  const OffscreenGraphics graphics;
  return format->image ? writeImage(ws, *state, options, ext) : writePic(ws, *state, options);
}

}  // namespace

void addPlotCommand(CLI::App& app, BatchResult& result) {
  auto* cmd =
      app.add_subcommand("plot", "Draw the graph of a pair into a PIC, PNG, SVG or PDF file");
  auto options = std::make_shared<PlotOptions>();
  addPairOptions(*cmd, options->pair);
  addGraphOptions(*cmd, options->graph);
  cmd->add_option("--kind", options->kind,
                  "pair: the pair graph; bland-altman: differences against means; bias: the "
                  "Deming bias over the range with its band and the allowable bias")
      ->check(CLI::IsMember({"pair", "bland-altman", "bias"}))
      ->default_str("pair");
  cmd->add_flag("--percent", options->percent,
                "the Bland-Altman graph of percentage differences 100(y-x)/mean");
  cmd->add_flag("--passing-bablok-line", options->passingBablokLine,
                "the pair graph also draws the Passing-Bablok line");
  addDecisionLevelsOption(*cmd, options->decisionLevels,
                          "the Bland-Altman graph lists the Deming bias at these levels, e.g. 1,10,100");
  addMethodStudyOptions(*cmd, options->study);
  cmd->add_option("--out", options->out,
                  "output file: " + graphFormatList(".", ", ", " or ") + "; - : standard output")
      ->required();
  std::vector<std::string> formatNames;
  for (const GraphFormatInfo& format : graphFormats()) formatNames.emplace_back(format.name);
  cmd->add_option("--format", options->format,
                  graphFormatList("", ", ", " or ") + ", when --out does not say")
      ->check(CLI::IsMember(formatNames));
  cmd->add_option("--width", options->width, "surface width in pixels")
      ->check(CLI::Range(16, 32767));
  cmd->add_option("--height", options->height, "surface height in pixels")
      ->check(CLI::Range(16, 32767));
  cmd->footer(
      "Example:\n"
      "  velmora-batch plot GLUCOSE.WK1 2 3 --out reference_vs_a.svg --confidence-bands\n"
      "  velmora-batch plot GLUCOSE.WK1 2 3 --out - --format png > graph.png\n"
      "  velmora-batch plot GLUCOSE.WK1 2 3 --kind bland-altman --decision-levels 5,10 \\\n"
      "      --out differences.pdf\n"
      "  velmora-batch plot GLUCOSE.WK1 2 3 --kind bias --decision-levels 5,10,20 \\\n"
      "      --allowable-bias 0.3,5%,5% --confidence 0.90 --out bias.png");
  cmd->callback([&result, options, cmd]() {
    noteGivenLimits(*cmd, options->pair);
    options->outliersGiven = cmd->count("--outliers") > 0;
    result.exitCode = runPlot(*options);
  });
}
