/*
 * Feeds small samples through range calculation and layout preparation and compares the results
 * exactly. recomputeRanges reads the points and axis options, then fills the axis ends in the
 * layout and the raw largest y in the run state. preparePairLayout includes that step and adds
 * colours, pen widths, frame and ticks, while beginPairLayout takes over the columns and
 * logarithmic flags. One test goes on to draw on a recording surface, so that the tick labels made
 * from extreme ranges can be read.
 */
#include "plot/pair_layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "plot/scatter_plot.h"
#include "support/recording_surface.h"

namespace {

// Bundles what the calls under test read and write. Tests build it as a local, so ranges and run
// state from one case can't leak into the next.
struct LayoutFixture {
  Worksheet sheet;
  PairSample sample;
  AnalysisSettings settings;
  PairRunState run;
  PlotLayout layout;

  // The count comes from x alone, so y must be equally long. Empty lists give a count of 0, which
  // is how the no-points case is made.
  void setPoints(const std::vector<double>& x, const std::vector<double>& y) {
    sample.pointX = x;
    sample.pointY = y;
    sample.pointCount = static_cast<int16_t>(x.size());
  }
};

struct RangeCase {
  const char* what;  // and where the expectation comes from
  std::vector<double> x, y;
  int16_t xZero, yZero, xLog, yLog;
  // Kept as float so that EXPECT_EQ can ask for exact equality: the product is formed in double
  // and rounded once.
  float xMin, xMax, yMin, yMax;
};

// Expected values worked by hand: lower end = smallest value (or 0 when forced on a linear
// axis), upper end = 1.05 x largest, rounded to float.
const RangeCase kRangeCases[] = {
    {"plain positive data", {1, 4, 2, 3}, {10, 30, 20, 40}, 0, 0, 0, 0,
     1.0f, static_cast<float>(4 * 1.05), 10.0f, static_cast<float>(40 * 1.05)},
    {"zero forced on both linear axes", {1, 4, 2, 3}, {10, 30, 20, 40}, 1, 1, 0, 0,
     0.0f, static_cast<float>(4 * 1.05), 0.0f, static_cast<float>(40 * 1.05)},
    {"zero forced is ignored on logarithmic axes", {1, 4, 2, 3}, {10, 30, 20, 40}, 1, 1, 1, 1,
     1.0f, static_cast<float>(4 * 1.05), 10.0f, static_cast<float>(40 * 1.05)},
    {"only negative x: the widened upper end lies below the largest x", {-4, -2, -3, -5},
     {1, 2, 3, 4}, 0, 0, 0, 0, -5.0f, static_cast<float>(-2 * 1.05), 1.0f,
     static_cast<float>(4 * 1.05)},
    {"no points: the start values stay, upside down", {}, {}, 0, 0, 0, 0,
     static_cast<float>(1e21), static_cast<float>(-1e21 * 1.05), static_cast<float>(1e21),
     static_cast<float>(-1e21 * 1.05)},
};

TEST(PairLayout, RangesFollowTheKeptPairs) {
  for (const RangeCase& c : kRangeCases) {
    SCOPED_TRACE(c.what);
    LayoutFixture f;
    f.setPoints(c.x, c.y);
    f.settings.xZeroForced = c.xZero;
    f.settings.yZeroForced = c.yZero;
    f.settings.xAxisLog = c.xLog;
    f.settings.yAxisLog = c.yLog;
    recomputeRanges(f.sample, f.settings, f.run, f.layout);
    EXPECT_EQ(f.layout.xMin, c.xMin);
    EXPECT_EQ(f.layout.xMax, c.xMax);
    EXPECT_EQ(f.layout.yMin, c.yMin);
    EXPECT_EQ(f.layout.yMax, c.yMax);
  }
}

TEST(PairLayout, OnlyTheCountedPointsTakePart) {
  LayoutFixture f;
  f.setPoints({1, 2, 3, 100}, {1, 2, 3, 100});
  // The fourth point stays in both vectors but lies past the count. Were it used, the upper x end
  // would be 105 instead of 3.15.
  f.sample.pointCount = 3;
  recomputeRanges(f.sample, f.settings, f.run, f.layout);
  EXPECT_EQ(f.layout.xMax, static_cast<float>(3 * 1.05));
  // The run state keeps the largest y itself, without the 5 percent added to the axis end.
  EXPECT_EQ(f.run.dataMaxY, 3.0);
}

// A worksheet number beyond the float range would make the range infinite, and the tick
// routine can only label an infinite range as "nan". The ends are held at the largest float,
// which the axes tick in plain numbers.
TEST(PairLayout, EndsBeyondTheFloatRangeAreHeldAtTheLargestFloat) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  LayoutFixture f;
  f.setPoints({1, 2, 1e300, 3e38}, {-1e300, 2, 3, 4});
  recomputeRanges(f.sample, f.settings, f.run, f.layout);
  EXPECT_EQ(f.layout.xMin, 1.0f);
  EXPECT_EQ(f.layout.xMax, kLargest);
  EXPECT_EQ(f.layout.yMin, -kLargest);
  EXPECT_EQ(f.layout.yMax, static_cast<float>(4 * 1.05));

  // preparePairLayout is not called here, so the point count, column and style for the drawing are
  // set by hand.
  f.layout.plotPointCount = 4;
  f.sheet.columnNames = {" X", " Y"};
  f.layout.yColumn = 1;
  setStandardGraphStyle(f.layout, TickDirection::Inside);
  RecordingSurface surface(640, 480, 16);
  DrawingState state;
  state.outputWidth = 640;
  state.outputHeight = 480;
  drawPairGraph(surface, state, f.layout, PairResult{}, f.settings, f.sheet, f.sample,
                [](const PairResult&, double) { return 0.0; });
  for (const std::string& text : surface.texts()) {
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
  }
}

TEST(PairLayout, PrepareSetsStyleFrameAndTicks) {
  LayoutFixture f;
  f.setPoints({1, 2, 3, 4, 5}, {2, 4, 6, 8, 10});
  f.settings.tickDirection = TickDirection::Outside;
  // Wrong values on purpose: the checks below pass only if prepare overwrites the colour, the
  // frame edge and the tick count.
  f.layout.axisColor = 255;
  f.layout.plotLeft = 0;
  f.layout.xTickCount = 8;
  preparePairLayout(f.sample, f.settings, f.run, f.layout);
  EXPECT_EQ(f.layout.customRed, 55);
  EXPECT_EQ(f.layout.customGreen, 33);
  EXPECT_EQ(f.layout.customBlue, 122);
  EXPECT_EQ(f.layout.axisColor, 1);
  EXPECT_EQ(f.layout.pointColor, 4);
  EXPECT_EQ(f.layout.axisPenWidth, 1);
  EXPECT_EQ(f.layout.pointPenWidth, 2);
  // 0.15 and 0.7 of the world truncated after an extended-precision product.
  EXPECT_EQ(f.layout.plotLeft, 1499);
  EXPECT_EQ(f.layout.plotBottom, 1499);
  EXPECT_EQ(f.layout.plotWidth, 8000);
  EXPECT_EQ(f.layout.plotHeight, 6999);
  EXPECT_EQ(f.layout.xTickDirection, TickDirection::Outside);
  EXPECT_EQ(f.layout.yTickDirection, TickDirection::Outside);
  EXPECT_EQ(f.layout.xTickCount, 5);
  EXPECT_EQ(f.layout.yTickCount, 7);
  EXPECT_EQ(f.layout.plotPointCount, 5);
  // Preparing includes the range step: 5 * 1.05 = 5.25.
  EXPECT_EQ(f.layout.xMax, static_cast<float>(5 * 1.05));
}

TEST(PairLayout, BeginTakesColumnsAndAxisScales) {
  AnalysisSettings settings;
  // Only x is made logarithmic, and the two columns differ, so a swap of x and y would show.
  settings.xAxisLog = 1;
  PlotLayout layout;
  beginPairLayout(settings, layout, 3, 5);
  EXPECT_EQ(layout.xColumn, 3);
  EXPECT_EQ(layout.yColumn, 5);
  EXPECT_EQ(layout.xLog, 1);
  EXPECT_EQ(layout.yLog, 0);
}

}  // namespace
