// The report's compact inline SVG draws the same picture as the document the painter surface
// wrote: both rendered by Qt's SVG renderer, pixel by pixel, for a pair graph and a
// Bland-Altman graph with every line, band, point and text.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/graph_window.h"
#include "app/pair_pipeline.h"
#include "platform/qt/qt_painter_surface.h"
#include "report/html_report.h"
#include "support/scripted_window_system.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

QImage rendered(const std::string& svg) {
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(0, 0, kWidth, kHeight));
  return image;
}

std::string graphSvg(AppState& state, PlotKind kind) {
  std::string reason;
  EXPECT_TRUE(createWorksheet(state.worksheet, 41, 3, reason)) << reason;
  state.worksheet.columnNames[1] = "'Reference";
  state.worksheet.columnNames[2] = "'Analyser";
  for (int i = 1; i <= 40; ++i) {
    state.worksheet.values[1][static_cast<size_t>(i)] = 2.0 + i * 0.7;
    state.worksheet.values[2][static_cast<size_t>(i)] = 2.3 + i * 0.72 + ((i * 7) % 5 - 2) * 0.3;
  }
  state.worksheet.lastDataRow = 40;
  state.worksheet.lastLabelledColumn = 2;
  state.settings.confidenceBands = 1;
  state.settings.passingBablokLine = 1;
  std::snprintf(state.settings.decisionLevels, sizeof state.settings.decisionLevels, "10,20");
  state.layout.plotKind = PlotKind::PairGraph;
  analysePair(state, 1, 2);
  state.layout.plotKind = kind;
  layOutPairGraph(state);
  state.drawing.outputWidth = kWidth;
  state.drawing.outputHeight = kHeight;
  ScriptedWindowSystem ws;
  std::string svg, error;
  EXPECT_TRUE(renderToImageBytes("svg", kWidth, kHeight,
                                 [&](Surface& surface) { paintGraphTo(ws, kNoWindow, state, surface, ""); },
                                 svg, error))
      << error;
  return svg;
}

TEST(ReportSvg, TheCompactDrawingIsThePicture) {
  for (const PlotKind kind : {PlotKind::PairGraph, PlotKind::BlandAltman}) {
    AppState state;
    const std::string document = graphSvg(state, kind);
    const std::string compact = inlineSvg(document, "graph");
    ASSERT_FALSE(compact.empty());
    EXPECT_LT(compact.size() * 2, document.size()) << "at most half the size";
    const QImage before = rendered(document), after = rendered(compact);
    long differing = 0, inked = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
        if (a != qRgb(255, 255, 255)) ++inked;
        const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b));
        if (d > 48) ++differing;
      }
    }
    EXPECT_GT(inked, 20000) << "the graph is drawn";
    // Coordinates rounded to a hundredth of a pixel move antialiased edges by a shade at
    // most: no pixel changes colour.
    EXPECT_EQ(differing, 0) << static_cast<int>(kind);
  }
}

}  // namespace
