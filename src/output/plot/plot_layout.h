// What a graph shows and how, the drawing state of the primitives, and the colour table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "core/format_text.h"
#include "core/limits.h"
#include "core/plot_kind.h"
#include "core/safe_output.h"
#include "platform/surface.h"

// The 16 colours addressed by index; the same index is written to PIC files.
inline constexpr std::array<Rgb, 16> colorTable = {{
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},   {0, 255, 255},
    {128, 0, 0},   {255, 0, 255},   {128, 128, 0}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 128, 128},
    {255, 0, 0},   {128, 0, 128},   {255, 255, 0}, {255, 255, 255},
}};

struct PlotLayout {
  PlotKind plotKind = PlotKind::PairGraph;
  uint8_t xColumn = 0, yColumn = 0;
  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  uint8_t xLog = 0, yLog = 0;
  uint8_t customRed = GraphStyle::kCustomRed, customGreen = GraphStyle::kCustomGreen,
          customBlue = GraphStyle::kCustomBlue;
  uint8_t axisColor = GraphStyle::kAxisColor;  // 255: every graph pen uses the custom colour
  uint8_t pointColor = GraphStyle::kPointColor;
  uint8_t axisPenWidth = GraphStyle::kAxisPenWidth, pointPenWidth = GraphStyle::kPointPenWidth;
  int16_t plotLeft = GraphStyle::kPlotLeft, plotBottom = GraphStyle::kPlotBottom,
          plotWidth = GraphStyle::kPlotWidth, plotHeight = GraphStyle::kPlotHeight;
  TickDirection xTickDirection = TickDirection::Inside, yTickDirection = TickDirection::Inside;
  int16_t xTickCount = GraphStyle::kXTickCount, yTickCount = GraphStyle::kYTickCount;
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
  // The PIC file of the paint that saves, between picOpen and picClose; shared so that the
  // state stays copyable.
  std::shared_ptr<SafeOutput> picFile;
  TickTable ticks;
};

// A point of a polygon in world coordinates.
struct WorldPoint {
  int16_t x = 0, y = 0;
};

// A world point in PIC units (0..3200 by 0..2311, y upward) and in device units before the
// flip (0..outputWidth by 0..outputHeight, y upward); callers truncate.
struct MappedPoint {
  double picX = 0, picY = 0;
  double deviceX = 0, deviceY = 0;
};

// Truncation toward zero into the 16-bit range: values beyond it are clamped, NaN gives 0.
int16_t truncToInt16(double v);
// Narrowing to single precision, clamped to the largest finite float (NaN stays NaN).
float toFloat(double v);

MappedPoint mapPoint(const DrawingState& state, double x, double y);

// Each primitive below first appends its PIC record when picEnabled is set, then draws on the
// surface when screenEnabled is set. Positions are world coordinates.

// Moves to the point; penX, penY become its device position (the reference of the next text).
void plotMoveTo(Surface& surface, DrawingState& state, double x, double y);
// A line to the point with the surface's selected pen; penX, penY stay.
void plotLineTo(Surface& surface, DrawingState& state, double x, double y);
// Outline of a square centred on the point, halfSize world x units each way, square on the
// device.
void plotSquare(Surface& surface, DrawingState& state, double x, double y, double halfSize);
// Text, fill and line colour colorTable[colorIndex], line width; the surface pen is untouched.
void plotSetColor(Surface& surface, DrawingState& state, int colorIndex, int16_t width);
// The text at (penX, penY) under the alignment already set on the surface; angle 0 or 90
// degrees; picCode is the PIC alignment code; a scale 1 text is 1/40 of the surface high.
void plotText(Surface& surface, DrawingState& state, int angle, int picCode,
              const std::string& text, float scale);

// Text variants: move to the point, align, then plotText.
// Centred on the point (x tick labels, point numbers).
void plotTextCentered(Surface& surface, DrawingState& state, double x, double y, float scale,
                      int angle, const std::string& text);
// Ending at the point, centred vertically (y tick labels).
void plotTextRight(Surface& surface, DrawingState& state, double x, double y, float scale,
                   int angle, const std::string& text);
// Starting at the point, centred vertically.
void plotTextLeft(Surface& surface, DrawingState& state, double x, double y, float scale,
                  int angle, const std::string& text);
// Top-left corner at the point (the rotated y axis title).
void plotTextTopLeft(Surface& surface, DrawingState& state, double x, double y, float scale,
                     int angle, const std::string& text);
// Bottom-left corner at the point (the x axis title).
void plotTextBottomLeft(Surface& surface, DrawingState& state, double x, double y, float scale,
                        int angle, const std::string& text);
// A legend text aligned on its first "=": the part before it ends at the point, the "=" and
// the rest start there (each part at most 79 characters). A text without "=" is drawn whole,
// starting at the point, where the values of a legend column begin.
void plotTextAtEquals(Surface& surface, DrawingState& state, double x, double y, float scale,
                      int angle, const std::string& text);

// Polygon on the surface only (no PIC record), outlined with lineColor and lineWidth and
// filled with fillColor when fill is set.
void plotFilledPolygon(Surface& surface, const DrawingState& state,
                       const std::vector<WorldPoint>& points, bool fill);

// World x or y of a data value through the layout's range (natural logarithms on a
// logarithmic axis, where the value must be positive).
float xToWorld(const PlotLayout& layout, float v);
float yToWorld(const PlotLayout& layout, float v);
// Whether a value has a place on the axis: anything on a linear axis, only positive values
// on a logarithmic one.
bool xHasWorldPosition(const PlotLayout& layout, double v);
bool yHasWorldPosition(const PlotLayout& layout, double v);

// Colour of a graph pen whose table colour is colorIndex: the custom colour instead when
// axisColor is 255.
Rgb graphPenColor(const PlotLayout& layout, int colorIndex);

// A graph pen as table colour and width.
struct TablePen {
  int colorIndex;
  int width;
};
// The pens of the pair graph's lines: the regression line dark green 2, X=Y black 1 (also the
// Bland-Altman graph's zero line), the confidence band cyan 1.
constexpr TablePen kRegressionPen{2, 2};
constexpr TablePen kIdentityPen{0, 1};
constexpr TablePen kBandPen{3, 1};
// The pens of the agreement graphs (Bland-Altman and bias): the bias blue 2, the limits or
// bounds red 2, the confidence limits or band grey 1, zero as X=Y. Each stands out from white
// by at least 3:1 and they stay apart for a reader who cannot tell red from green (blue and
// red are told apart by their blue, black and grey by their lightness).
constexpr TablePen kAgreementBiasPen{9, 2};
constexpr TablePen kAgreementLimitPen{12, 2};
constexpr TablePen kAgreementConfidencePen{8, 1};
// The pen of a table pen, its colour as graphPenColor gives it.
Pen graphPen(const PlotLayout& layout, TablePen pen);

// The style, frame and tick fields every graph starts from (GraphStyle: custom colour 55, 33,
// 122, axis colour 1, point colour 4, pen widths 1 and 2, frame 1499, 1499, 8000, 6999, tick
// counts 5 and 7), both tick directions tickDirection.
void setStandardGraphStyle(PlotLayout& layout, TickDirection tickDirection);
