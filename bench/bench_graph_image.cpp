// Painting a pair graph of 4095 points into a 1920 x 1080 image through the Qt painter
// surface, as the graph window paints it (target: at most 20 ms per paint).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <string>

#include "app/pair_pipeline.h"
#include "app/graph_window.h"
#include "platform/qt/qt_offscreen.h"
#include "platform/qt/qt_painter_surface.h"
#include "support/scripted_window_system.h"

namespace {

constexpr int kPoints = 4095;

// Two correlated columns with a deterministic scatter, run as the pair run does.
std::unique_ptr<AppState> pairGraphState(bool bands) {
  auto state = std::make_unique<AppState>();
  std::string reason;
  if (!createWorksheet(state->worksheet, kPoints + 1, 2, reason)) return nullptr;
  state->worksheet.columnNames[0] = "'Reference";
  state->worksheet.columnNames[1] = "'Analyser";
  for (int r = 1; r <= kPoints; ++r) {
    double x = 2.0 + 20.0 * r / kPoints;
    state->worksheet.values[0][r] = x;
    state->worksheet.values[1][r] = 0.3 + 0.97 * x + 0.8 * std::sin(r * 12.9898);
  }
  state->worksheet.lastDataRow = kPoints;
  state->worksheet.lastLabelledColumn = 1;
  state->settings.confidenceBands = bands;
  analysePair(*state, 0, 1);
  layOutPairGraph(*state);
  state->drawing.outputWidth = 1920;
  state->drawing.outputHeight = 1080;
  return state;
}

void BM_PaintPairGraph(benchmark::State& bench) {
  std::unique_ptr<AppState> state = pairGraphState(bench.range(0) != 0);
  if (!state || state->sample.pointCount != kPoints) {
    bench.SkipWithError("the worksheet could not be built");
    return;
  }
  ScriptedWindowSystem ws;
  QImage image(1920, 1080, QImage::Format_RGB32);
  for (auto _ : bench) {
    image.fill(Qt::white);
    QPainter painter(&image);
    QtPainterSurface surface(painter, 1920, 1080);
    paintGraphTo(ws, kNoWindow, *state, surface, "");
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintPairGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const OffscreenGraphics graphics;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
