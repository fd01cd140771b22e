#include "plot/plot_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/pic_writer.h"

namespace {

// World extent and the PIC picture extent it maps onto.
constexpr double kWorldExtent = 10000.0;
constexpr double kPicWidth = 3200.0;
constexpr double kPicHeight = 2311.0;

// Parts of a legend text are held in 80-byte buffers.
constexpr size_t kMaxTextPart = 79;

// Surface alignments (SetTextAlign values) and the PIC codes that go with them.
constexpr uint16_t kAlignCenterBaseline = TextAlign::kCenter | TextAlign::kBaseline;  // 30
constexpr uint16_t kAlignRightBaseline = TextAlign::kRight | TextAlign::kBaseline;    // 26
constexpr uint16_t kAlignLeftBaseline = TextAlign::kLeft | TextAlign::kBaseline;      // 24
constexpr uint16_t kAlignTopLeft = TextAlign::kLeft | TextAlign::kTop;                // 0
constexpr uint16_t kAlignBottomLeft = TextAlign::kLeft | TextAlign::kBottom;          // 8
constexpr int kPicCentred = 0;
constexpr int kPicLeft = 1;
constexpr int kPicRight = 3;
constexpr int kPicTopLeft = 5;
constexpr int kPicBottomLeft = 7;

SurfacePoint devicePoint(const DrawingState& state, const MappedPoint& p) {
  return {truncToInt16(p.deviceX), truncToInt16(state.outputHeight - truncToInt16(p.deviceY))};
}

void refreshBaseTextHeight(const Surface& surface, DrawingState& state) {
  state.baseTextHeight = truncToInt16(surface.defaultFontHeight());
}

// The shared course of the text variants. With centreOnLine the baseline moves half a
// default-font cell below the point, which centres a one-line text vertically on it.
void placeText(Surface& surface, DrawingState& state, double x, double y, uint16_t align,
               int picCode, bool centreOnLine, float scale, int angle, const std::string& text) {
  plotMoveTo(surface, state, x, y);
  if (state.screenEnabled) surface.setTextAlign(align);
  if (centreOnLine) {
    refreshBaseTextHeight(surface, state);
    state.penY = truncToInt16(state.penY + state.baseTextHeight * static_cast<double>(scale) / 2);
  }
  plotText(surface, state, angle, picCode, text, scale);
}

float toWorld(float v, float lo, float hi, bool logarithmic, int16_t extent, int16_t origin) {
  const double t = logarithmic
                       ? (std::log(static_cast<double>(v)) - std::log(static_cast<double>(lo))) /
                             (std::log(static_cast<double>(hi)) - std::log(static_cast<double>(lo)))
                       : (static_cast<double>(v) - lo) / (static_cast<double>(hi) - lo);
  return toFloat(t * extent + origin);
}

}  // namespace

int16_t truncToInt16(double v) {
  if (std::isnan(v)) return 0;
  if (v >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  if (v <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  return static_cast<int16_t>(v);
}

float toFloat(double v) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (v > kLargest) return std::numeric_limits<float>::max();
  if (v < -kLargest) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

MappedPoint mapPoint(const DrawingState& state, double x, double y) {
  // Each factor is formed first from the 16-bit extent, then multiplied by the coordinate.
  MappedPoint p;
  p.picX = (kPicWidth / kWorldExtent) * x;
  p.picY = (kPicHeight / kWorldExtent) * y;
  p.deviceX = (state.outputWidth / kWorldExtent) * x;
  p.deviceY = (state.outputHeight / kWorldExtent) * y;
  return p;
}

void plotMoveTo(Surface& surface, DrawingState& state, double x, double y) {
  const MappedPoint p = mapPoint(state, x, y);
  picMove(state, truncToInt16(p.picX), truncToInt16(p.picY));
  const SurfacePoint d = devicePoint(state, p);
  state.penX = static_cast<int16_t>(d.x);
  state.penY = static_cast<int16_t>(d.y);
  if (state.screenEnabled) surface.moveTo(d.x, d.y);
}

void plotLineTo(Surface& surface, DrawingState& state, double x, double y) {
  const MappedPoint p = mapPoint(state, x, y);
  picDraw(state, truncToInt16(p.picX), truncToInt16(p.picY));
  const SurfacePoint d = devicePoint(state, p);
  if (state.screenEnabled) surface.lineTo(d.x, d.y);
}

void plotSquare(Surface& surface, DrawingState& state, double x, double y, double halfSize) {
  // World y units are outputWidth / outputHeight times as long on the device as x units.
  const double dy = halfSize * state.outputWidth / state.outputHeight;
  plotMoveTo(surface, state, x + halfSize, y + dy);
  plotLineTo(surface, state, x - halfSize, y + dy);
  plotLineTo(surface, state, x - halfSize, y - dy);
  plotLineTo(surface, state, x + halfSize, y - dy);
  plotLineTo(surface, state, x + halfSize, y + dy);
}

void plotSetColor(Surface& surface, DrawingState& state, int colorIndex, int16_t width) {
  picSelectColor(state, colorIndex);
  const Rgb color = colorTable[static_cast<size_t>(colorIndex & 0x0F)];
  state.lineColor = color;
  state.lineWidth = width;
  state.fillColor = color;
  state.textColor = color;
  if (state.screenEnabled) surface.setTextColor(color);
}

void plotText(Surface& surface, DrawingState& state, int angle, int picCode,
              const std::string& text, float scale) {
  refreshBaseTextHeight(surface, state);
  const int16_t size = truncToInt16(scale * 80.0);
  picTextSize(state, size, size);
  picText(state, static_cast<uint8_t>(((angle / 90) * 16 + picCode) & 0xFF), text);
  if (!state.screenEnabled) return;
  // The 16-bit divisions come first: a scale 1 text is 1/40 of the surface high and its
  // average character 1/100 of the surface wide.
  FontRequest font;
  font.height = -truncToInt16((state.outputHeight / 40) * scale);
  font.width = -truncToInt16((state.outputWidth / 100) * scale);
  font.escapement = angle * 10;
  surface.drawText(state.penX, state.penY, text, font);
}

void plotTextCentered(Surface& surface, DrawingState& state, double x, double y, float scale,
                      int angle, const std::string& text) {
  placeText(surface, state, x, y, kAlignCenterBaseline, kPicCentred, true, scale, angle, text);
}

void plotTextRight(Surface& surface, DrawingState& state, double x, double y, float scale,
                   int angle, const std::string& text) {
  placeText(surface, state, x, y, kAlignRightBaseline, kPicRight, true, scale, angle, text);
}

void plotTextLeft(Surface& surface, DrawingState& state, double x, double y, float scale,
                  int angle, const std::string& text) {
  placeText(surface, state, x, y, kAlignLeftBaseline, kPicLeft, true, scale, angle, text);
}

void plotTextTopLeft(Surface& surface, DrawingState& state, double x, double y, float scale,
                     int angle, const std::string& text) {
  placeText(surface, state, x, y, kAlignTopLeft, kPicTopLeft, false, scale, angle, text);
}

void plotTextBottomLeft(Surface& surface, DrawingState& state, double x, double y, float scale,
                        int angle, const std::string& text) {
  placeText(surface, state, x, y, kAlignBottomLeft, kPicBottomLeft, false, scale, angle, text);
}

void plotTextAtEquals(Surface& surface, DrawingState& state, double x, double y, float scale,
                      int angle, const std::string& text) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    plotTextLeft(surface, state, x, y, scale, angle, text.substr(0, kMaxTextPart));
    return;
  }
  plotTextRight(surface, state, x, y, scale, angle,
                text.substr(0, std::min(equals, kMaxTextPart)));
  plotTextLeft(surface, state, x, y, scale, angle, text.substr(equals, kMaxTextPart));
}

void plotFilledPolygon(Surface& surface, const DrawingState& state,
                       const std::vector<WorldPoint>& points, bool fill) {
  if (!state.screenEnabled) return;
  std::vector<SurfacePoint> device;
  device.reserve(points.size());
  for (const WorldPoint& p : points)
    device.push_back(devicePoint(state, mapPoint(state, p.x, p.y)));
  const Pen outline{state.lineColor, state.lineWidth};
  surface.drawPolygon(device, outline, fill ? &state.fillColor : nullptr);
}

float xToWorld(const PlotLayout& layout, float v) {
  return toWorld(v, layout.xMin, layout.xMax, layout.xLog, layout.plotWidth, layout.plotLeft);
}

float yToWorld(const PlotLayout& layout, float v) {
  return toWorld(v, layout.yMin, layout.yMax, layout.yLog, layout.plotHeight, layout.plotBottom);
}

bool xHasWorldPosition(const PlotLayout& layout, double v) { return !layout.xLog || v > 0; }

bool yHasWorldPosition(const PlotLayout& layout, double v) { return !layout.yLog || v > 0; }

Rgb graphPenColor(const PlotLayout& layout, int colorIndex) {
  if (layout.axisColor == 255) return {layout.customRed, layout.customGreen, layout.customBlue};
  return colorTable[static_cast<size_t>(colorIndex & 0x0F)];
}

Pen graphPen(const PlotLayout& layout, TablePen pen) {
  return {graphPenColor(layout, pen.colorIndex), pen.width};
}

void setStandardGraphStyle(PlotLayout& layout, TickDirection tickDirection) {
  layout.customRed = GraphStyle::kCustomRed;
  layout.customGreen = GraphStyle::kCustomGreen;
  layout.customBlue = GraphStyle::kCustomBlue;
  layout.axisColor = GraphStyle::kAxisColor;
  layout.pointColor = GraphStyle::kPointColor;
  layout.axisPenWidth = GraphStyle::kAxisPenWidth;
  layout.pointPenWidth = GraphStyle::kPointPenWidth;
  layout.plotLeft = GraphStyle::kPlotLeft;
  layout.plotBottom = GraphStyle::kPlotBottom;
  layout.plotWidth = GraphStyle::kPlotWidth;
  layout.plotHeight = GraphStyle::kPlotHeight;
  layout.xTickDirection = tickDirection;
  layout.yTickDirection = tickDirection;
  layout.xTickCount = GraphStyle::kXTickCount;
  layout.yTickCount = GraphStyle::kYTickCount;
}
