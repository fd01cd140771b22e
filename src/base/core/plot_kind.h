// The graphs the program draws: the pair graph, the five resampling plots, the Bland-Altman
// graph and the bias graph of a pair.
#pragma once

#include <cstdint>

enum class PlotKind : uint8_t {
  PairGraph = 10,  // the scatter graph of one pair
  Slope = 11,      // sorted slopes of a resampling run
  Intercept = 12,  // sorted intercepts
  Pearson = 13,    // sorted Pearson r
  Spearman = 14,   // sorted Spearman rs
  Histogram = 15,  // histogram of the perturbation deviates
  BlandAltman = 16,  // differences against means of one pair's kept pairs
  Bias = 17,         // the bias of the Deming line over the range, with the differences
};

// The four plots of sorted samples, Slope to Spearman.
constexpr bool isSortedSampleKind(PlotKind kind) {
  return kind >= PlotKind::Slope && kind <= PlotKind::Spearman;
}
