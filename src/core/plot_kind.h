// The graphs the program draws: the pair graph and the five resampling plots.
#pragma once

#include <cstdint>

enum class PlotKind : uint8_t {
  PairGraph = 10,  // the scatter graph of one pair
  Slope = 11,      // sorted slopes of a resampling run
  Intercept = 12,  // sorted intercepts
  Pearson = 13,    // sorted Pearson r
  Spearman = 14,   // sorted Spearman rs
  Histogram = 15,  // histogram of the perturbation deviates
};

// The four plots of sorted samples, Slope to Spearman.
constexpr bool isSortedSampleKind(PlotKind kind) {
  return kind >= PlotKind::Slope && kind <= PlotKind::Spearman;
}
