// Calc All without graphs over wide worksheets of 4095 rows, in process; with
// --make-sheet PATH [COLUMNS [ROWS]] it writes such a worksheet for bench/calc_all.sh instead.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/pair_run.h"
#include "support/scripted_window_system.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

constexpr int16_t kRows = 4095;

// Columns of positive measurements around a common level, each with its own scale and
// noise, rounded to 0.01 as instruments give them (so ranks have ties); one cell in 50 is
// left empty.
std::vector<uint8_t> wideWorksheet(int columns, int16_t rows = kRows) {
  std::mt19937 random(20260);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_int_distribution<int> gap(0, 49);
  Wk1Builder sheet;
  sheet.beginningOfFile().range(static_cast<int16_t>(columns - 1), rows);
  for (int c = 0; c < columns; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "'V%03d", c + 1);
    sheet.labelCell(static_cast<int16_t>(c), 0, name);
  }
  for (int16_t r = 1; r <= rows; ++r) {
    const double level = std::exp(2.0 + 0.5 * noise(random));
    for (int c = 0; c < columns; ++c) {
      if (gap(random) == 0) continue;
      const double scale = 1.0 + 0.01 * c;
      const double v = level * scale * (1.0 + 0.2 * noise(random)) + 0.1 * c;
      sheet.numberCell(static_cast<int16_t>(c), r, std::round(v * 100.0) / 100.0);
    }
  }
  return sheet.endOfFile().bytes;
}

// Arguments: the columns, then the threads (0: one per hardware thread, 1: the plain loop).
void BM_CalcAllNoGraphs(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const std::string dir = std::filesystem::temp_directory_path() / "velmora_bench_calc_all";
  std::filesystem::create_directories(dir);
  const std::string sheetPath = dir + "/WIDE.WK1";
  writeBytesToFile(sheetPath, wideWorksheet(columns));
  auto app = std::make_unique<AppState>();
  std::string reason;
  if (!readWk1File(sheetPath, app->worksheet, reason)) {
    state.SkipWithError(reason.c_str());
    return;
  }
  app->flags.dataLoaded = 1;
  app->settings.noGraph = 1;
  app->calcAllThreads = static_cast<int>(state.range(1));
  app->resultsPath = dir + "/RESCORR.TMP";
  ScriptedWindowSystem ws;
  for (auto _ : state) runAllPairs(ws, *app, 1);
  const double pairs = columns * (columns - 1) / 2.0;
  state.counters["pairs"] = pairs;
  // Seconds per pair.
  state.counters["perPair"] = benchmark::Counter(
      pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_CalcAllNoGraphs)
    ->Args({16, 1})
    ->Args({32, 1})
    ->Args({256, 1})
    ->Args({256, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--make-sheet") == 0) {
    const int columns = argc >= 4 ? std::atoi(argv[3]) : 256;
    const int rows = argc >= 5 ? std::atoi(argv[4]) : kRows;
    if (columns < 2 || columns > 256 || rows < 1 || rows > 8191) {
      std::fprintf(stderr, "bench_calc_all: columns must be 2..256, rows 1..8191\n");
      return 2;
    }
    return writeBytesToFile(argv[2], wideWorksheet(columns, static_cast<int16_t>(rows))) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
