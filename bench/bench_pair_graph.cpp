// Painting a pair graph of 4095 points (the most a worksheet column holds) on a 1920 by 1080
// surface that only counts what it is asked to draw, so the figure is the cost of composing
// the picture: ticks, mapping, squares, legend, lines and band.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/pair_pipeline.h"

namespace {

class CountingSurface : public Surface {
 public:
  int width() const override { return 1920; }
  int height() const override { return 1080; }
  int defaultFontHeight() const override { return 16; }
  void moveTo(int x, int y) override { ops_ += static_cast<uint64_t>(x ^ y) | 1; }
  void lineTo(int x, int y) override { ops_ += static_cast<uint64_t>(x ^ y) | 1; }
  Pen pen() const override { return pen_; }
  void setPen(const Pen& pen) override { pen_ = pen; }
  void setTextAlign(uint16_t) override { ++ops_; }
  void setTextColor(Rgb) override { ++ops_; }
  void drawText(int, int, const std::string& text, const FontRequest&) override {
    ops_ += text.size();
  }
  void drawPolygon(const std::vector<SurfacePoint>& points, const Pen&, const Rgb*) override {
    ops_ += points.size();
  }
  uint64_t ops() const { return ops_; }

 private:
  Pen pen_{};
  uint64_t ops_ = 0;
};

// Dose against response with a deterministic scatter, run as the pair run does up to its
// graph: extracted, computed and laid out once.
std::unique_ptr<AppState> pairGraphState(int points) {
  auto state = std::make_unique<AppState>();
  std::string reason;
  if (!createWorksheet(state->worksheet, points + 1, 3, reason)) return nullptr;
  state->worksheet.columnNames[1] = "'Dose";
  state->worksheet.columnNames[2] = "'Response";
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>(seed >> 8) / (1u << 24);
  };
  for (int r = 1; r <= points; ++r) {
    const double x = 10 + 90 * next();
    state->worksheet.values[1][static_cast<size_t>(r)] = x;
    state->worksheet.values[2][static_cast<size_t>(r)] = 0.8 * x + 5 + 10 * next();
  }
  state->worksheet.lastDataRow = static_cast<int16_t>(points);
  state->worksheet.lastLabelledColumn = 2;
  state->settings.confidenceBands = 1;
  analysePair(*state, 1, 2);
  layOutPairGraph(*state);
  state->drawing.outputWidth = 1920;
  state->drawing.outputHeight = 1080;
  return state;
}

void BM_PairGraph4095Points(benchmark::State& bench) {
  constexpr int kPoints = 4095;
  const std::unique_ptr<AppState> state = pairGraphState(kPoints);
  if (!state || state->sample.pointCount != kPoints) {
    bench.SkipWithError("the worksheet could not be built");
    return;
  }
  // Every drawing starts from the layout as the pair run leaves it.
  const PlotLayout laidOut = state->layout;
  CountingSurface surface;
  for (auto _ : bench) {
    state->layout = laidOut;
    drawGraph(surface, *state);
    benchmark::DoNotOptimize(surface.ops());
  }
}
BENCHMARK(BM_PairGraph4095Points)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
