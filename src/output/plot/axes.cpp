#include "plot/axes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Step mantissas. Rows 0..2 serve logarithmic axes (a factor of at least 501, from 51 up to
// 501, below 51); row 3 a linear axis, whose working range is scaled by 10, so 10, 20, 25
// and 50 are the steps 1, 2, 2.5 and 5.
struct StepRow {
  std::array<double, 4> mantissa;
  int size;
};
constexpr StepRow kLogWideRow{{1}, 1};
constexpr StepRow kLogMediumRow{{1, 3}, 2};
constexpr StepRow kLogNarrowRow{{1, 2, 5}, 3};
constexpr StepRow kLinearRow{{10, 20, 25, 50}, 4};
constexpr int kGrantsExtraDecimal = 2;  // the linear step 2.5 needs one decimal more

constexpr int kMaxTicks = 8;
constexpr double kEmptyTick = -999;

// Bounds of the step search. Below the smallest subnormal double every step is 0 and above
// the largest finite double infinite, so a search that reaches either has nothing left to
// find; with finite float ends it never comes close.
constexpr int kLowestExponent =
    std::numeric_limits<double>::min_exponent10 - std::numeric_limits<double>::max_digits10;
constexpr int kHighestExponent = std::numeric_limits<double>::max_exponent10 + 1;

// A place in the step sequence: mantissa index j and decimal exponent e.
struct StepCursor {
  int j = 0;
  int e = 0;
};

void advance(StepCursor& c, const StepRow& row) {
  c.j = (c.j + 1) % row.size;
  if (c.j == 0) ++c.e;
}

double stepValue(const StepRow& row, StepCursor c, int extraExponent) {
  return row.mantissa[static_cast<size_t>(c.j)] * std::pow(10.0, c.e + extraExponent);
}

// The working range: the ends scaled by 10 and moved inward by a ten-thousandth of their
// magnitude, so that a value a hair beyond a grid line does not cost a whole step.
double workingLow(double v) { return 10 * v + std::fabs(v) / 10000; }
double workingHigh(double v) { return 10 * v - std::fabs(v) / 10000; }

// A range whose narrowed ends leave no room between them (all values equal, all zero, or the
// ends turned upside down) admits no step at all. It is replaced by a range centred on the
// middle of its ends that holds both of them and is at least a tenth of the middle's
// magnitude wide on each side (1 around zero).
void widenDegenerateRange(double& low, double& high) {
  const double a = std::min(low, high);
  const double b = std::max(low, high);
  const double middle = a / 2 + b / 2;
  double half = std::max(b / 2 - a / 2, std::fabs(middle) / 10);
  if (half == 0) half = 1;
  low = middle - half;
  high = middle + half;
}

int decimalsFor(int exponent, int extra) { return std::max(extra - exponent, 0); }

// A label holds at most 39 characters (a 40-byte slot).
constexpr size_t kLabelLength = 39;

// The tick printed with "%.*lf" and its decimals. A text that does not fit the slot would be
// cut into another number, and one that shows a tick of the grid other than 0 as zero (a
// tick that is not merely the rounding noise of 0, less than half a step) says nothing:
// both are written in exponent form ("%.*G") instead, with the significant digits down to
// the step's last one (lastDigit, the decimal exponent of that digit), which tell the ticks
// apart. Labels that fit and show their tick stay as they are.
void setLabel(TickTable& table, int i, int decimals, int lastDigit, double step) {
  const double value = table.tickValues[static_cast<size_t>(i)];
  const std::string fixed = formatText("%.*lf", decimals, value);
  const bool showsZero = fixed.find_first_of("123456789") == std::string::npos;
  const bool gridValue = value != 0 && std::fabs(value) >= step / 2;
  if (fixed.size() <= kLabelLength && !(showsZero && gridValue)) {
    table.tickLabels[static_cast<size_t>(i)] = fixed;
    return;
  }
  int digits = 1;
  if (value != 0) {
    const int leading = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    digits = std::clamp(leading - lastDigit + 1, 1, std::numeric_limits<double>::max_digits10);
  }
  table.tickLabels[static_cast<size_t>(i)] = formatText("%.*G", digits, value);
}

// Offsets across the axis of a tick's two ends.
bool tickSpan(TickDirection direction, double length, double& from, double& to) {
  switch (direction) {
    case TickDirection::Inside: from = 0; to = length; return true;
    case TickDirection::Across: from = -length; to = length; return true;
    case TickDirection::Outside: from = 0; to = -length; return true;
  }
  return false;
}

int visibleTicks(int16_t count) { return std::clamp<int>(count, 0, kMaxTicks); }

double tickPosition(const TickTable& table, int i, uint8_t logFlag) {
  const double v = table.tickValues[static_cast<size_t>(i)];
  return logFlag ? std::exp(v) : v;
}

}  // namespace

int decomposeDecade(double v) {
  if (v == 0) return -1;
  const double a = std::fabs(v);
  int e = truncToInt16(std::log10(a)) - 1;
  if (a < 1) --e;
  return e;
}

uint8_t computeTicks(TickTable& table, int16_t& count, float& min, float& max, uint8_t logFlag,
                     bool makeLabels) {
  double low = min;
  double high = max;
  if (!(workingHigh(high) > workingLow(low))) widenDegenerateRange(low, high);

  const int start = decomposeDecade(logFlag ? low : high);
  double lo = workingLow(low);
  double hi = workingHigh(high);

  table.tickValues.fill(kEmptyTick);
  table.tickLabels.fill(std::string());

  if (hi <= 0 || lo <= 0) logFlag = 0;
  const StepRow& row = !logFlag       ? kLinearRow
                       : hi / lo < 51  ? kLogNarrowRow
                       : hi / lo < 501 ? kLogMediumRow
                                       : kLogWideRow;

  // Coarse: the first power of ten below the start that fits more than three times.
  StepCursor c{0, start};
  double step = 0;
  do {
    --c.e;
    step = stepValue(row, c, 0);
  } while (!(hi - lo > 3 * step) && c.e > kLowestExponent);

  int extra = 0;
  if (!logFlag) {
    // Refine: the smallest step in the sequence that spans the range in at most six.
    while (hi - lo > 6 * step && c.e < kHighestExponent) {
      advance(c, row);
      step = stepValue(row, c, 0);
    }
    if (c.j == kGrantsExtraDecimal) extra = 1;
    // The lower end moves down to a multiple of the step; one already on a multiple stays.
    const double q = lo / step;
    if (q != std::trunc(q)) {
      const bool negative = lo < 0;
      lo = std::trunc(q) * step;
      if (negative) lo -= step;
    }
  } else {
    // The largest grid value below the lower end.
    StepCursor kept = c;
    while (stepValue(row, c, 1) < lo && c.e < kHighestExponent) {
      kept = c;
      advance(c, row);
    }
    c = kept;
    lo = stepValue(row, c, 1);
  }

  std::array<int, kMaxTicks> exponent{};
  for (int i = 0; i < kMaxTicks; ++i) {
    double tick;
    if (!logFlag) {
      tick = (i * step + lo) / 10;
    } else {
      tick = stepValue(row, c, 0);
    }
    exponent[static_cast<size_t>(i)] = c.e;
    if (logFlag) advance(c, row);
    table.tickValues[static_cast<size_t>(i)] = tick;
    if (tick >= hi / 10) {
      hi = 10 * tick;
      count = static_cast<int16_t>(i + 1);
      break;
    }
  }

  min = toFloat(lo / 10);
  max = toFloat(hi / 10);

  const int ticks = visibleTicks(count);
  if (makeLabels) {
    const double limit = max > 0 ? max * 1.0001 : max * 0.9999;
    for (int i = 0; i < ticks; ++i) {
      if (table.tickValues[static_cast<size_t>(i)] > limit) break;
      const int e = exponent[static_cast<size_t>(i)];
      const int decimals = logFlag ? decimalsFor(e, 0) : decimalsFor(e, extra);
      // A logarithmic tick is itself a grid value; a linear one is a multiple of the step.
      const double tick = table.tickValues[static_cast<size_t>(i)];
      setLabel(table, i, decimals, logFlag ? e : e - extra, logFlag ? tick : step / 10);
    }
  }
  if (logFlag)
    for (int i = 0; i < ticks; ++i)
      table.tickValues[static_cast<size_t>(i)] = std::log(table.tickValues[static_cast<size_t>(i)]);
  return logFlag;
}

void drawAxes(Surface& surface, DrawingState& state, PlotLayout& layout) {
  // Tick lengths in world units; the y ticks are scaled so that both have the same device
  // length: 149 and, on a 640 by 480 surface, 112 for the standard frame.
  const long double fraction = 0.02;
  const int16_t xTickLength =
      truncToInt16(static_cast<double>((layout.plotWidth + layout.plotHeight) * fraction / 2));
  const int16_t yTickLength = truncToInt16(static_cast<double>(
      ((layout.plotWidth + layout.plotHeight) / 2) * fraction * state.outputHeight /
      state.outputWidth));
  // A logarithmic axis stands one default-font cell away from the frame.
  state.baseTextHeight = truncToInt16(surface.defaultFontHeight());
  const double textOffset = state.baseTextHeight * 10000.0 / state.outputHeight;
  const double xLabelDistance = ((2 * state.outputHeight) / 40) * 10000.0 / state.outputHeight;
  const double yLabelDistance = ((3 * state.outputWidth) / 100) * 10000.0 / state.outputWidth;

  const int16_t left = layout.plotLeft;
  const int16_t bottom = layout.plotBottom;
  const int right = layout.plotLeft + layout.plotWidth;
  const int top = layout.plotBottom + layout.plotHeight;

  plotSetColor(surface, state, 15, 1);
  plotFilledPolygon(surface, state,
                    {{left, bottom},
                     {static_cast<int16_t>(right), bottom},
                     {static_cast<int16_t>(right), static_cast<int16_t>(top)},
                     {left, static_cast<int16_t>(top)}},
                    true);
  plotSetColor(surface, state, 0, 1);

  const Pen previous = surface.pen();
  surface.setPen({graphPenColor(layout, layout.axisColor), layout.axisPenWidth});

  TickTable& table = state.ticks;
  layout.yLog = computeTicks(table, layout.yTickCount, layout.yMin, layout.yMax, layout.yLog, true);
  layout.xLog = computeTicks(table, layout.xTickCount, layout.xMin, layout.xMax, layout.xLog, true);

  const double axisY = layout.yLog ? truncToInt16(bottom - textOffset) : bottom;
  plotMoveTo(surface, state, left, axisY);
  plotLineTo(surface, state, right, axisY);
  for (int i = 0; i < visibleTicks(layout.xTickCount); ++i) {
    const double px = xToWorld(layout, toFloat(tickPosition(table, i, layout.xLog)));
    plotTextCentered(surface, state, px, axisY - xLabelDistance, 1, 0,
                     table.tickLabels[static_cast<size_t>(i)]);
    double from, to;
    if (tickSpan(layout.xTickDirection, xTickLength, from, to)) {
      plotMoveTo(surface, state, px, axisY + from);
      plotLineTo(surface, state, px, axisY + to);
    }
  }

  layout.yLog = computeTicks(table, layout.yTickCount, layout.yMin, layout.yMax, layout.yLog, true);

  const double axisX = layout.xLog ? truncToInt16(left - textOffset) : left;
  plotMoveTo(surface, state, axisX, bottom);
  plotLineTo(surface, state, axisX, top);
  plotMoveTo(surface, state, left, top);
  plotLineTo(surface, state, right, top);
  plotLineTo(surface, state, right, bottom);
  for (int i = 0; i < visibleTicks(layout.yTickCount); ++i) {
    const double py = yToWorld(layout, toFloat(tickPosition(table, i, layout.yLog)));
    plotTextRight(surface, state, axisX - yLabelDistance, py, 1, 0,
                  table.tickLabels[static_cast<size_t>(i)]);
    double from, to;
    if (tickSpan(layout.yTickDirection, yTickLength, from, to)) {
      plotMoveTo(surface, state, axisX + from, py);
      plotLineTo(surface, state, axisX + to, py);
    }
  }

  surface.setPen(previous);
}

void drawPoints(Surface& surface, DrawingState& state, const PlotLayout& layout,
                const std::vector<double>& pointX, const std::vector<double>& pointY,
                bool numberedPoints) {
  const Pen previous = surface.pen();
  surface.setPen({graphPenColor(layout, layout.pointColor), layout.pointPenWidth});

  // The x axis has just been labelled against the layout's range. Another pass of the tick
  // routine can widen a range that is already a tick range (0..70 becomes 0..80), which would
  // set the points against other values than the labels show. The pass still refreshes the
  // tick table with the x ticks, but its range goes to scratch copies.
  int16_t count = layout.xTickCount;
  float lo = layout.xMin;
  float hi = layout.xMax;
  computeTicks(state.ticks, count, lo, hi, layout.xLog, true);

  const size_t n = std::min({static_cast<size_t>(std::max(layout.plotPointCount, 0)),
                             pointX.size(), pointY.size()});
  const double halfSize = layout.plotWidth / 200;
  for (size_t i = 0; i < n; ++i) {
    if (!xHasWorldPosition(layout, pointX[i]) || !yHasWorldPosition(layout, pointY[i])) continue;
    const double py = yToWorld(layout, toFloat(pointY[i]));
    const double px = xToWorld(layout, toFloat(pointX[i]));
    if (numberedPoints)
      plotTextCentered(surface, state, px, py, 1, 0, std::to_string(i + 1));
    else
      plotSquare(surface, state, px, py, halfSize);
  }

  surface.setPen(previous);
}
