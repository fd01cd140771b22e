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
#include "report/pair_table.h"
#include "stats/agreement/agreement.h"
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

// A worksheet of that many columns and rows read into a new program state set for Calc All
// without graphs on that many threads (0: one per hardware thread; 1: one worker beside the
// writing thread), its results file in dir; null (the benchmark skipped) when it cannot be
// read.
std::unique_ptr<AppState> calcAllState(benchmark::State& state, const std::string& dir,
                                       int columns, int16_t rows, int threads) {
  std::filesystem::create_directories(dir);
  const std::string sheetPath = dir + "/WIDE.WK1";
  writeBytesToFile(sheetPath, wideWorksheet(columns, rows));
  auto app = std::make_unique<AppState>();
  std::string reason;
  if (!readWk1File(sheetPath, app->worksheet, reason)) {
    state.SkipWithError(reason.c_str());
    return nullptr;
  }
  app->flags.dataLoaded = 1;
  app->settings.noGraph = 1;
  app->calcAllThreads = threads;
  app->resultsPath = dir + "/RESCORR.TMP";
  return app;
}

void countPairs(benchmark::State& state, int columns) {
  const double pairs = columns * (columns - 1) / 2.0;
  state.counters["pairs"] = pairs;
  // Seconds per pair.
  state.counters["perPair"] = benchmark::Counter(
      pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: the columns, the threads (0: one per hardware thread, 1: one worker), the
// rows.
void BM_CalcAllNoGraphs(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const std::string dir = std::filesystem::temp_directory_path() / "velmora_bench_calc_all";
  auto app = calcAllState(state, dir, columns, static_cast<int16_t>(state.range(2)),
                          static_cast<int>(state.range(1)));
  if (!app) return;
  ScriptedWindowSystem ws;
  for (auto _ : state) runAllPairs(ws, *app, 1);
  countPairs(state, columns);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_CalcAllNoGraphs)
    ->Args({16, 1, kRows})
    ->Args({32, 1, kRows})
    ->Args({256, 1, kRows})
    ->Args({256, 0, kRows})
    ->Args({256, 1, 8191})
    ->Args({256, 0, 8191})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Calc All with the machine-readable CSV table as velmora-batch writes it: each record made
// where the results file's rowPrepared is called (on the workers of a threaded run), with the
// agreement analyses of the pair's kept pairs when the third argument is 1. Arguments: the
// columns, the threads, the agreement.
void BM_CalcAllTable(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const bool agreement = state.range(2) != 0;
  const std::string dir = std::filesystem::temp_directory_path() / "velmora_bench_calc_table";
  auto app = calcAllState(state, dir, columns, kRows, static_cast<int>(state.range(1)));
  if (!app) return;
  ScriptedWindowSystem ws;
  for (auto _ : state) {
    SafeOutput out;
    OutputFailure failure;
    if (!out.open(dir + "/TABLE.CSV", failure)) {
      state.SkipWithError("cannot open the table");
      break;
    }
    PairTableWriter table(TableFormat::kCsv, false, out);
    table.begin();
    ResultsFile& results = app->results;
    results.rowPrepared = [&](const Worksheet& sheet, const PairResult& result,
                              const AnalysisSettings&, int16_t a, int16_t b,
                              std::span<const double> keptX, std::span<const double> keptY) {
      PairRecord record;
      record.xColumn = sheet.selection[static_cast<std::size_t>(a)] + 1;
      record.yColumn = sheet.selection[static_cast<std::size_t>(b)] + 1;
      record.result = result;
      if (agreement) {
        const AgreementResult figures = analyseAgreement(keptX, keptY, AgreementOptions{});
        record.extra.push_back({"passingBablokSlope", figures.passingBablok.slope.estimate});
      }
      return table.formatRecord(record);
    };
    results.preparedRowWritten = [&](std::string_view text) { table.addFormatted(text); };
    results.rowWritten = [](const Worksheet&, const PairResult&, const AnalysisSettings&,
                            int16_t, int16_t) {};
    runAllPairs(ws, *app, 1);
    results.rowPrepared = nullptr;
    results.preparedRowWritten = nullptr;
    results.rowWritten = nullptr;
    table.end();
    out.commit(failure);
  }
  countPairs(state, columns);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_CalcAllTable)
    ->Args({256, 1, 0})
    ->Args({256, 0, 0})
    ->Args({256, 0, 1})
    ->Args({32, 1, 1})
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
