// The method-comparison analyses of one pair. Targets: every analysis together on 4095 points
// at most 2 ms on one core; Passing-Bablok of 8191 points at most 0.5 s and 64 MiB. The peak
// heap of each run is counted by the allocation functions below and shown as peak_MiB.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "stats/agreement/agreement.h"

namespace {

std::atomic<std::size_t> heapInUse{0}, heapPeak{0};

// Two analysers measuring levels over two decades, each with a CV of 4 %, rounded to 0.01 as
// results are reported (so some values tie).
void comparisonPair(int n, std::vector<double>& x, std::vector<double>& y) {
  std::mt19937_64 random(20261201);
  std::uniform_real_distribution<double> level(0.0, std::log(100.0));
  std::normal_distribution<double> error(0.0, 0.04);
  x.resize(static_cast<std::size_t>(n));
  y.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2.0 * std::exp(level(random));
    x[i] = std::round(100.0 * t * (1.0 + error(random))) / 100.0;
    y[i] = std::round(100.0 * (0.2 + 1.03 * t) * (1.0 + error(random))) / 100.0;
  }
}

void reportPeak(benchmark::State& state, std::size_t before) {
  state.counters["peak_MiB"] = static_cast<double>(heapPeak.load() - before) / (1024.0 * 1024.0);
}

void BM_Agreement(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(static_cast<int>(state.range(0)), x, y);
  AgreementOptions options;
  options.decisionLevels = {5.0, 50.0, 150.0};
  options.percent = true;
  heapPeak = heapInUse.load();
  const std::size_t before = heapInUse.load();
  PairwiseSlopes workspace;  // of its own, so that the peak counts its buffers too
  for (auto _ : state) {
    AgreementResult r = analyseAgreement(x, y, options, workspace);
    benchmark::DoNotOptimize(r);
  }
  reportPeak(state, before);
}

void BM_PassingBablok(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(static_cast<int>(state.range(0)), x, y);
  heapPeak = heapInUse.load();
  const std::size_t before = heapInUse.load();
  // A workspace of its own, so that the peak counts its buffers too.
  PairwiseSlopes workspace;
  for (auto _ : state) {
    PassingBablok r = passingBablok(x, y, workspace);
    benchmark::DoNotOptimize(r);
  }
  reportPeak(state, before);
}

// The Deming line with its jackknife limits alone (what every record of the CSV table of Calc
// All takes), the leave-one-out lines on the widest vectors (0) or one by one (1).
void BM_DemingJackknife(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(static_cast<int>(state.range(0)), x, y);
  const KernelInstructions instructions =
      state.range(1) == 0 ? KernelInstructions::kWidest : KernelInstructions::kPortable;
  for (auto _ : state) {
    DemingJackknife line = demingWithJackknife(x, y, 1.0, {}, instructions);
    benchmark::DoNotOptimize(line);
  }
}

BENCHMARK(BM_DemingJackknife)
    ->ArgNames({"points", "one_by_one"})
    ->Args({4095, 0})
    ->Args({4095, 1})
    ->Args({255, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Agreement)->ArgName("points")->Arg(4095)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassingBablok)->ArgName("points")->Arg(4095)->Arg(8191)->Unit(benchmark::kMillisecond);

}  // namespace

// Every allocation of the program is counted, with its size kept in front of the block.
void* operator new(std::size_t size) {
  void* block = std::malloc(size + sizeof(std::max_align_t));
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = heapInUse.fetch_add(size) + size;
  for (std::size_t peak = heapPeak.load(); now > peak && !heapPeak.compare_exchange_weak(peak, now);) {
  }
  return static_cast<char*>(block) + sizeof(std::max_align_t);
}

void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - sizeof(std::max_align_t);
  heapInUse.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

BENCHMARK_MAIN();
