#include "platform/qt/qt_painter_surface.h"

#include <gtest/gtest.h>

#include <map>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include "core/graph_formats.h"
#include "support/test_directory.h"

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// An image the surface draws on, white or black to start with.
struct Canvas {
  QImage image;
  Canvas(int width, int height, QColor ground = Qt::white)
      : image(width, height, QImage::Format_RGB32) {
    image.fill(ground);
  }
  void draw(const std::function<void(QtPainterSurface&)>& paint, double verticalScale = 1.0) {
    QPainter painter(&image);
    QtPainterSurface surface(painter, image.width(), image.height(), verticalScale);
    paint(surface);
  }
  bool is(int x, int y, Rgb c) const { return image.pixel(x, y) == qRgb(c.r, c.g, c.b); }
  // Smallest rectangle holding every pixel for which pred holds.
  QRect boxOf(const std::function<bool(QRgb)>& pred) const {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (pred(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
  }
  QRect whiteBox() const {
    return boxOf([](QRgb p) { return p == qRgb(255, 255, 255); });
  }
  QRect inkBox() const {
    return boxOf([](QRgb p) { return qRed(p) > 128 && qGreen(p) < 128; });
  }
};

FontRequest font(int height, int width, int escapement = 0) {
  FontRequest f;
  f.height = height;
  f.width = width;
  f.escapement = escapement;
  return f;
}

TEST(QtPainterSurfaceTest, LinesCoverThePixelsOfTheirPenWidthOnTheCompressedPage) {
  struct Case {
    int width;
    double verticalScale;
    int deviceRow;          // where a line at surface y 50 lands: 50 * scale
    int firstRow, lastRow;  // rows covered by the pen at x = 80
  };
  // Expectations worked by hand: a pen of width w is centred on its row.
  const Case cases[] = {
      {1, 1.0, 50, 50, 50},
      {5, 1.0, 50, 48, 52},
      {1, 0.6, 30, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Canvas canvas(200, 100);
    canvas.draw(
        [&](QtPainterSurface& s) {
          s.setPen({kRed, c.width});
          s.moveTo(10, 50);
          s.lineTo(150, 50);
        },
        c.verticalScale);
    for (int x : {20, 80, 140}) EXPECT_TRUE(canvas.is(x, c.deviceRow, kRed)) << x;
    EXPECT_EQ(canvas.inkBox(), QRect(QPoint(canvas.inkBox().left(), c.firstRow),
                                     QPoint(canvas.inkBox().right(), c.lastRow)));
    EXPECT_LE(canvas.inkBox().left(), 10 + c.width);
    EXPECT_GE(canvas.inkBox().right(), 150 - c.width);
  }
}

TEST(QtPainterSurfaceTest, ALineStartsAtTheLastPointAndMovesIt) {
  Canvas canvas(100, 100);
  canvas.draw([](QtPainterSurface& s) {
    s.setPen({kRed, 1});
    s.moveTo(10, 10);
    s.lineTo(10, 90);
    s.lineTo(90, 90);
    EXPECT_EQ(s.pen(), (Pen{kRed, 1}));
  });
  EXPECT_TRUE(canvas.is(10, 50, kRed));
  EXPECT_TRUE(canvas.is(50, 90, kRed));
  EXPECT_TRUE(canvas.is(50, 50, {255, 255, 255}));
}

TEST(QtPainterSurfaceTest, TextLiesOnTheSideOfItsReferencePointThatTheAlignmentNames) {
  using namespace TextAlign;
  constexpr int kX = 200, kY = 200;
  struct Case {
    const char* name;
    uint16_t align;
    int escapement;
    // Where the ink may lie relative to the reference point: -1 before it, +1 after it,
    // 0 on both sides (x to the right, y downward).
    int sideX, sideY;
  };
  const Case cases[] = {
      {"left baseline", kLeft | kBaseline, 0, +1, -1},
      {"right baseline", kRight | kBaseline, 0, -1, -1},
      {"centre baseline", kCenter | kBaseline, 0, 0, -1},
      {"left top", kLeft | kTop, 0, +1, +1},
      {"left bottom", kLeft | kBottom, 0, +1, -1},
      // Turned a quarter counter-clockwise the text reads upward from the point, and the
      // top of its letters faces left.
      {"left baseline 90", kLeft | kBaseline, 900, -1, -1},
      {"right baseline 90", kRight | kBaseline, 900, -1, +1},
      {"left top 90", kLeft | kTop, 900, +1, -1},
      {"centre baseline 90", kCenter | kBaseline, 900, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(400, 400);
    canvas.draw([&](QtPainterSurface& s) {
      s.setTextAlign(c.align);
      s.setTextColor(kRed);
      s.drawText(kX, kY, "HHHH", font(-24, -12, c.escapement));
    });
    QRect ink = canvas.inkBox();
    ASSERT_FALSE(ink.isNull());
    // One pixel of slack for smoothing at the reference point.
    auto check = [](int side, int low, int high, int ref) {
      if (side > 0) {
        EXPECT_GE(low, ref - 1);
      } else if (side < 0) {
        EXPECT_LE(high, ref + 1);
      } else {
        EXPECT_LT(low, ref - 5);
        EXPECT_GT(high, ref + 5);
      }
    };
    check(c.sideX, ink.left(), ink.right(), kX);
    check(c.sideY, ink.top(), ink.bottom(), kY);
  }
}

TEST(QtPainterSurfaceTest, TurnedTextReadsUpwardFromItsReferencePoint) {
  Canvas canvas(400, 400);
  canvas.draw([](QtPainterSurface& s) {
    s.setTextAlign(TextAlign::kLeft | TextAlign::kBaseline);
    s.setTextColor(kRed);
    s.drawText(200, 300, "W            ", font(-24, -12, 900));
  });
  // The only letter is the first: it stands just above the point, not at the far end.
  QRect ink = canvas.inkBox();
  EXPECT_LE(ink.bottom(), 301);
  EXPECT_GE(ink.top(), 300 - 40);
}

TEST(QtPainterSurfaceTest, TextSitsOnAnOpaqueWhiteCellSizedByTheRequest) {
  // On black ground in black ink the text's white cell shows alone.
  auto cell = [](const FontRequest& request) {
    Canvas canvas(600, 200, Qt::black);
    canvas.draw([&](QtPainterSurface& s) {
      s.setTextAlign(TextAlign::kLeft | TextAlign::kTop);
      s.setTextColor(kBlack);
      s.drawText(10, 10, "abcdefghijklmnopqrstuvwxyz", request);
    });
    return canvas.whiteBox();
  };
  QRect normal = cell(font(-24, -10));
  ASSERT_FALSE(normal.isNull());
  EXPECT_NEAR(normal.left(), 10, 1);
  EXPECT_NEAR(normal.top(), 10, 1);
  // The character height excludes the internal leading, so the cell is somewhat taller.
  EXPECT_GE(normal.height(), 24);
  EXPECT_LE(normal.height(), 24 * 3 / 2);
  // The average width scales the text horizontally and nothing else.
  QRect wide = cell(font(-24, -20));
  EXPECT_NEAR(static_cast<double>(wide.width()) / normal.width(), 2.0, 0.05);
  EXPECT_EQ(wide.height(), normal.height());
  QRect tall = cell(font(-48, -10));
  EXPECT_NEAR(static_cast<double>(tall.height()) / normal.height(), 2.0, 0.1);
  EXPECT_NEAR(static_cast<double>(tall.width()) / normal.width(), 1.0, 0.05);
  // A positive height asks for the whole cell.
  EXPECT_NEAR(cell(font(30, 0)).height(), 30, 2);
}

TEST(QtPainterSurfaceTest, PolygonsAreOutlinedWithThePenAndFilledWhenAsked) {
  const std::vector<SurfacePoint> square{{20, 20}, {80, 20}, {80, 80}, {20, 80}};
  for (bool filled : {true, false}) {
    SCOPED_TRACE(filled);
    Canvas canvas(100, 100);
    canvas.draw([&](QtPainterSurface& s) {
      s.setPen({kRed, 3});
      s.drawPolygon(square, {kBlue, 1}, filled ? &kGreen : nullptr);
      // The polygon's own pen does not replace the selected one.
      EXPECT_EQ(s.pen(), (Pen{kRed, 3}));
    });
    EXPECT_TRUE(canvas.is(50, 20, kBlue));
    EXPECT_TRUE(canvas.is(20, 50, kBlue));
    EXPECT_TRUE(canvas.is(50, 50, filled ? kGreen : Rgb{255, 255, 255}));
    EXPECT_TRUE(canvas.is(10, 10, {255, 255, 255}));
  }
}

TEST(QtPainterSurfaceTest, DefaultFontCellGrowsWithTheCompressionOfThePage) {
  QImage image(100, 100, QImage::Format_RGB32);
  QPainter painter(&image);
  QtPainterSurface screen(painter, 100, 100);
  QtPainterSurface page(painter, 100, 100, 0.5);
  EXPECT_GE(screen.defaultFontHeight(), 8);
  EXPECT_LE(screen.defaultFontHeight(), 40);
  EXPECT_NEAR(page.defaultFontHeight(), 2 * screen.defaultFontHeight(), 1);
}

void drawMark(Surface& s) {
  s.setPen({kRed, 1});
  s.moveTo(0, 20);
  s.lineTo(s.width(), 20);
  s.setTextColor(kBlack);
  s.drawText(10, 40, "Mark", font(-16, -8));
}

TEST(QtPainterSurfaceTest, PicturesAreWrittenInTheFormatOfTheirExtension) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtimg").string()));
  ASSERT_TRUE(dir.exists());
  struct Case {
    const char* name;
    QByteArray signature;  // what the file must contain, near its start
  };
  const Case cases[] = {{"graph.png", "\x89PNG"}, {"graph.SVG", "<svg"}, {"graph.Pdf", "%PDF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.filePath(c.name).toStdString();
    std::string error;
    ASSERT_TRUE(renderToImageFile(path, 160, 120, drawMark, error)) << error;
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(400).contains(c.signature));
  }
  QImage png(dir.filePath("graph.png"));
  ASSERT_EQ(png.size(), QSize(160, 120));
  EXPECT_EQ(png.pixel(80, 20), qRgb(255, 0, 0));
  EXPECT_EQ(png.pixel(80, 80), qRgb(255, 255, 255));
  dir.removeRecursively();
}

// Every image format of the registry has its encoder, and no other name is encoded (as
// anything: a name that is not png or svg once came out as PDF).
TEST(QtPainterSurfaceTest, EveryImageFormatOfTheRegistryAndNoOtherIsEncoded) {
  const std::map<GraphFormat, QByteArray> signatures = {
      {GraphFormat::kPng, "\x89PNG"}, {GraphFormat::kSvg, "<svg"}, {GraphFormat::kPdf, "%PDF"}};
  for (const GraphFormatInfo& format : graphFormats()) {
    const std::string name(format.name);
    SCOPED_TRACE(name);
    std::string bytes, error;
    const bool encoded = renderToImageBytes(name, 64, 48, drawMark, bytes, error);
    EXPECT_EQ(encoded, format.image) << error;
    if (format.image) {
      EXPECT_TRUE(
          QByteArray::fromStdString(bytes).left(400).contains(signatures.at(format.format)));
    }
  }
  for (const char* name : {"gif", "bmp", "pdfx", "", "pic"}) {
    SCOPED_TRACE(name);
    std::string bytes, error;
    EXPECT_FALSE(renderToImageBytes(name, 64, 48, drawMark, bytes, error));
    EXPECT_EQ(error, "unknown picture format " + std::string(name) + ": use png, svg or pdf");
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(QtPainterSurfaceTest, PicturesThatCannotBeWrittenReportWhy) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtbad").string()));
  struct Case {
    std::string path;
    int width, height;
  };
  const Case cases[] = {
      {dir.filePath("graph.bmp").toStdString(), 100, 100},
      {dir.filePath("missing/graph.png").toStdString(), 100, 100},
      {dir.filePath("graph.png").toStdString(), 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(renderToImageFile(c.path, c.width, c.height, drawMark, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(c.path)));
  }
  dir.removeRecursively();
}

}  // namespace
