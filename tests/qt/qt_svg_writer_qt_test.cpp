// The SVG writer gives the very document that the painter surface gives through Qt's SVG
// generator, byte for byte: for pair and Bland-Altman graphs of several sheets and options,
// and for each primitive of the surface on its own, and on many threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/graph_window.h"
#include "app/pair_pipeline.h"
#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_svg_writer.h"
#include "support/scripted_window_system.h"

namespace {

// Where a difference starts, with some of its context.
std::string firstDifference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = i > 200 ? i - 200 : 0;
  return "at byte " + std::to_string(i) + "\n--- Qt:\n" + a.substr(from, 400) +
         "\n--- written:\n" + b.substr(from, 400);
}

void expectSameDocument(int width, int height, const std::function<void(Surface&)>& draw,
                        bool writtenDirectly) {
  std::string qt, error;
  ASSERT_TRUE(renderToImageBytes("svg", width, height, draw, qt, error)) << error;
  std::string mine;
  bool written = false;
  ASSERT_TRUE(renderSvgDocument(width, height, draw, mine, error, written)) << error;
  EXPECT_EQ(written, writtenDirectly);
  EXPECT_TRUE(qt == mine) << firstDifference(qt, mine);
}

// ---- Graphs ----

struct GraphCase {
  const char* name;
  int rows;
  double (*x)(int);
  double (*y)(int);
  const char* xName;
  const char* yName;
  std::function<void(AnalysisSettings&)> options;
  int width = 1024, height = 768;
  bool written = true;
};

double plainX(int i) { return 2.0 + i * 0.7; }
double plainY(int i) { return 2.3 + i * 0.72 + ((i * 7) % 5 - 2) * 0.3; }
double hugeX(int i) { return 1.5e7 + i * 3.3e5; }
double hugeY(int i) { return 1.52e7 + i * 3.1e5 + ((i * 3) % 7) * 2e4; }
double tinyX(int i) { return 1e-6 * (1 + i * 0.37); }
double tinyY(int i) { return 1.1e-6 * (1 + i * 0.35) + ((i * 5) % 3) * 1e-8; }
double outlyingY(int i) { return i == 17 ? 80.0 : plainY(i); }
double constant(int) { return 5.0; }
double negativeX(int i) { return -40 + i * 2.1; }
double negativeY(int i) { return -41 + i * 2.05 + ((i * 11) % 4) * 0.5; }

const GraphCase kGraphs[] = {
    {"plain", 40, plainX, plainY, "'Reference", "'Analyser", [](AnalysisSettings&) {}},
    {"bands, Passing-Bablok, decision levels", 40, plainX, plainY, "'Reference", "'Analyser",
     [](AnalysisSettings& s) {
       s.confidenceBands = 1;
       s.passingBablokLine = 1;
       std::snprintf(s.decisionLevels, sizeof s.decisionLevels, "10,20");
     }},
    {"log axes", 40, plainX, plainY, "'X", "'Y",
     [](AnalysisSettings& s) {
       s.xAxisLog = 1;
       s.yAxisLog = 1;
     }},
    {"numbered points, ticks out, switched", 40, plainX, plainY, "'A", "'B",
     [](AnalysisSettings& s) {
       s.numberedPoints = 1;
       s.tickDirection = TickDirection::Outside;
       s.switchAxes = 1;
     }},
    {"ticks across, percent differences", 30, plainX, plainY, "'A", "'B",
     [](AnalysisSettings& s) {
       s.tickDirection = TickDirection::Across;
       s.percentDifferences = 1;
     }},
    {"large values", 60, hugeX, hugeY, "'Counts", "'Counts again", [](AnalysisSettings&) {}},
    {"tiny values", 60, tinyX, tinyY, "'Trace", "'Trace again", [](AnalysisSettings&) {}},
    {"negative values from zero", 40, negativeX, negativeY, "'N", "'M",
     [](AnalysisSettings& s) {
       s.xZeroForced = 1;
       s.yZeroForced = 1;
     }},
    {"an excluded outlier", 40, plainX, outlyingY, "'Reference", "'Analyser",
     [](AnalysisSettings& s) {
       s.outlierTest = 1;
       s.excludeOutliers = 1;
     }},
    {"points beyond the maximum left out", 40, plainX, plainY, "'R", "'S",
     [](AnalysisSettings& s) { s.maxX = 20; }},
    {"long names with markup characters", 40, plainX, plainY,
     "'A very long column name for the reference method <mg/dL> & \"calibrated\"",
     "'Another long name: analyser #2 (serum), lot 2027-01 & friends", [](AnalysisSettings&) {}},
    {"non-ASCII names", 40, plainX, plainY, "'Glyk\xc3\xa4mie \xc2\xb5mol", "'\xce\xbc-Wert",
     [](AnalysisSettings&) {}, 1024, 768, false},
    {"Latin-1 names", 40, plainX, plainY, "'Gr\xf6\xdf" "e", "'Ma\xdf", [](AnalysisSettings&) {},
     1024, 768, false},
    {"all values equal", 20, constant, constant, "'C", "'D", [](AnalysisSettings&) {}},
    {"three points", 3, plainX, plainY, "'P", "'Q", [](AnalysisSettings&) {}},
    {"one point", 1, plainX, plainY, "'P", "'Q", [](AnalysisSettings&) {}},
    {"small picture", 40, plainX, plainY, "'Reference", "'Analyser", [](AnalysisSettings&) {},
     640, 480},
    {"odd picture", 40, plainX, plainY, "'Reference", "'Analyser",
     [](AnalysisSettings& s) { s.confidenceBands = 1; }, 1001, 777},
    {"large picture", 300, plainX, plainY, "'Reference", "'Analyser", [](AnalysisSettings&) {},
     1600, 1200},
};

class SvgWriterGraphs : public testing::TestWithParam<GraphCase> {};

TEST_P(SvgWriterGraphs, TheDocumentIsQtsByteForByte) {
  const GraphCase& graph = GetParam();
  for (const PlotKind kind : {PlotKind::PairGraph, PlotKind::BlandAltman}) {
    SCOPED_TRACE(kind == PlotKind::PairGraph ? "pair graph" : "Bland-Altman graph");
    AppState state;
    std::string reason;
    ASSERT_TRUE(createWorksheet(state.worksheet, static_cast<int16_t>(graph.rows + 1), 3, reason)) << reason;
    state.worksheet.columnNames[1] = graph.xName;
    state.worksheet.columnNames[2] = graph.yName;
    for (int i = 1; i <= graph.rows; ++i) {
      state.worksheet.values[1][static_cast<size_t>(i)] = graph.x(i);
      state.worksheet.values[2][static_cast<size_t>(i)] = graph.y(i);
    }
    state.worksheet.lastDataRow = static_cast<int16_t>(graph.rows);
    state.worksheet.lastLabelledColumn = 2;
    graph.options(state.settings);
    state.layout.plotKind = PlotKind::PairGraph;
    analysePair(state, 1, 2);
    state.layout.plotKind = kind;
    layOutPairGraph(state);
    state.drawing.outputWidth = static_cast<int16_t>(graph.width);
    state.drawing.outputHeight = static_cast<int16_t>(graph.height);
    ScriptedWindowSystem ws;
    // Each way draws from the same laid-out records.
    const AppState laidOut = state;
    expectSameDocument(graph.width, graph.height,
                       [&](Surface& surface) {
                         state = laidOut;
                         paintGraphTo(ws, kNoWindow, state, surface, "");
                       },
                       graph.written);
  }
}

INSTANTIATE_TEST_SUITE_P(Graphs, SvgWriterGraphs, testing::ValuesIn(kGraphs),
                         [](const testing::TestParamInfo<GraphCase>& test) {
                           std::string name;
                           for (const char* c = test.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// ---- Primitives ----

struct PrimitiveCase {
  const char* name;
  std::function<void(Surface&)> draw;
  bool written = true;
};

FontRequest font(int height, int width = 0, int escapement = 0) {
  FontRequest request;
  request.height = height;
  request.width = width;
  request.escapement = escapement;
  return request;
}

const PrimitiveCase kPrimitives[] = {
    {"nothing", [](Surface&) {}},
    {"lines of every pen width",
     [](Surface& s) {
       for (int w = 0; w <= 6; ++w) {
         s.setPen({{static_cast<uint8_t>(w * 40), 10, 200}, w});
         s.moveTo(10, 10 + 20 * w);
         s.lineTo(300, 15 + 20 * w);
       }
     }},
    {"a line of no length",
     [](Surface& s) {
       s.moveTo(10, 10);
       s.lineTo(300, 15);
       s.lineTo(300, 15);
     },
     false},
    {"the same pen set again and again",
     [](Surface& s) {
       for (int k = 0; k < 4; ++k) {
         s.setPen({{0, 0, 128}, 1});
         s.moveTo(k, 0);
         s.lineTo(k + 50, 40);
       }
       s.setPen({{0, 0, 128}, 1});
     }},
    {"a pen set and nothing drawn at the end", [](Surface& s) { s.setPen({{255, 0, 0}, 2}); }},
    {"polygons open, closed, filled and not",
     [](Surface& s) {
       const Rgb grey{200, 200, 200};
       s.drawPolygon({{10, 10}, {100, 10}, {100, 80}}, {{0, 0, 0}, 1}, &grey);
       s.drawPolygon({{10, 10}, {100, 10}, {100, 80}, {10, 10}}, {{0, 0, 0}, 1}, nullptr);
       s.drawPolygon({{5, 5}, {50, 90}, {60, 10}}, {{0, 128, 0}, 3}, &grey);
       s.drawPolygon({{5, 5}, {50, 90}, {5, 5}}, {{0, 128, 0}, 5}, nullptr);
       s.moveTo(1, 1);
       s.lineTo(2, 2);
       s.drawPolygon({{300, 300}, {-20, 400}, {310, 500}, {300, 300}}, s.pen(), &grey);
     }},
    {"texts of every alignment",
     [](Surface& s) {
       const uint16_t aligns[] = {0, TextAlign::kRight, TextAlign::kCenter, TextAlign::kBottom,
                                  TextAlign::kBaseline, TextAlign::kRight | TextAlign::kBottom,
                                  TextAlign::kCenter | TextAlign::kBaseline};
       int y = 20;
       for (const uint16_t align : aligns) {
         s.setTextAlign(align);
         s.drawText(200, y, "Mean 12.34 (SD 0.567)", font(-19, -9));
         s.drawText(200, y, "g", font(-13));
         y += 40;
       }
     }},
    {"texts of many sizes and stretches",
     [](Surface& s) {
       int y = 0;
       for (int h : {-7, -11, -19, -23, -38, 12, 19, 30}) {
         for (int w : {0, -4, -9, -15, 6}) {
           s.setTextColor({static_cast<uint8_t>(h & 255), 0, static_cast<uint8_t>(w & 255)});
           s.drawText(13 + w, y += 7, "y = 1.0234x - 0.0711; n = 4095", font(h, w));
         }
       }
     }},
    {"turned texts",
     [](Surface& s) {
       s.setTextAlign(TextAlign::kCenter | TextAlign::kBottom);
       s.drawText(40, 300, "Analyser (mmol/L)", font(-38, -15, 900));
       s.drawText(400, 300, "Down the page", font(-19, 0, -900));
       s.setTextAlign(TextAlign::kRight);
       s.drawText(90, 200, "1e-05", font(-19, -8, 900));
     }},
    {"markup characters and blanks",
     [](Surface& s) {
       s.drawText(50, 50, "a<b & c>d \"q\" 'p'", font(-19));
       s.drawText(50, 100, "  two  blanks  ", font(-19));
       s.drawText(50, 150, " ", font(-19));
       s.drawText(50, 200, "~!@#$%^*()_+{}|:?`-=[]\\;,./", font(-19));
     }},
    {"a polygon of two corners",
     [](Surface& s) { s.drawPolygon({{5, 5}, {50, 90}}, {{0, 128, 0}, 3}, nullptr); }, false},
    {"a polygon of one corner and one of none",
     [](Surface& s) {
       s.drawPolygon({{5, 5}}, {{0, 128, 0}, 5}, nullptr);
       s.drawPolygon({}, {{0, 128, 0}, 1}, nullptr);
     },
     false},
    {"an empty text", [](Surface& s) { s.drawText(50, 50, "", font(-19)); }, false},
    {"a text of the system font's size", [](Surface& s) { s.drawText(50, 50, "x", font(0)); },
     false},
    {"a text turned upside down",
     [](Surface& s) { s.drawText(50, 50, "x", font(-19, 0, 1800)); }, false},
    {"a text with a tab", [](Surface& s) { s.drawText(50, 50, "a\tb", font(-19)); }, false},
    {"a non-ASCII text", [](Surface& s) { s.drawText(50, 50, "\xc2\xb5g/L", font(-19)); }, false},
    {"lines outside the picture",
     [](Surface& s) {
       s.moveTo(-100, -5);
       s.lineTo(2000, 3000);
       s.lineTo(-32000, 32000);
     }},
};

class SvgWriterPrimitives : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(SvgWriterPrimitives, TheDocumentIsQtsByteForByte) {
  expectSameDocument(700, 500, GetParam().draw, GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Primitives, SvgWriterPrimitives, testing::ValuesIn(kPrimitives),
                         [](const testing::TestParamInfo<PrimitiveCase>& test) {
                           std::string name;
                           for (const char* c = test.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The default font's height the drawing sees is the painter surface's.
TEST(SvgWriter, TheDrawingSeesThePainterSurfacesDefaultFontHeight) {
  int painter = -1, recorded = -2;
  std::string svg, error;
  ASSERT_TRUE(renderToImageBytes("svg", 50, 50,
                                 [&](Surface& s) { painter = s.defaultFontHeight(); }, svg, error));
  ASSERT_TRUE(renderSvgDocument(50, 50, [&](Surface& s) { recorded = s.defaultFontHeight(); },
                                svg, error));
  EXPECT_GT(painter, 0);
  EXPECT_EQ(recorded, painter);
}

// Written on many threads at once, each document is the calling thread's.
TEST(SvgWriter, DocumentsWrittenOnManyThreadsAtOnceAreTheCallingThreads) {
  const auto draw = [](int k) {
    return [k](Surface& s) {
      s.setPen({{0, 0, static_cast<uint8_t>(k * 9)}, 1 + k % 3});
      for (int i = 0; i < 200; ++i) {
        s.moveTo(i, k);
        s.lineTo(i * 3 % 500, 400 - k);
      }
      s.setTextAlign(k % 2 ? TextAlign::kCenter : TextAlign::kRight);
      s.drawText(100 + k, 200, "Text " + std::to_string(k * 1.37), font(-10 - k, -(k % 7)));
      s.drawText(300, 100 + k, "Turned", font(-19, 0, 900));
    };
  };
  constexpr int kPictures = 24;
  std::vector<std::string> expected(kPictures), got(kPictures);
  std::string error;
  for (int k = 0; k < kPictures; ++k)
    ASSERT_TRUE(renderToImageBytes("svg", 500, 400, draw(k), expected[static_cast<size_t>(k)], error));
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      std::string e;
      for (int k = t; k < kPictures; k += 6)
        renderSvgDocument(500, 400, draw(k), got[static_cast<size_t>(k)], e);
    });
  for (auto& thread : threads) thread.join();
  for (int k = 0; k < kPictures; ++k) EXPECT_TRUE(got[static_cast<size_t>(k)] == expected[static_cast<size_t>(k)]) << k;
}

}  // namespace
