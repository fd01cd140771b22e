// The limits and fixed choices that the control panel, the runs, the engine, the graphs and
// velmora-batch share, each in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Resampling iterations: the panel keeps a typed count within these, and a run holds samples
// for at most kMostIterations.
inline constexpr int16_t kFewestIterations = 21;
inline constexpr int16_t kMostIterations = 2500;

// The deviate histogram of a resampling run counts deviates in bins 0.1 wide from -5 to +5.
inline constexpr int kHistogramBins = 100;

// An error variance ratio typed as 0 or less stands for this one, which keeps the regression
// defined.
inline constexpr double kSmallestVarianceRatio = 1e-10;

// The style, frame and ticks every graph starts from.
namespace GraphStyle {
inline constexpr uint8_t kCustomRed = 55, kCustomGreen = 33, kCustomBlue = 122;
inline constexpr uint8_t kAxisColor = 1;   // 255 would give every graph pen the custom colour
inline constexpr uint8_t kPointColor = 4;
inline constexpr uint8_t kAxisPenWidth = 1, kPointPenWidth = 2;
inline constexpr int16_t kXTickCount = 5, kYTickCount = 7;

// A fraction of the world extent 10000 as a frame value. The fractions are the doubles
// nearest 0.15, 0.8 and 0.7, multiplied in extended precision: 0.15 and 0.7 lie just below,
// so the frame is 1499 and 6999, not 1500 and 7000.
constexpr int16_t fractionOfWorld(double fraction) {
  return static_cast<int16_t>(static_cast<long double>(fraction) * 10000);
}
inline constexpr int16_t kPlotLeft = fractionOfWorld(0.15);
inline constexpr int16_t kPlotBottom = fractionOfWorld(0.15);
inline constexpr int16_t kPlotWidth = fractionOfWorld(0.8);
inline constexpr int16_t kPlotHeight = fractionOfWorld(0.7);
static_assert(kPlotLeft == 1499 && kPlotWidth == 8000 && kPlotHeight == 6999);
}  // namespace GraphStyle
