// velmora-batch plot: the pair graph as the graph window paints it, into a PIC, PNG, SVG or
// PDF file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "batch/batch_commands.h"
#include "batch/batch_window_system.h"
#include "batch/console_window_system.h"
#include "batch/pair_options.h"
#include "core/limits.h"
#include "app/pair_pipeline.h"
#include "graphwin/graph_window.h"

namespace {

struct PlotOptions {
  PairOptions pair;
  GraphOptions graph;
  std::string out;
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
  return written ? 0 : 1;
}

int writeImage(WindowSystem& ws, AppState& state, const PlotOptions& options) {
  setOutputSize(state, options.width, options.height);
  const bool written = writeImageFile(
      options.out, options.width, options.height,
      [&](Surface& surface) { paintGraphTo(ws, kNoWindow, state, surface, ""); });
  return written ? 0 : 1;
}

int runPlot(const PlotOptions& options) {
  std::string ext = lowerExtension(options.out);
  if (std::find(kGraphFormats.begin(), kGraphFormats.end(), ext) == kGraphFormats.end()) {
    std::fprintf(stderr, "velmora-batch: %s: the output must end in .pic, .png, .svg or .pdf\n",
                 options.out.c_str());
    return 2;
  }
  ConsoleWindowSystem ws;
  auto state = std::make_unique<AppState>();
  applyPairOptions(options.pair, state->settings);
  applyGraphOptions(options.graph, state->settings);
  int16_t x = 0, y = 0;
  int exitCode = 0;
  if (!loadPairColumns(options.pair, state->worksheet, x, y, exitCode)) return exitCode;
  if (state->settings.switchAxes) std::swap(x, y);

  // The pair run up to its graph: extraction, statistics, the gate of four pairs, layout.
  state->layout.plotKind = PlotKind::PairGraph;
  reportStatisticsOutcome(ws, kNoWindow, analysePair(*state, x, y));
  if (!pairHasGraph(*state)) {
    std::fprintf(stderr,
                 "velmora-batch: columns %d and %d have %d usable pairs; a graph needs at "
                 "least 4\n",
                 x + 1, y + 1, static_cast<int>(state->sample.pointCount));
    return 1;
  }
  layOutPairGraph(*state);

  const OffscreenGraphics graphics;
  return ext == "pic" ? writePic(ws, *state, options) : writeImage(ws, *state, options);
}

}  // namespace

void addPlotCommand(CLI::App& app, BatchResult& result) {
  auto* cmd =
      app.add_subcommand("plot", "Draw the graph of a pair into a PIC, PNG, SVG or PDF file");
  auto options = std::make_shared<PlotOptions>();
  addPairOptions(*cmd, options->pair);
  addGraphOptions(*cmd, options->graph);
  cmd->add_option("--out", options->out, "output file: .pic, .png, .svg or .pdf")->required();
  cmd->add_option("--width", options->width, "surface width in pixels")
      ->check(CLI::Range(16, 32767));
  cmd->add_option("--height", options->height, "surface height in pixels")
      ->check(CLI::Range(16, 32767));
  cmd->callback([&result, options]() { result.exitCode = runPlot(*options); });
}
