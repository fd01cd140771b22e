// The method study's analyses beyond the lines on one pair of 4095 points. Targets: outliers,
// acceptance and regression-based limits at most 0.5 ms on one core on top of the analyses of
// bench_agreement; --bootstrap 2000 of Passing-Bablok on 4095 points at most 2 s on all cores
// (the single-core run is shown beside it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "stats/agreement/agreement.h"

namespace {

// As bench_agreement: two analysers over two decades, CV 4 %, results to 0.01.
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

const std::vector<double> kLevels = {5.0, 50.0, 150.0};

// Outliers (generalized ESD on relative differences, h 5), the acceptance verdicts at three
// levels and the regression-based limits: what the study adds to the analyses per pair.
void BM_OutliersAcceptanceRegressionLimits(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(static_cast<int>(state.range(0)), x, y);
  const DemingJackknife deming = demingWithJackknife(x, y, 1.0, kLevels);
  std::vector<AllowableBias> allowable;
  parseAllowableBias("0.3,5%,5%", allowable);
  OutlierOptions outliers;
  outliers.method = OutlierMethod::GeneralizedEsd;
  for (auto _ : state) {
    OutlierTest t = findOutliers(x, y, outliers);
    benchmark::DoNotOptimize(t);
    for (std::size_t k = 0; k < kLevels.size(); ++k) {
      const IntervalEstimate b = intervalAtConfidence(deming.bias[k].bias, 0.95, static_cast<double>(x.size()) - 2.0);
      benchmark::DoNotOptimize(judgeBias(b, allowableAt(allowable[k], kLevels[k])));
    }
    RegressionLimits limits = regressionLimits(x, y, DifferenceScale::Absolute);
    benchmark::DoNotOptimize(limits);
  }
}

// The other new figures, each on its own: Kendall's tau, the non-parametric and exact limits,
// the bias band of the Deming line.
void BM_StudyFigure(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(4095, x, y);
  const DemingJackknife deming = demingWithJackknife(x, y, 1.0, kLevels);
  for (auto _ : state) {
    switch (state.range(0)) {
      case 0: benchmark::DoNotOptimize(kendallTau(x, y)); break;
      case 1:
        benchmark::DoNotOptimize(nonparametricLimits(x, y, DifferenceScale::Absolute, 0.95));
        break;
      case 2:
        benchmark::DoNotOptimize(exactLimitIntervals(x, y, DifferenceScale::Absolute, 0.95));
        break;
      default: benchmark::DoNotOptimize(biasBand(deming, 2.0, 200.0, kBiasBandPoints, 0.95));
    }
  }
}

// Everything analyseAgreement does with the study's options on, without the bootstrap: to be
// set beside BM_Agreement of bench_agreement.
void BM_AgreementWithStudy(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(static_cast<int>(state.range(0)), x, y);
  AgreementOptions options;
  options.decisionLevels = kLevels;
  options.percent = true;
  parseAllowableBias("0.3,5%,5%", options.allowableBias);
  options.outliers.method = OutlierMethod::GeneralizedEsd;
  PairwiseSlopes workspace;
  for (auto _ : state) {
    AgreementResult r = analyseAgreement(x, y, options, workspace);
    benchmark::DoNotOptimize(r);
  }
}

// The bootstrap of all three lines (the Passing-Bablok fits dominate) with 2000 resamples,
// on state.range(1) threads (0: one per core).
void BM_Bootstrap(benchmark::State& state) {
  std::vector<double> x, y;
  comparisonPair(static_cast<int>(state.range(0)), x, y);
  BootstrapOptions options;
  options.resamples = 2000;
  options.decisionLevels = kLevels;
  options.threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    AgreementBootstrap b = bootstrapAgreement(x, y, options);
    benchmark::DoNotOptimize(b);
  }
  state.counters["threads"] = options.threads > 0
                                  ? options.threads
                                  : static_cast<double>(std::thread::hardware_concurrency());
}

BENCHMARK(BM_OutliersAcceptanceRegressionLimits)->ArgName("points")->Arg(4095)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StudyFigure)->ArgName("kendall_nonparametric_exact_band")->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgreementWithStudy)->ArgName("points")->Arg(4095)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bootstrap)->ArgNames({"points", "threads"})->Args({4095, 0})->Args({4095, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
