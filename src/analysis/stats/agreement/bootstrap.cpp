// DESCRIPTION
//   The nonparametric bootstrap of the pairs (Efron & Tibshirani 1993, ch. 9, "bootstrapping
//   pairs") with percentile and bias-corrected and accelerated intervals. Each resample is an
//   independent stream of a counter-based generator, so resamples can be spread over threads
//   in any way and the values, sorted afterwards, are the same.
// NOTES
//   The acceleration needs the n leave-one-out fits of each line; Passing-Bablok's are the
//   costliest part (n fits on n − 1 pairs) and run on the threads with the resamples. A fit
//   that does not exist on a resample (a weighted Deming iteration with a true value that is
//   not positive, a line without direction) is left out of that estimate's intervals, and the
//   count of those used is reported.
// REFERENCE
//   Efron B (1987), Better bootstrap confidence intervals, J Am Stat Assoc 82:171-185; Efron B,
//   Tibshirani RJ (1993), An Introduction to the Bootstrap, Chapman & Hall, ch. 13-14;
//   Steele GL Jr, Lea D, Flood CH (2014), Fast splittable pseudorandom number generators,
//   OOPSLA (SplitMix64); Lemire D (2019), Fast random integer generation in an interval, ACM
//   TOMACS 29(1):3.
#include "stats/agreement/bootstrap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "stats/agreement/deming_jackknife.h"
#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/pairwise_slopes.h"
#include "stats/agreement/passing_bablok.h"
#include "stats/agreement/weighted_deming.h"

namespace {

constexpr double kNaN = IntervalEstimate::kNaN;

// SplitMix64: a stream per resample, its state started from the seed and the resample's index.
struct SplitMix {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in 0 .. n − 1 without bias (Lemire's multiply and reject).
  uint32_t below(uint32_t n) {
    uint64_t m = static_cast<uint64_t>(static_cast<uint32_t>(next() >> 32)) * n;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < n) {
      const uint32_t threshold = static_cast<uint32_t>(-n) % n;
      while (low < threshold) {
        m = static_cast<uint64_t>(static_cast<uint32_t>(next() >> 32)) * n;
        low = static_cast<uint32_t>(m);
      }
    }
    return static_cast<uint32_t>(m >> 32);
  }
};

SplitMix streamOf(uint64_t seed, uint64_t index) {
  SplitMix mixer{seed};
  const uint64_t start = mixer.next() ^ (index * 0xd1b54a32d192ed03ull);
  SplitMix stream{start};
  stream.next();
  return stream;
}

constexpr int kLines = 3;  // Deming, weighted Deming, Passing-Bablok

void storeLine(double intercept, double slope, std::span<const double> levels, double* row) {
  const bool line = std::isfinite(intercept) && std::isfinite(slope);
  row[0] = line ? slope : kNaN;
  row[1] = line ? intercept : kNaN;
  for (std::size_t k = 0; k < levels.size(); ++k)
    row[2 + k] = line ? intercept + (slope - 1.0) * levels[k] : kNaN;
}

// Every line on one set of pairs, into row (kLines blocks of 2 + levels values).
void fitAll(std::span<const double> x, std::span<const double> y, double lambda,
            std::span<const double> levels, PairwiseSlopes& workspace, double* row) {
  const std::size_t width = 2 + levels.size();
  const LineFit deming = demingLine(x, y, lambda);
  storeLine(deming.intercept, deming.slope, levels, row);
  const WeightedDemingIteration weighted =
      iterateWeightedDeming(x, y, lambda, deming, x.size());
  storeLine(weighted.defined ? weighted.line.intercept : kNaN,
            weighted.defined ? weighted.line.slope : kNaN, levels, row + width);
  const PassingBablok pb = passingBablok(x, y, workspace);
  storeLine(pb.intercept.estimate, pb.slope.estimate, levels, row + 2 * width);
}

// Runs task(i, worker) for i in 0 .. count − 1 on threads, in blocks taken in turn.
template <class Task>
void onThreads(std::size_t count, int threads, Task task) {
  const int workers = std::max(1, std::min<int>(threads, static_cast<int>(count)));
  std::atomic<std::size_t> next{0};
  constexpr std::size_t kBlock = 8;
  const auto work = [&](int worker) {
    for (;;) {
      const std::size_t begin = next.fetch_add(kBlock);
      if (begin >= count) return;
      const std::size_t end = std::min(count, begin + kBlock);
      for (std::size_t i = begin; i < end; ++i) task(i, worker);
    }
  };
  if (workers == 1) {
    work(0);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(workers - 1));
  for (int w = 1; w < workers; ++w) pool.emplace_back(work, w);
  work(0);
  for (std::thread& t : pool) t.join();
}

}  // namespace

double bootstrapQuantile(std::span<const double> sorted, double q) {
  if (sorted.empty() || std::isnan(q)) return kNaN;
  const double count = static_cast<double>(sorted.size());
  const double rank = std::clamp(q * (count + 1.0), 1.0, count);
  const double whole = std::floor(rank);
  const std::size_t k = static_cast<std::size_t>(whole);
  if (rank == whole) return sorted[k - 1];
  return sorted[k - 1] + (rank - whole) * (sorted[k] - sorted[k - 1]);
}

BootstrapInterval bootstrapInterval(double estimate, std::span<const double> resampled,
                                    std::span<const double> leaveOneOut, double confidence) {
  BootstrapInterval out;
  out.estimate = estimate;
  std::vector<double> sorted;
  sorted.reserve(resampled.size());
  for (const double v : resampled)
    if (std::isfinite(v)) sorted.push_back(v);
  out.valid = static_cast<int>(sorted.size());
  if (sorted.empty() || !std::isfinite(estimate)) return out;
  std::sort(sorted.begin(), sorted.end());
  const double tail = (1.0 - confidence) / 2.0;
  out.percentileLow = bootstrapQuantile(sorted, tail);
  out.percentileHigh = bootstrapQuantile(sorted, 1.0 - tail);
  const auto below = std::lower_bound(sorted.begin(), sorted.end(), estimate) - sorted.begin();
  const auto upTo = std::upper_bound(sorted.begin(), sorted.end(), estimate) - sorted.begin();
  const double share = (static_cast<double>(below) + 0.5 * static_cast<double>(upTo - below)) /
                       static_cast<double>(sorted.size());
  out.biasCorrection = normalQuantile(share);
  // The acceleration from the jackknife values about their mean.
  double sum = 0.0;
  bool finite = !leaveOneOut.empty();
  for (const double v : leaveOneOut) {
    finite = finite && std::isfinite(v);
    sum += v - estimate;
  }
  if (finite) {
    const double mean = sum / static_cast<double>(leaveOneOut.size());
    double squares = 0.0, cubes = 0.0;
    for (const double v : leaveOneOut) {
      const double d = mean - (v - estimate);
      squares += d * d;
      cubes += d * d * d;
    }
    out.acceleration = squares > 0.0 ? cubes / (6.0 * std::pow(squares, 1.5)) : 0.0;
  }
  if (!std::isfinite(out.biasCorrection) || !std::isfinite(out.acceleration)) return out;
  const double z0 = out.biasCorrection, a = out.acceleration;
  const auto adjusted = [&](double p) {
    const double z = z0 + normalQuantile(p);
    return normalProbability(z0 + z / (1.0 - a * z));
  };
  out.bcaLow = bootstrapQuantile(sorted, adjusted(tail));
  out.bcaHigh = bootstrapQuantile(sorted, adjusted(1.0 - tail));
  return out;
}

AgreementBootstrap bootstrapAgreement(std::span<const double> x, std::span<const double> y,
                                      const BootstrapOptions& options) {
  AgreementBootstrap out;
  out.seed = options.seed;
  out.confidence = options.confidence;
  const std::size_t n = std::min(x.size(), y.size());
  if (options.resamples < kFewestResamples || n < 4) return out;
  out.resamples = options.resamples;
  const std::span<const double> levels = options.decisionLevels;
  const std::size_t width = 2 + levels.size(), rowWidth = kLines * width;
  const std::size_t resamples = static_cast<std::size_t>(options.resamples);
  const int threads = options.threads > 0
                          ? options.threads
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // Rows 0 .. B − 1 the resamples, B .. B + n − 1 the leave-one-out fits, B + n all pairs.
  std::vector<double> rows((resamples + n + 1) * rowWidth, kNaN);
  struct Scratch {
    PairwiseSlopes slopes;
    std::vector<double> x, y;
  };
  std::vector<Scratch> scratch(static_cast<std::size_t>(threads));
  onThreads(resamples + n + 1, threads, [&](std::size_t task, int worker) {
    Scratch& s = scratch[static_cast<std::size_t>(worker)];
    s.x.resize(n);
    s.y.resize(n);
    std::size_t count = n;
    if (task < resamples) {
      SplitMix stream = streamOf(options.seed, task);
      for (std::size_t i = 0; i < n; ++i) {
        const uint32_t pick = stream.below(static_cast<uint32_t>(n));
        s.x[i] = x[pick];
        s.y[i] = y[pick];
      }
    } else if (task < resamples + n) {
      const std::size_t skip = task - resamples;
      count = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (i == skip) continue;
        s.x[count] = x[i];
        s.y[count] = y[i];
        ++count;
      }
    } else {
      std::copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), s.x.begin());
      std::copy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n), s.y.begin());
    }
    fitAll(std::span<const double>(s.x).first(count), std::span<const double>(s.y).first(count),
           options.varianceRatio, levels, s.slopes, rows.data() + task * rowWidth);
  });
  std::vector<double> resampled(resamples), leaveOneOut(n);
  const auto column = [&](std::size_t c) {
    for (std::size_t b = 0; b < resamples; ++b) resampled[b] = rows[b * rowWidth + c];
    for (std::size_t i = 0; i < n; ++i) leaveOneOut[i] = rows[(resamples + i) * rowWidth + c];
    return bootstrapInterval(rows[(resamples + n) * rowWidth + c], resampled, leaveOneOut,
                             options.confidence);
  };
  BootstrapLine* lines[kLines] = {&out.deming, &out.weightedDeming, &out.passingBablok};
  for (std::size_t l = 0; l < kLines; ++l) {
    const std::size_t base = l * width;
    lines[l]->slope = column(base);
    lines[l]->intercept = column(base + 1);
    for (std::size_t k = 0; k < levels.size(); ++k) lines[l]->bias.push_back(column(base + 2 + k));
  }
  return out;
}
