// Bootstrap intervals of the method-comparison lines: the pairs resampled with replacement,
// the Deming, weighted Deming and Passing-Bablok slope and intercept and the bias at each
// decision level refitted on every resample, percentile and BCa intervals from them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/agreement/interval_estimate.h"

inline constexpr int kFewestResamples = 100;
inline constexpr int kMostResamples = 100000;
inline constexpr uint64_t kDefaultBootstrapSeed = 20270103;

struct BootstrapOptions {
  int resamples = 0;          // B; no bootstrap below kFewestResamples
  uint64_t seed = kDefaultBootstrapSeed;
  int threads = 0;            // 0: one per core; the results never depend on it
  double confidence = 0.95;
  double varianceRatio = 1.0;  // λ of both Deming lines
  std::vector<double> decisionLevels;
};

// One estimate's bootstrap: its value on all pairs, the percentile interval (the
// (1 ∓ confidence)/2 quantiles of the resampled values) and the BCa interval (Efron 1987).
struct BootstrapInterval {
  double estimate = IntervalEstimate::kNaN;
  double percentileLow = IntervalEstimate::kNaN, percentileHigh = IntervalEstimate::kNaN;
  double bcaLow = IntervalEstimate::kNaN, bcaHigh = IntervalEstimate::kNaN;
  double biasCorrection = IntervalEstimate::kNaN;  // z0
  double acceleration = IntervalEstimate::kNaN;    // a, from the jackknife
  int valid = 0;  // resamples on which the estimate exists (the intervals use only those)
};

struct BootstrapLine {
  BootstrapInterval slope, intercept;
  std::vector<BootstrapInterval> bias;  // b0 + (b1 − 1)·Xc, one per decision level
};

struct AgreementBootstrap {
  int resamples = 0;  // 0: not run
  uint64_t seed = 0;
  double confidence = 0.95;
  BootstrapLine deming, weightedDeming, passingBablok;
};

// The q quantile (0 <= q <= 1) of the ascending values at rank q·(B + 1), linearly between
// neighbours, the rank held within 1..B; NaN for no values.
double bootstrapQuantile(std::span<const double> sorted, double q);

// The percentile and BCa intervals of one estimate from its value on all points, its values
// on the resamples (NaN where it does not exist) and its n leave-one-out values (for the
// acceleration a = Σ(θ̄ − θ₋ᵢ)³ / (6·(Σ(θ̄ − θ₋ᵢ)²)^{3/2})). BCa takes the quantiles
// Φ(z0 + (z0 + z)/(1 − a(z0 + z))) at z = z((1 ∓ confidence)/2), z0 = Φ⁻¹(share of resampled
// values below the estimate, ties counted half); its limits are NaN when z0 or a is not finite.
BootstrapInterval bootstrapInterval(double estimate, std::span<const double> resampled,
                                    std::span<const double> leaveOneOut, double confidence);

// The bootstrap of the three lines on the pairs (at least kFewestAgreementPoints of them).
// Resample b draws its n pairs from a generator seeded by (seed, b) alone, and each resample
// and leave-one-out fit is stored by its index, so every thread count gives the same bits.
AgreementBootstrap bootstrapAgreement(std::span<const double> x, std::span<const double> y,
                                      const BootstrapOptions& options);
