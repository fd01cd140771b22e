// Extraction and every statistic of one pair, on worksheets whose two columns are full.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "stats/stats_worksheet.h"

namespace {

// Correlated positive values with a few ties, as measured data rounded to 0.01 give them.
Worksheet fullPairWorksheet(int rows) {
  Worksheet sheet = makeStatsWorksheet(rows, 2);
  std::mt19937 random(12345);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int r = 0; r < rows; ++r) {
    const double x = std::exp(2.0 + 0.5 * noise(random));
    const double y = x * (1.0 + 0.2 * noise(random)) + 1.0;
    sheet.values[0][static_cast<std::size_t>(r)] = std::round(x * 100.0) / 100.0;
    sheet.values[1][static_cast<std::size_t>(r)] = std::round(y * 100.0) / 100.0;
  }
  sheet.lastDataRow = static_cast<int16_t>(rows - 1);
  return sheet;
}

// Every row kept, or, with a range filter that drops the largest x values, a sample that is
// not the whole columns. The columns are summarized by the first iteration and reused after.
void BM_PairStatistics(benchmark::State& state) {
  Worksheet sheet = fullPairWorksheet(static_cast<int>(state.range(0)));
  AnalysisSettings settings;
  if (state.range(1) != 0) settings.maxX = 30.0;
  PairSample sample;
  Perturbation perturbation;
  PairResult result;
  ColumnSummaries summaries;
  StatisticsWorkspace workspace;
  for (auto _ : state) {
    extractPair(sheet, sample, perturbation, settings, 0, 1);
    computePairStatistics(sheet, sample, settings, result, 0, 1, summaries, workspace);
    benchmark::DoNotOptimize(result);
  }
  state.counters["pairs"] = sample.pointCount;
  state.counters["spearmanR"] = result.spearmanR;
}

BENCHMARK(BM_PairStatistics)
    ->ArgNames({"rows", "filtered"})
    ->Args({4095, 0})
    ->Args({8191, 0})
    ->Args({4095, 1})
    ->Args({8191, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
