// The graph window as a whole: paint, PIC saving, closing, and point deletion with the
// statistics recomputed.
#include "app/graph_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/pair_pipeline.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "worksheet/wk1_reader.h"

namespace {

namespace fs = std::filesystem;

// Column 3 against column 5 of a small worksheet, run as the pair run does up to its graph.
struct GraphFixture {
  ScriptedWindowSystem ws;
  AppState state;

  explicit GraphFixture(const std::vector<double>& x, const std::vector<double>& y) {
    std::string reason;
    int rows = static_cast<int>(x.size()) + 1;
    EXPECT_TRUE(createWorksheet(state.worksheet, rows, 6, reason)) << reason;
    state.worksheet.columnNames[3] = "'Reference";
    state.worksheet.columnNames[5] = "'Analyser";
    for (size_t i = 0; i < x.size(); ++i) {
      state.worksheet.values[3][i + 1] = x[i];
      state.worksheet.values[5][i + 1] = y[i];
    }
    state.worksheet.lastDataRow = static_cast<int16_t>(x.size());
    state.worksheet.lastLabelledColumn = 5;
    state.layout.plotKind = PlotKind::PairGraph;
    analysePair(state, 3, 5);
    layOutPairGraph(state);
  }

  void setPicOutputName(const std::string& name) {
    std::snprintf(state.settings.picOutputName, sizeof state.settings.picOutputName, "%s",
                  name.c_str());
  }

  // The client pixel of kept pair i against the ranges a paint of this state leaves, for a
  // 10000 x 10000 client area (one pixel per world unit).
  GraphAction clickOn(int i) {
    AppState painted = state;
    RecordingSurface surface(10000, 10000);
    painted.drawing.outputWidth = painted.drawing.outputHeight = 10000;
    paintGraphTo(ws, kNoWindow, painted, surface, "");
    const PlotLayout& l = painted.layout;
    double wx = l.plotLeft + (state.sample.pointX[i] - l.xMin) / (l.xMax - l.xMin) * l.plotWidth;
    double wy = l.plotBottom +
                (l.yMax - state.sample.pointY[i]) / (l.yMax - l.yMin) * l.plotHeight;
    ws.clientWidth = ws.clientHeight = 10000;
    return {GraphAction::Kind::RightClick, static_cast<int>(std::lround(wx)),
            static_cast<int>(std::lround(wy)), 0};
  }
};

const std::vector<double> kX = {10, 20, 30, 40, 50, 60};
const std::vector<double> kY = {12, 19, 33, 41, 48, 95};

std::vector<unsigned char> fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<SurfacePoint> lineEnds(const RecordingSurface& surface) {
  std::vector<SurfacePoint> ends;
  for (const SurfaceOp& op : surface.opsOf(SurfaceOp::Kind::LineTo)) ends.push_back({op.x, op.y});
  return ends;
}

TEST(GraphWindow, AllocationFailuresOfTheRankTestAreReported) {
  struct OutcomeCase {
    int failure;
    const char* title;  // empty: no box
  };
  for (OutcomeCase c : {OutcomeCase{0, ""}, OutcomeCase{1, "ALLOCATION ERROR (wksp1)"},
                        OutcomeCase{2, "ALLOCATION ERROR (wksp2)"}}) {
    SCOPED_TRACE(c.failure);
    ScriptedWindowSystem ws;
    reportStatisticsOutcome(ws, 4, StatisticsOutcome{c.failure});
    if (c.failure == 0) {
      EXPECT_TRUE(ws.messageBoxes.empty());
      continue;
    }
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].owner, 4);
    EXPECT_EQ(ws.messageBoxes[0].text, "Error");
    EXPECT_EQ(ws.messageBoxes[0].title, c.title);
    EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::None);
    EXPECT_EQ(ws.messageBoxes[0].buttons, MessageButtons::Ok);
  }
}

TEST(GraphWindow, KeysCloseTheWindowAndOnlyEscapeStopsTheRun) {
  struct KeyCase {
    int key;
    int16_t stop;
  };
  for (KeyCase c : {KeyCase{27, 1}, KeyCase{13, 0}, KeyCase{65, 0}, KeyCase{32, 0}}) {
    SCOPED_TRACE(c.key);
    GraphFixture f(kX, kY);
    f.ws.graphScripts.push_back({{GraphAction::Kind::Key, 0, 0, c.key},
                                 {GraphAction::Kind::RightClick, 1, 1, 0}});
    showGraphWindow(f.ws, f.state, 1);
    EXPECT_EQ(f.state.flags.stopRequested, c.stop);
    // The key ended the window: the right click after it never arrived.
    EXPECT_EQ(f.ws.paintedSurfaces.size(), 1u);
    EXPECT_TRUE(f.ws.scriptErrors.empty());
  }
}

TEST(GraphWindow, LeftClickClosesWithoutStopping) {
  GraphFixture f(kX, kY);
  f.ws.graphScripts.push_back({{GraphAction::Kind::LeftClick, 5, 5, 0},
                               {GraphAction::Kind::RightClick, 1, 1, 0}});
  showGraphWindow(f.ws, f.state, 1);
  EXPECT_EQ(f.state.flags.stopRequested, 0);
  EXPECT_EQ(f.ws.paintedSurfaces.size(), 1u);
  EXPECT_TRUE(f.ws.scriptErrors.empty());
}

TEST(GraphWindow, PaintUsesTheClientSizeAndTheSurfaceFont) {
  GraphFixture f(kX, kY);
  f.ws.clientWidth = 800;
  f.ws.clientHeight = 600;
  showGraphWindow(f.ws, f.state, 1);
  EXPECT_EQ(f.state.drawing.outputWidth, 800);
  EXPECT_EQ(f.state.drawing.outputHeight, 600);
  EXPECT_EQ(f.state.drawing.baseTextHeight, f.ws.paintedSurfaces[0]->defaultFontHeight());
  EXPECT_FALSE(f.ws.paintedSurfaces[0]->texts().empty());
}

TEST(GraphWindow, AutoSaveWithNoGraphSavesAndClosesAfterTheFirstPaint) {
  fs::path dir = freshTestDirectory("vgwsave");
  GraphFixture f(kX, kY);
  f.state.settings.autoSave = 1;
  f.state.settings.noGraph = 1;
  f.setPicOutputName(dir.string() + "/");
  // Were the window kept open, this click would lead to a second paint.
  f.ws.graphScripts.push_back({{GraphAction::Kind::RightClick, 1, 1, 0}});
  showGraphWindow(f.ws, f.state, 1);
  EXPECT_EQ(f.ws.paintedSurfaces.size(), 1u);
  EXPECT_EQ(f.state.flags.stopRequested, 0);
  EXPECT_EQ(f.state.drawing.picEnabled, 0);
  EXPECT_EQ(std::string(f.state.settings.picOutputName), dir.string() + "/3_5.PIC");
  std::vector<unsigned char> bytes = fileBytes(dir / "3_5.PIC");
  const std::vector<unsigned char> header = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                             0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06,
                                             0xAC, 0x00, 0x50, 0x00, 0x50, 0xA7, 0x01};
  ASSERT_GT(bytes.size(), header.size() + 1);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
  EXPECT_EQ(bytes.back(), 0x60);
  fs::remove_all(dir);
}

TEST(GraphWindow, OutputErrorsSayWhyTheFileCouldNotBeWritten) {
  struct ErrorCase {
    int error;
    std::string text;
  };
  const std::string path = "/data/graphs/3_5.PIC";
  const ErrorCase cases[] = {
      {ENOSPC, "Disk Full\n/data/graphs/3_5.PIC: " + std::string(std::strerror(ENOSPC))},
      {EDQUOT, "Disk Full\n/data/graphs/3_5.PIC: " + std::string(std::strerror(EDQUOT))},
      {ENOENT, "Can not write /data/graphs/3_5.PIC:\nthe folder does not exist"},
      {EACCES, "Can not write /data/graphs/3_5.PIC:\npermission denied"},
      {EPERM, "Can not write /data/graphs/3_5.PIC:\npermission denied"},
      {EROFS, "Can not write /data/graphs/3_5.PIC:\n" + std::string(std::strerror(EROFS))},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(outputErrorText(c.error, path), c.text) << c.error;
}

// A picture whose file cannot be written: the box says why, the run stops, and the window
// stays open although autoSave and noGraph would close it.
TEST(GraphWindow, AGraphFileThatCannotBeWrittenIsReportedAndStopsTheRun) {
  struct FailureCase {
    const char* name;
    const char* typed;      // the PIC output name, after the test folder
    const char* onDisk;     // made a link to the full device; empty: none
    const char* shownFile;  // the file the box names, after the test folder; empty: none
    bool drawn;             // the graph is on screen all the same
  };
  const FailureCase cases[] = {
      // The file cannot be created: nothing is drawn.
      {"missing folder, PIC", "/MISSING/", "", "/MISSING/3_5.PIC", false},
      // A full disk shows only when the bytes are handed on, after the drawing.
      {"full disk, PIC", "/", "3_5.PIC", "", true},
      {"missing folder, PNG", "/MISSING/G.PNG", "", "/MISSING/3_5.PNG", true},
      {"full disk, PNG", "/G.PNG", "3_5.PNG", "", true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = freshTestDirectory("vgwfail");
    if (*c.onDisk) {
      if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
      fs::create_symlink("/dev/full", dir / c.onDisk);
    }
    GraphFixture f(kX, kY);
    f.state.settings.autoSave = 1;
    f.state.settings.noGraph = 1;
    f.setPicOutputName(dir.string() + c.typed);
    // The window stays open: the click repaints it (and fails again), the close ends it.
    f.ws.graphScripts.push_back(
        {{GraphAction::Kind::RightClick, 1, 1, 0}, {GraphAction::Kind::Close, 0, 0, 0}});
    showGraphWindow(f.ws, f.state, 1);
    EXPECT_EQ(f.state.flags.stopRequested, 1);
    EXPECT_EQ(f.state.drawing.picEnabled, 0);
    ASSERT_EQ(f.ws.paintedSurfaces.size(), 2u);
    EXPECT_EQ(f.ws.paintedSurfaces[0]->ops().empty(), !c.drawn);
    ASSERT_EQ(f.ws.messageBoxes.size(), 2u);
    const std::string expected =
        *c.shownFile
            ? "Can not write " + dir.string() + c.shownFile + ":\nthe folder does not exist"
            : "Disk Full\n" + (dir / c.onDisk).string() + ": No space left on device";
    EXPECT_EQ(f.ws.messageBoxes[0].text, expected);
    EXPECT_EQ(f.ws.messageBoxes[0].title, "Output error");
    EXPECT_EQ(f.ws.messageBoxes[0].icon, MessageIcon::Stop);
    EXPECT_EQ(f.ws.messageBoxes[0].owner, f.ws.messageBoxes[1].owner);
    EXPECT_TRUE(f.ws.scriptErrors.empty());
    fs::remove_all(dir);
  }
}

// A name ending in .PNG, .SVG or .PDF saves the graph in that format instead of a PIC file:
// the picture is the screen's drawing, from the same records.
TEST(GraphWindow, APictureNameSavesTheGraphInItsFormat) {
  for (const char* extension : {"PNG", "SVG", "PDF", "png"}) {
    SCOPED_TRACE(extension);
    fs::path dir = freshTestDirectory("vgwimage");
    GraphFixture f(kX, kY);
    f.state.settings.autoSave = 1;
    f.setPicOutputName(dir.string() + "/OUT." + extension);
    const AppState before = f.state;
    showGraphWindow(f.ws, f.state, 1);
    EXPECT_EQ(f.state.flags.stopRequested, 0);
    std::string format = extension;
    for (char& ch : format) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(std::string(f.state.settings.picOutputName),
              dir.string() + "/3_5." + extension);
    // The file holds what the window system encoded, and no PIC file was written.
    EXPECT_EQ(fileText(dir / ("3_5." + std::string(extension))), format + " 640x480");
    EXPECT_FALSE(fs::exists(dir / "3_5.PIC"));
    ASSERT_EQ(f.ws.picturesEncoded.size(), 1u);
    EXPECT_EQ(f.ws.picturesEncoded[0].format, format);
    ASSERT_EQ(f.ws.paintedSurfaces.size(), 1u);
    // The screen draws the key to the lines over the graph; the file has the graph alone.
    const std::vector<SurfaceOp>& file = f.ws.picturesEncoded[0].surface->ops();
    const std::vector<SurfaceOp>& screen = f.ws.paintedSurfaces[0]->ops();
    ASSERT_GT(screen.size(), file.size());
    EXPECT_EQ(file, std::vector<SurfaceOp>(screen.begin(), screen.begin() + static_cast<long>(file.size())));
    // The records are as one drawing leaves them.
    AppState once = before;
    RecordingSurface surface(640, 480);
    once.drawing.outputWidth = 640;
    once.drawing.outputHeight = 480;
    paintGraphTo(f.ws, kNoWindow, once, surface, "");
    EXPECT_EQ(f.state.layout.xMin, once.layout.xMin);
    EXPECT_EQ(f.state.layout.xMax, once.layout.xMax);
    EXPECT_EQ(f.state.layout.yMax, once.layout.yMax);
    EXPECT_TRUE(f.ws.messageBoxes.empty());
    fs::remove_all(dir);
  }
}

TEST(GraphWindow, APictureThatCannotBeDrawnIsReported) {
  fs::path dir = freshTestDirectory("vgwnodraw");
  GraphFixture f(kX, kY);
  f.setPicOutputName(dir.string() + "/G.SVG");
  f.ws.pictureFailure = "no fonts";
  showGraphWindow(f.ws, f.state, 1);
  EXPECT_EQ(f.state.flags.stopRequested, 1);
  ASSERT_EQ(f.ws.messageBoxes.size(), 1u);
  EXPECT_EQ(f.ws.messageBoxes[0].text, "Can not draw " + (dir / "G.SVG").string() + ":\nno fonts");
  EXPECT_EQ(f.ws.messageBoxes[0].title, "Output error");
  EXPECT_FALSE(fs::exists(dir / "G.SVG"));
  fs::remove_all(dir);
}

TEST(GraphWindow, AFullDiskIsToldAsDiskFullAndStopsTheRun) {
  fs::path dir = freshTestDirectory("vgwfull");
  // The graph's file name leads to a device that is always full.
  fs::create_symlink("/dev/full", dir / "3_5.PIC");
  GraphFixture f(kX, kY);
  f.state.settings.autoSave = 1;
  f.state.settings.noGraph = 1;
  f.setPicOutputName(dir.string() + "/");
  f.ws.graphScripts.push_back({{GraphAction::Kind::Close, 0, 0, 0}});
  showGraphWindow(f.ws, f.state, 1);
  EXPECT_EQ(f.state.flags.stopRequested, 1);
  EXPECT_TRUE(f.state.results.cutOff);
  ASSERT_EQ(f.ws.messageBoxes.size(), 1u);
  EXPECT_EQ(f.ws.messageBoxes[0].text,
            "Disk Full\n" + (dir / "3_5.PIC").string() + ": No space left on device");
  EXPECT_EQ(f.ws.messageBoxes[0].title, "Output error");
  EXPECT_EQ(f.ws.messageBoxes[0].icon, MessageIcon::Stop);
  fs::remove_all(dir);
}

TEST(GraphWindow, ARightClickDeletesThePointAndTheLegendFollows) {
  GraphFixture f(kX, kY);
  f.ws.graphScripts.push_back({f.clickOn(5)});
  showGraphWindow(f.ws, f.state, 1);
  ASSERT_EQ(f.ws.paintedSurfaces.size(), 2u);
  EXPECT_EQ(f.state.sample.pointCount, 5);
  EXPECT_EQ(f.state.result.nPairs, 5);
  ASSERT_EQ(f.ws.messageBoxes.size(), 1u);
  EXPECT_EQ(f.ws.messageBoxes[0].text, "  60.0   95.0 ");
  // The same statistics as a fresh computation on the remaining five pairs.
  GraphFixture five({10, 20, 30, 40, 50}, {12, 19, 33, 41, 48});
  EXPECT_DOUBLE_EQ(f.state.result.slope, five.state.result.slope);
  EXPECT_DOUBLE_EQ(f.state.result.pearsonR, five.state.result.pearsonR);
  EXPECT_NE(f.ws.paintedSurfaces[0]->texts(), f.ws.paintedSurfaces[1]->texts());
  EXPECT_TRUE(f.ws.scriptErrors.empty());
}

TEST(GraphWindow, ADeletionThatLeavesTooFewPointsShowsNoEarlierValues) {
  GraphFixture f({10, 20, 30, 40}, {12, 19, 33, 41});
  f.ws.graphScripts.push_back({f.clickOn(3)});
  showGraphWindow(f.ws, f.state, 1);
  ASSERT_EQ(f.ws.paintedSurfaces.size(), 2u);
  ASSERT_EQ(f.state.result.nPairs, 3);
  const std::vector<std::string> before = f.ws.paintedSurfaces[0]->texts();
  const std::vector<std::string> after = f.ws.paintedSurfaces[1]->texts();
  const auto shows = [](const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  for (const char* label : {"Ps ", "Pp ", "Rs ", "Rp ", "a ", "b ", "p Ttest ", "p Wilcoxon "}) {
    EXPECT_TRUE(shows(before, label)) << label;
    EXPECT_FALSE(shows(after, label)) << label;
  }
  EXPECT_TRUE(shows(after, "= 3"));
  EXPECT_EQ(std::count(after.begin(), after.end(), "-"), 4);
  EXPECT_EQ(std::count(after.begin(), after.end(), "    ?    "), 4);
}

TEST(GraphWindow, DeletingTheLastPointStillRepaints) {
  GraphFixture f({10, 20, 30, 40}, {12, 19, 33, 41});
  // One window per deletion, each aimed with the ranges its first paint leaves.
  for (int left = 4; left > 0; --left) {
    f.ws.graphScripts.push_back({f.clickOn(left - 1)});
    showGraphWindow(f.ws, f.state, 1);
    ASSERT_EQ(f.state.sample.pointCount, left - 1);
  }
  EXPECT_EQ(f.state.layout.plotPointCount, 0);
  // The last window painted again after its deletion, with the ranges upside down.
  EXPECT_EQ(f.ws.paintedSurfaces.size(), 8u);
  EXPECT_TRUE(f.ws.scriptErrors.empty());
}

TEST(GraphWindow, ARightClickInAResamplingPlotActsOnThePairButRedrawsTheSamePlot) {
  // The pair lies inside the ranges of the slope plot (0.01 .. 1 by 0 .. 100), so a click
  // aimed through that plot's ranges hits the pair (0.5, 48).
  GraphFixture f({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, {12, 19, 33, 41, 48, 95});
  f.state.layout.plotKind = PlotKind::Slope;
  for (int i = 0; i < 21; ++i) f.state.layout.distributionValues.push_back(5.0 * i);
  f.state.layout.plotPointCount = 20;
  f.ws.graphScripts.push_back({f.clickOn(4)});
  showGraphWindow(f.ws, f.state, 1);
  ASSERT_EQ(f.ws.paintedSurfaces.size(), 2u);
  EXPECT_EQ(f.state.sample.pointCount, 5);
  EXPECT_EQ(f.state.result.nPairs, 5);
  EXPECT_EQ(f.state.layout.plotPointCount, 20);
  // The same curve, ticks and marks; only the number of data points follows the pair.
  std::vector<std::string> first = f.ws.paintedSurfaces[0]->texts();
  std::vector<std::string> second = f.ws.paintedSurfaces[1]->texts();
  ASSERT_EQ(first.size(), second.size());
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.back(), "=  6");
  EXPECT_EQ(second.back(), "=  5");
  first.pop_back();
  second.pop_back();
  EXPECT_EQ(first, second);
  EXPECT_EQ(lineEnds(*f.ws.paintedSurfaces[0]), lineEnds(*f.ws.paintedSurfaces[1]));
}

// The desktop window keeps its picture from paint to paint: a repaint starts from the ranges
// the previous paint left. Columns 4 and 5 of the example have a range that a second tick
// pass widens, so the second paint shows other x labels.
TEST(GraphWindow, ARepaintStartsFromTheRangesThePreviousPaintLeft) {
  AppState state;
  std::string reason;
  ASSERT_TRUE(readWk1File(std::string(VELMORA_SOURCE_DIR) + "/examples/GLUCOSE.WK1",
                          state.worksheet, reason))
      << reason;
  analysePair(state, 3, 4);
  ASSERT_TRUE(pairHasGraph(state));
  layOutPairGraph(state);
  state.drawing.outputWidth = 640;
  state.drawing.outputHeight = 480;
  ScriptedWindowSystem ws;
  RecordingSurface first(640, 480), second(640, 480), fresh(640, 480);
  AppState opened = state;
  ASSERT_TRUE(paintGraphTo(ws, kNoWindow, state, first, ""));
  const PlotLayout afterFirst = state.layout;
  ASSERT_TRUE(paintGraphTo(ws, kNoWindow, state, second, ""));
  EXPECT_NE(first.texts(), second.texts());
  EXPECT_NE(afterFirst.xMin, state.layout.xMin);

  // A window opened on the same layout paints what the first paint did.
  ASSERT_TRUE(paintGraphTo(ws, kNoWindow, opened, fresh, ""));
  EXPECT_EQ(fresh.texts(), first.texts());
}

}  // namespace
