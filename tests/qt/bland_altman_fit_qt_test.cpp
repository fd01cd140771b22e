// The Bland-Altman graph's figures stay inside the surface whatever its shape: drawn on a
// canvas wider than the surface claims, no ink may fall right of the surface.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/app_state.h"
#include "app/pair_pipeline.h"
#include "import/worksheet_reader.h"
#include "platform/qt/qt_painter_surface.h"

namespace {

struct SurfaceShape {
  int width, height;
  const char* levels;
};

class BlandAltmanFit : public ::testing::TestWithParam<SurfaceShape> {};

// The right-most column with ink in the top rows (the legend) of the canvas.
int lastInkColumn(const QImage& image, int rows) {
  int last = -1;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 200) last = std::max(last, x);
  return last;
}

TEST_P(BlandAltmanFit, EveryLegendLineEndsInsideTheSurface) {
  const SurfaceShape shape = GetParam();
  AppState state;
  std::string reason;
  ASSERT_TRUE(readWorksheetFile(VELMORA_SOURCE_DIR "/examples/GLUCOSE.WK1", ReadOptions{},
                                state.worksheet, reason))
      << reason;
  std::snprintf(state.settings.decisionLevels, sizeof state.settings.decisionLevels, "%s",
                shape.levels);
  state.layout.plotKind = PlotKind::BlandAltman;
  analysePair(state, 1, 2);
  layOutPairGraph(state);
  // Room right of the surface catches whatever would be cut off at its edge.
  QImage canvas(shape.width + 600, shape.height, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    QtPainterSurface surface(painter, shape.width, shape.height);
    state.drawing.outputWidth = static_cast<int16_t>(shape.width);
    state.drawing.outputHeight = static_cast<int16_t>(shape.height);
    state.drawing.baseTextHeight = static_cast<int16_t>(surface.defaultFontHeight());
    drawGraph(surface, state);
  }
  const int legendRows = shape.height / 8;
  const int last = lastInkColumn(canvas, legendRows);
  EXPECT_GE(last, shape.width * 9 / 10) << "the bias table is drawn near the right edge";
  EXPECT_LT(last, shape.width) << "a legend line runs past the right edge";
}

INSTANTIATE_TEST_SUITE_P(Shapes, BlandAltmanFit,
                         ::testing::Values(SurfaceShape{1600, 1200, "5,10"},
                                           SurfaceShape{1024, 768, "5,10,100"},
                                           SurfaceShape{1280, 1024, "5,10"},
                                           SurfaceShape{1920, 1080, "5,10,100"},
                                           SurfaceShape{1600, 1200, "1,2,3,4,5,6,7,8,9,10,11,12,13,14"},
                                           SurfaceShape{640, 480, "1,2,3,4,5,6,7,8,9,10,11,12,13,14"}));

}  // namespace
