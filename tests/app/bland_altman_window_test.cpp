// The Bland-Altman graph in the graph window: a right click deletes the pair nearest in means
// and differences, and everything is taken again from the pairs left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/pair_pipeline.h"
#include "app/graph_window.h"
#include "plot/bland_altman_plot.h"
#include "stats/stats_worksheet.h"
#include "support/recording_surface.h"
#include "support/scripted_window_system.h"

namespace {

constexpr WindowHandle kGraph = 9;

// A 10000 x 10000 client area with the frame 1000 .. 9000 on both axes: the click (5000, 5000)
// lands on mean 50 and difference 0 for ranges 0..100 and −50..50.
AppState blandAltmanState(const std::vector<double>& x, const std::vector<double>& y) {
  AppState state;
  state.worksheet = makeStatsWorksheet(static_cast<int>(x.size()) + 2, 3);
  fillColumn(state.worksheet, 1, x);
  fillColumn(state.worksheet, 2, y);
  state.sample.pointX = x;
  state.sample.pointY = y;
  state.worksheet.columnNames = {" ", "'A", "'B"};
  state.sample.pointCount = static_cast<int16_t>(x.size());
  state.drawing.outputWidth = 10000;
  state.drawing.outputHeight = 10000;
  state.layout.plotKind = PlotKind::BlandAltman;
  state.layout.xColumn = 1;
  state.layout.yColumn = 2;
  state.layout.plotLeft = 1000;
  state.layout.plotBottom = 1000;
  state.layout.plotWidth = 8000;
  state.layout.plotHeight = 8000;
  state.layout.xMin = 0;
  state.layout.xMax = 100;
  state.layout.yMin = -50;
  state.layout.yMax = 50;
  return state;
}

TEST(BlandAltmanWindow, RightClickDeletesThePairNearestInMeanAndDifference) {
  // The second pair has mean 50 and difference -0.4; no pair lies near (50, 0) as x and y.
  AppState state = blandAltmanState({10, 50.2, 80, 30, 60}, {12, 49.8, 81, 29, 58});
  ScriptedWindowSystem ws;
  WindowMessage click;
  click.kind = WindowMessage::Kind::RightButtonDown;
  click.x = 5000;
  click.y = 5000;
  GRAPHDRAWDLGPROC(ws, state, kGraph, click);
  ASSERT_EQ(state.sample.pointCount, 4);
  ASSERT_EQ(ws.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.messageBoxes[0].text, "  50.2   49.8 ");
  EXPECT_EQ(state.sample.pointX[1], 80.0);
  // Ranges, statistics and the graph follow the four pairs left.
  const BlandAltmanGraph left = blandAltmanGraph(keptX(state), keptY(state), state.settings);
  PlotLayout expected = state.layout;
  prepareBlandAltmanLayout(left, state.settings, expected);
  EXPECT_EQ(state.layout.xMin, expected.xMin);
  EXPECT_EQ(state.layout.yMax, expected.yMax);
  EXPECT_EQ(state.layout.plotPointCount, 4);
  EXPECT_EQ(state.layout.plotKind, PlotKind::BlandAltman);
  EXPECT_EQ(state.result.nPairs, 4.0);
}

TEST(BlandAltmanWindow, PaintsTheGraphAndNamesItsPicFile) {
  AppState state = blandAltmanState({10, 20, 30, 40}, {11, 19, 32, 41});
  prepareBlandAltmanLayout(blandAltmanGraph(keptX(state), keptY(state), state.settings),
                           state.settings, state.layout);
  RecordingSurface surface(640, 480);
  drawGraph(surface, state);
  const std::vector<std::string> texts = surface.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Mean of A and B"), texts.end());
  EXPECT_EQ(composePicFileName("C:\\OUT\\GRAPH.PIC", false, PlotKind::BlandAltman, 3, 4).path,
            "C:\\OUT\\GRAPH__B.PIC");
  EXPECT_EQ(composePicFileName("C:\\OUT\\", true, PlotKind::BlandAltman, 3, 4).path,
            "C:\\OUT\\3_4____B.PIC");
}

TEST(GraphWindowOutliers, DeleteRemovesEveryFlaggedPairAtOnceOnEachGraph) {
  // Twelve pairs a tenth apart and two gross errors (pairs 3 and 8), found by the ESD test on
  // absolute differences; the Delete key removes both after one box, on each of the graphs
  // that mark them, and the statistics follow the ten pairs left.
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    x.push_back(10.0 + 5.0 * i);
    y.push_back(x.back() + 0.1 * (i % 3));
  }
  y[3] += 9.0;
  y[8] -= 12.0;
  for (const PlotKind kind : {PlotKind::PairGraph, PlotKind::BlandAltman, PlotKind::Bias}) {
    SCOPED_TRACE(static_cast<int>(kind));
    AppState state = blandAltmanState(x, y);
    state.layout.plotKind = kind;
    state.settings.outlierTest = 1;  // the panel's Outliers box
    state.settings.outlierRelative = 0;
    EXPECT_EQ(flaggedPairs(state), (std::vector<int>{3, 8}));
    ScriptedWindowSystem ws;
    WindowMessage key;
    key.kind = WindowMessage::Kind::KeyDown;
    key.id = 46;  // Delete
    GRAPHDRAWDLGPROC(ws, state, kGraph, key);
    ASSERT_EQ(state.sample.pointCount, 10);
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].text, "2 flagged points");
    EXPECT_EQ(ws.messageBoxes[0].title, "Points will be deleted");
    EXPECT_EQ(state.sample.pointX[3], 30.0);  // pair 4 moved up
    EXPECT_EQ(state.sample.pointX[7], 55.0);  // pair 9 moved past the second gap
    EXPECT_EQ(state.result.nPairs, 10.0);
    EXPECT_TRUE(flaggedPairs(state).empty());
    // Nothing left to flag: a beep, the window stays and nothing more is deleted.
    GRAPHDRAWDLGPROC(ws, state, kGraph, key);
    EXPECT_EQ(state.sample.pointCount, 10);
    EXPECT_EQ(ws.beeps.size(), 1u);
    // Undo puts them back one by one, each at its place, as after two right clicks.
    ASSERT_TRUE(undoDeletion(ws, state, kGraph));
    EXPECT_EQ(state.sample.pointCount, 11);
    EXPECT_EQ(state.sample.pointX[3], 25.0);
    ASSERT_TRUE(undoDeletion(ws, state, kGraph));
    EXPECT_EQ(state.sample.pointCount, 12);
    EXPECT_EQ(state.sample.pointX, x);
    EXPECT_EQ(state.sample.pointY, y);
  }
}

TEST(GraphWindowOutliers, TheBiasGraphPaintsItsBandAndNamesItsPicFile) {
  AppState state = blandAltmanState({10, 20, 30, 40, 50, 60}, {11, 19, 32, 41, 52, 59});
  state.layout.plotKind = PlotKind::Bias;
  std::snprintf(state.settings.decisionLevels, sizeof state.settings.decisionLevels, "20,50");
  std::snprintf(state.settings.allowableBias, sizeof state.settings.allowableBias, "3,5%%");
  layOutPairGraph(state);
  RecordingSurface surface(640, 480);
  drawGraph(surface, state);
  const std::vector<std::string> texts = surface.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "B - A"), texts.end());
  // A legend entry is drawn in two parts, at its "=".
  EXPECT_NE(std::find(texts.begin(), texts.end(), "= 95 % (jackknife)"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "= +/- bias given"), texts.end());
  EXPECT_EQ(composePicFileName("C:\\OUT\\", true, PlotKind::Bias, 3, 4).path,
            "C:\\OUT\\3_4____D.PIC");
}

}  // namespace
