// Painting a pair graph of 4095 points (the most a worksheet column holds) on a 1920 by 1080
// surface that only counts what it is asked to draw, so the figure is the cost of composing
// the picture: ticks, mapping, squares, legend, lines and band.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "plot/scatter_plot.h"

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

// A band of constant width stands in for the statistics' confidenceHalfWidth.
double constantBand(const PairResult&, double) { return 2.0; }

void BM_PairGraph4095Points(benchmark::State& bench) {
  constexpr int kPoints = 4095;
  Worksheet sheet;
  sheet.columnNames = {" Noname", "'Dose", "'Response"};
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>(seed >> 8) / (1u << 24);
  };
  for (int i = 0; i < kPoints; ++i) {
    const double x = 10 + 90 * next();
    sheet.pointX.push_back(x);
    sheet.pointY.push_back(0.8 * x + 5 + 10 * next());
  }
  PairResult result;
  result.nPairs = kPoints;
  result.slope = 0.8;
  result.intercept = 10;
  result.sumX = 225000;
  result.sumY = 225000;
  result.spearmanR = 0.9;
  AnalysisSettings settings;
  settings.confidenceBands = 1;
  const auto [minX, maxX] = std::minmax_element(sheet.pointX.begin(), sheet.pointX.end());
  const auto [minY, maxY] = std::minmax_element(sheet.pointY.begin(), sheet.pointY.end());

  CountingSurface surface;
  DrawingState state;
  state.outputWidth = 1920;
  state.outputHeight = 1080;
  for (auto _ : bench) {
    PlotLayout layout;
    setStandardGraphStyle(layout, TickDirection::Inside);
    layout.xColumn = 1;
    layout.yColumn = 2;
    layout.xMin = static_cast<float>(*minX);
    layout.xMax = static_cast<float>(*maxX * 1.05);
    layout.yMin = static_cast<float>(*minY);
    layout.yMax = static_cast<float>(*maxY * 1.05);
    layout.plotPointCount = kPoints;
    drawPairGraph(surface, state, layout, result, settings, sheet, constantBand);
    benchmark::DoNotOptimize(surface.ops());
  }
}
BENCHMARK(BM_PairGraph4095Points)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
