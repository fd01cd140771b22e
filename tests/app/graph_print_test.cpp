/*
 * Runs printGraph against a scripted window system whose queued answer decides whether printing
 * goes ahead, once refused and once confirmed. Both tests start from the same hand-built state and
 * copy it before the call. The refused case compares the state with its copy; the confirmed case
 * draws the copy on a second recording surface and compares that with the printed page.
 */
#include "app/graph_print.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "plot/pair_layout.h"
#include "plot/scatter_plot.h"
#include "stats/pair_statistics.h"
#include "support/scripted_window_system.h"

namespace {

// The last pair run left its kept pairs, statistics and layout behind.
AppState stateAfterAPairRun() {
  AppState state;
  state.worksheet.columnNames = {" Noname", "'Glucose", "'Analyser"};
  state.sample.pointX = {3.1, 4.5, 5.2, 7.9, 9.4, 12.0};
  state.sample.pointY = {3.3, 4.4, 5.6, 7.5, 9.9, 11.6};
  state.sample.pointCount = 6;
  beginPairLayout(state.settings, state.layout, 1, 2);
  state.result.nPairs = 6;
  state.result.slope = 0.98;
  state.result.intercept = 0.1;
  preparePairLayout(state.sample, state.settings, state.run, state.layout);
  // The cancel test expects this size to survive; the confirmed one expects the page's extent in
  // its place.
  state.drawing.outputWidth = 640;
  state.drawing.outputHeight = 480;
  return state;
}

// A tuple gives the layout one equality over its ranges, log flags and counts; the pair's columns
// are not compared.
auto layoutFields(const PlotLayout& l) {
  return std::make_tuple(l.xMin, l.xMax, l.yMin, l.yMax, l.xLog, l.yLog, l.xTickCount,
                         l.yTickCount, l.plotPointCount);
}

TEST(PrintGraph, CancellingPrintsNothingAndChangesNothing) {
  AppState state = stateAfterAPairRun();
  const AppState before = state;
  ScriptedWindowSystem ws;
  ws.printAnswers.push_back(false);
  printGraph(ws, state, 1, "/data/Glucose_Analyser.pdf");
  EXPECT_EQ(ws.printJobs, 0);
  EXPECT_TRUE(ws.printedPages.empty());
  EXPECT_EQ(layoutFields(state.layout), layoutFields(before.layout));
  EXPECT_EQ(state.drawing.outputWidth, 640);
  EXPECT_EQ(state.drawing.outputHeight, 480);
  EXPECT_TRUE(ws.messageBoxes.empty());
}

TEST(PrintGraph, ConfirmingPrintsThePairGraphOnOnePage) {
  AppState state = stateAfterAPairRun();
  // Copied before printing, because drawing widens the layout's ranges; a later copy would start
  // from the widened ones.
  AppState onScreen = state;
  ScriptedWindowSystem ws;
  ws.printAnswers.push_back(true);
  printGraph(ws, state, 1, "/data/Glucose_Analyser.pdf");
  ASSERT_EQ(ws.printJobs, 1);
  ASSERT_EQ(ws.printJobNames.size(), 1u);
  EXPECT_EQ(ws.printJobNames[0], "Print: Printing");
  EXPECT_EQ(ws.printFileProposals, std::vector<std::string>{"/data/Glucose_Analyser.pdf"});
  ASSERT_EQ(ws.printedPages.size(), 1u);
  const RecordingSurface& page = *ws.printedPages[0];
  EXPECT_EQ(state.drawing.outputWidth, page.width());
  EXPECT_EQ(state.drawing.outputHeight, page.height());
  EXPECT_EQ(state.drawing.baseTextHeight, page.defaultFontHeight());
  EXPECT_EQ(state.drawing.picEnabled, 0);

  // Exactly the drawing of the graph window, on the page's extent.
  RecordingSurface expected(page.width(), page.height());
  onScreen.drawing.outputWidth = static_cast<int16_t>(page.width());
  onScreen.drawing.outputHeight = static_cast<int16_t>(page.height());
  onScreen.drawing.baseTextHeight = static_cast<int16_t>(page.defaultFontHeight());
  drawPairGraph(expected, onScreen.drawing, onScreen.layout, onScreen.result, onScreen.settings,
                onScreen.worksheet, onScreen.sample, confidenceHalfWidth);
  // Two blank surfaces would also compare equal, so the page must hold some text first.
  EXPECT_FALSE(page.texts().empty());
  EXPECT_EQ(page.texts(), expected.texts());
  // Only the number of operations is compared, while the texts must match one by one.
  EXPECT_EQ(page.ops().size(), expected.ops().size());
  // Drawing widened the ranges to the ticks, as a repaint would.
  EXPECT_EQ(layoutFields(state.layout), layoutFields(onScreen.layout));
}

}  // namespace
