// What a graph shows and how, the drawing state of the primitives, and the colour table.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/surface.h"

// The 16 colours addressed by index; the same index is written to PIC files.
inline constexpr std::array<Rgb, 16> colorTable = {{
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},   {0, 255, 255},
    {128, 0, 0},   {255, 0, 255},   {128, 128, 0}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 128, 128},
    {255, 0, 0},   {128, 0, 128},   {255, 255, 0}, {255, 255, 255},
}};

struct PlotLayout {
  uint8_t plotKind = 10;  // 10 pair graph; 11..15 resampling plots
  uint8_t xColumn = 0, yColumn = 0;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  uint8_t xLog = 0, yLog = 0;
  uint8_t customRed = 55, customGreen = 33, customBlue = 122;
  uint8_t axisColor = 1;  // 255: every graph pen uses the custom colour
  uint8_t pointColor = 4;
  uint8_t axisPenWidth = 1, pointPenWidth = 2;
  int16_t plotLeft = 1499, plotBottom = 1499, plotWidth = 8000, plotHeight = 6999;
  uint8_t xTickDirection = 0, yTickDirection = 0;
  int16_t xTickCount = 5, yTickCount = 7;
  int32_t plotPointCount = 0;
  // Input of the resampling plots: sorted samples (kinds 11..14) or the deviate histogram (15).
  std::vector<double> distributionValues;
};

// The tick table shared by the tick routine and the axes.
struct TickTable {
  std::array<double, 8> tickValues{};
  std::array<std::string, 8> tickLabels{};
};

struct DrawingState {
  int16_t outputWidth = 0, outputHeight = 0;  // surface size in device units
  int16_t baseTextHeight = 0;                 // default-font cell height
  int16_t penX = 0, penY = 0;                 // device point of the last move
  Rgb lineColor{}, fillColor{}, textColor{};
  int16_t lineWidth = 1;
  int16_t picEnabled = 0;    // the primitives also write the PIC file
  int16_t screenEnabled = 1;
  std::FILE* picFile = nullptr;
  TickTable ticks;
};
