// Point deletion by a right click: the search box, the distance rule and the ranges after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graph_window.h"
#include "support/scripted_window_system.h"

namespace {

constexpr WindowHandle kGraph = 9;

// A 10000 x 10000 client area makes pixels equal world units, and a frame of 1000 .. 9000 on
// both axes puts the click (5000, 5000) on the middle of each range.
AppState stateWith(const std::vector<double>& x, const std::vector<double>& y, float low,
                   float high) {
  AppState state;
  state.sample.pointX = x;
  state.sample.pointY = y;
  state.sample.pointCount = static_cast<int16_t>(x.size());
  state.drawing.outputWidth = 10000;
  state.drawing.outputHeight = 10000;
  state.layout.plotLeft = 1000;
  state.layout.plotBottom = 1000;
  state.layout.plotWidth = 8000;
  state.layout.plotHeight = 8000;
  state.layout.xMin = state.layout.yMin = low;
  state.layout.xMax = state.layout.yMax = high;
  return state;
}

struct DeleteCase {
  const char* what;
  std::vector<double> x, y;
  float low, high;  // both ranges
  int deleted;      // index of the deleted point, -1 for none
  const char* box;  // the box telling of it: x and y in six characters with one decimal
};

// The click lands on (50, 50) for ranges 0..100 (tolerance 0.5) and on (100000, 100000) for
// ranges 0..200000 (tolerance 1000); distances worked by hand.
// The box texts round half to even from the exact binary value (50.25 is exact: 50.2; 49.75
// too: 49.8); the huge point is the float 2e30 halved, 1000000015047466219876688855040.
const DeleteCase kDeleteCases[] = {
    {"exact hit", {10, 50, 90}, {10, 50, 90}, 0, 100, 1, "  50.0   50.0 "},
    {"0.6 away in x is outside the box", {50.6}, {50}, 0, 100, -1, nullptr},
    {"0.5 away is on the edge, and the comparison is strict", {50.5}, {50}, 0, 100, -1, nullptr},
    {"0.4 away in both is inside", {49.6}, {50.4}, 0, 100, 0, "  49.6   50.4 "},
    {"the nearer of two wins", {50.3, 50.1}, {50, 50}, 0, 100, 1, "  50.1   50.0 "},
    {"a tie keeps the earlier point", {50.25, 49.75}, {50, 50}, 0, 100, 0, "  50.2   50.0 "},
    {"a tie keeps the earlier point, mirrored", {49.75, 50.25}, {50, 50}, 0, 100, 0,
     "  49.8   50.0 "},
    {"inside the box but distance sum 1200", {100600}, {100600}, 0, 200000, -1, nullptr},
    {"inside the box with distance sum exactly 999", {100499.5}, {100499.5}, 0, 200000, -1,
     nullptr},
    {"inside the box with distance sum 998", {100499}, {100499}, 0, 200000, 0,
     "100499.0 100499.0 "},
    {"a hit on a huge point: its box text has 68 characters", {2e30f / 2.0}, {2e30f / 2.0}, 0,
     2e30f, 0, "1000000015047466219876688855040.0 1000000015047466219876688855040.0 "},
};

TEST(DeletePointAt, NearestPointInsideTheBoxIsDeleted) {
  for (const DeleteCase& c : kDeleteCases) {
    SCOPED_TRACE(c.what);
    AppState state = stateWith(c.x, c.y, c.low, c.high);
    ScriptedWindowSystem ws;
    deletePointAt(ws, state, kGraph, 5000, 5000);
    int before = static_cast<int>(c.x.size());
    if (c.deleted < 0) {
      EXPECT_EQ(state.sample.pointCount, before);
      EXPECT_TRUE(ws.messageBoxes.empty());
      continue;
    }
    ASSERT_EQ(state.sample.pointCount, before - 1);
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].text, c.box) << c.what;
    // The later points moved down by one.
    for (int i = 0; i < state.sample.pointCount; ++i) {
      int from = i < c.deleted ? i : i + 1;
      EXPECT_EQ(state.sample.pointX[i], c.x[from]);
      EXPECT_EQ(state.sample.pointY[i], c.y[from]);
    }
  }
}

TEST(DeletePointAt, BoxTextCaptionAndRangesAfterTheDeletion) {
  AppState state = stateWith({10, 50, 80, 20}, {40, 50, 30, 60}, 0, 100);
  ScriptedWindowSystem ws;
  deletePointAt(ws, state, kGraph, 5000, 5000);
  ASSERT_EQ(ws.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.messageBoxes[0].owner, kGraph);
  EXPECT_EQ(ws.messageBoxes[0].text, "  50.0   50.0 ");
  EXPECT_EQ(ws.messageBoxes[0].title, "Point will be deleted");
  EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::None);
  EXPECT_EQ(ws.messageBoxes[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(state.layout.xMin, 10.0f);
  EXPECT_EQ(state.layout.xMax, static_cast<float>(80 * 1.05));
  EXPECT_EQ(state.layout.yMin, 30.0f);
  EXPECT_EQ(state.layout.yMax, static_cast<float>(60 * 1.05));
}

TEST(DeletePointAt, AMissStillRecomputesTheRanges) {
  // The last paint had widened the ranges to its ticks; a miss puts back the data ranges,
  // with zero forced on the linear x axis.
  AppState state = stateWith({10, 20, 30, 40}, {15, 25, 35, 45}, 0, 100);
  state.settings.xZeroForced = 1;
  ScriptedWindowSystem ws;
  deletePointAt(ws, state, kGraph, 100, 100);
  EXPECT_EQ(state.sample.pointCount, 4);
  EXPECT_TRUE(ws.messageBoxes.empty());
  EXPECT_EQ(state.layout.xMin, 0.0f);
  EXPECT_EQ(state.layout.xMax, static_cast<float>(40 * 1.05));
  EXPECT_EQ(state.layout.yMin, 15.0f);
  EXPECT_EQ(state.layout.yMax, static_cast<float>(45 * 1.05));
}

TEST(DeletePointAt, LogarithmicAxesMeasureTheBoxOnTheLogScale) {
  // Ranges 1 .. 10000 on log axes: the middle of the frame is 100, and the tolerance is
  // 100 * (10^(4/200) - 1) = 4.71 upward.
  for (double px : {100.0, 104.0, 105.0}) {
    SCOPED_TRACE(px);
    AppState state = stateWith({px}, {100}, 1, 10000);
    state.layout.xLog = state.layout.yLog = 1;
    ScriptedWindowSystem ws;
    deletePointAt(ws, state, kGraph, 5000, 5000);
    EXPECT_EQ(state.sample.pointCount, px < 104.71 ? 0 : 1);
  }
}

TEST(DeletePointAt, PixelsScaleWithTheWindowSize) {
  // 640 x 480: the pixel (320, 240) is the world point (5000, 5000).
  AppState state = stateWith({50}, {50}, 0, 100);
  state.drawing.outputWidth = 640;
  state.drawing.outputHeight = 480;
  ScriptedWindowSystem ws;
  deletePointAt(ws, state, kGraph, 320, 240);
  EXPECT_EQ(state.sample.pointCount, 0);
}

TEST(DeletePointAt, DeletingTheLastPointLeavesInvertedRanges) {
  AppState state = stateWith({50}, {50}, 0, 100);
  ScriptedWindowSystem ws;
  deletePointAt(ws, state, kGraph, 5000, 5000);
  EXPECT_EQ(state.sample.pointCount, 0);
  EXPECT_EQ(state.layout.xMin, static_cast<float>(1e21));
  EXPECT_EQ(state.layout.xMax, static_cast<float>(-1e21 * 1.05));
  EXPECT_EQ(state.layout.yMin, static_cast<float>(1e21));
  EXPECT_EQ(state.layout.yMax, static_cast<float>(-1e21 * 1.05));
}

TEST(DeletePointAt, ThePairGraphDrawsOnlyTheRemainingPoints) {
  // The pair graph draws plotPointCount points; the resampling kinds count their values there.
  for (PlotKind kind : {PlotKind::PairGraph, PlotKind::Slope}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const bool pairGraph = kind == PlotKind::PairGraph;
    AppState state = stateWith({10, 50, 90}, {10, 50, 90}, 0, 100);
    state.layout.plotKind = kind;
    state.layout.plotPointCount = pairGraph ? 3 : 199;
    ScriptedWindowSystem ws;
    deletePointAt(ws, state, kGraph, 5000, 5000);
    EXPECT_EQ(state.sample.pointCount, 2);
    EXPECT_EQ(state.layout.plotPointCount, pairGraph ? 2 : 199);
  }
}

}  // namespace
