#include "platform/qt/qt_painter_surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <QBuffer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSvgGenerator>

#include "core/graph_formats.h"
#include "core/limits.h"
#include "platform/qt/qt_text.h"
#include "core/safe_output.h"

namespace {

QColor qtColor(Rgb color) { return QColor(color.r, color.g, color.b); }

// Pens of width 0 and 1 are one device unit wide and end flat, so that a line covers the
// pixels between its ends and no more. Pens of two or three units end square (round ends
// would differ from them by less than a pixel and cost a curve per stroke); wider pens have
// round ends and joins, as wide pens of the drawing model do.
QPen qtPen(const Pen& pen) {
  if (pen.width <= 1)
    return QPen(qtColor(pen.color), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  if (pen.width <= 3)
    return QPen(qtColor(pen.color), pen.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  return QPen(qtColor(pen.color), pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

QtPainterSurface::QtPainterSurface(QPainter& painter, int width, int height, double verticalScale)
    : painter_(painter), width_(width), height_(height), verticalScale_(verticalScale) {
  // Lines stay on whole pixels, as on the screen of the drawing model; texts are smoothed.
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setPen(qtPen(pen_));
  // The default font is measured on the device itself, so a 1200 dpi printer gets a cell
  // height in its own pixels; on a compressed page a surface unit is smaller than a pixel.
  QFontMetricsF metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont), painter_.device());
  defaultFontHeight_ = static_cast<int>(std::lround(metrics.height() / verticalScale_));
}

QPointF QtPainterSurface::toDevice(int x, int y) const { return QPointF(x, y * verticalScale_); }

void QtPainterSurface::moveTo(int x, int y) {
  currentX_ = x;
  currentY_ = y;
}

void QtPainterSurface::lineTo(int x, int y) {
  painter_.drawLine(toDevice(currentX_, currentY_), toDevice(x, y));
  moveTo(x, y);
}

void QtPainterSurface::setPen(const Pen& pen) {
  pen_ = pen;
  painter_.setPen(qtPen(pen_));
}

QFont qtSurfaceFont(const FontRequest& request, QPaintDevice* device, double& stretch) {
  QFont font(qtText(request.face));
  // A face the machine lacks ("Modern" usually) falls back to its sans-serif outline face,
  // the closest to a plain stroke font that scales to any size.
  font.setStyleHint(QFont::SansSerif, QFont::ForceOutline);
  font.setWeight(QFont::Normal);
  // Vector files name the face that was measured, so that their viewers place the text
  // with the same metrics.
  font.setFamily(QFontInfo(font).family());
  if (request.height < 0) {
    // Character height without internal leading: the em size, which Qt calls pixel size.
    font.setPixelSize(std::max(1, -request.height));
  } else if (request.height > 0) {
    // Cell height: scale the em so that ascent plus descent come to the request.
    font.setPixelSize(request.height);
    QFontMetricsF cell(font, device);
    double scaled = request.height * request.height / (cell.ascent() + cell.descent());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(scaled))));
  } else {
    font.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF());
  }
  stretch = 1.0;
  if (request.width != 0) {
    double natural = QFontMetricsF(font, device).averageCharWidth();
    if (natural > 0) stretch = std::abs(request.width) / natural;
  }
  return font;
}

void QtPainterSurface::drawText(int x, int y, const std::string& text, const FontRequest& request) {
  double stretch = 1.0;
  QFont font = qtSurfaceFont(request, painter_.device(), stretch);
  QFontMetricsF metrics(font, painter_.device());
  QString string = qtText(text);
  double advance = metrics.horizontalAdvance(string);
  double ascent = metrics.ascent(), descent = metrics.descent();

  // The reference point's place on the text's cell, in the text's own (unrotated) frame.
  double left = 0;
  if ((align_ & TextAlign::kCenter) == TextAlign::kCenter)
    left = -advance / 2;
  else if (align_ & TextAlign::kRight)
    left = -advance;
  double baseline = ascent;
  if ((align_ & TextAlign::kBaseline) == TextAlign::kBaseline)
    baseline = 0;
  else if (align_ & TextAlign::kBottom)
    baseline = -descent;

  painter_.save();
  painter_.translate(toDevice(x, y));
  painter_.scale(1.0, verticalScale_);
  // Escapement counts counter-clockwise; Qt turns clockwise because its y axis points down.
  painter_.rotate(-request.escapement / 10.0);
  painter_.scale(stretch, 1.0);
  painter_.fillRect(QRectF(left, baseline - ascent, advance, ascent + descent), Qt::white);
  painter_.setFont(font);
  painter_.setPen(qtColor(textColor_));
  painter_.drawText(QPointF(left, baseline), string);
  painter_.restore();
}

void QtPainterSurface::drawPolygon(const std::vector<SurfacePoint>& points, const Pen& outline,
                                   const Rgb* fill) {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (const SurfacePoint& p : points) polygon << toDevice(p.x, p.y);
  painter_.save();
  painter_.setPen(qtPen(outline));
  painter_.setBrush(fill ? QBrush(qtColor(*fill)) : QBrush(Qt::NoBrush));
  painter_.drawPolygon(polygon, Qt::OddEvenFill);
  painter_.restore();
}

namespace {

// Paints the picture on a white ground; a device whose size came out a little off the
// requested one (PDF pages are measured in points) gets the picture fitted to it.
bool paintPicture(QPaintDevice& device, int width, int height,
                  const std::function<void(Surface&)>& draw) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  if (device.width() != width || device.height() != height) {
    painter.setViewport(0, 0, device.width(), device.height());
    painter.setWindow(0, 0, width, height);
  }
  painter.fillRect(0, 0, width, height, Qt::white);
  QtPainterSurface surface(painter, width, height);
  draw(surface);
  return painter.end();
}

// 96 units per inch (times the ratio), so that pixel-sized fonts and the system font agree
// with a screen of that density.
int picturesPerInch(double pixelRatio) { return static_cast<int>(std::lround(96 * pixelRatio)); }

bool encodePng(QIODevice& device, int width, int height,
               const std::function<void(Surface&)>& draw, double pixelRatio) {
  const int dpi = picturesPerInch(pixelRatio);
  QImage image(width, height, QImage::Format_RGB32);
  if (pixelRatio != 1.0) {
    image.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  }
  return paintPicture(image, width, height, draw) && image.save(&device, "PNG");
}

bool encodeSvg(QIODevice& device, int width, int height,
               const std::function<void(Surface&)>& draw, double pixelRatio) {
  QSvgGenerator svg;
  svg.setOutputDevice(&device);
  svg.setSize(QSize(width, height));
  svg.setViewBox(QRect(0, 0, width, height));
  svg.setResolution(picturesPerInch(pixelRatio));
  return paintPicture(svg, width, height, draw);
}

bool encodePdf(QIODevice& device, int width, int height,
               const std::function<void(Surface&)>& draw, double pixelRatio) {
  const int dpi = picturesPerInch(pixelRatio);
  QPdfWriter pdf(&device);
  pdf.setResolution(dpi);
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  const double inch = dpi;
  pdf.setPageSize(QPageSize(QSizeF(width / inch, height / inch), QPageSize::Inch));
  return paintPicture(pdf, width, height, draw);
}

using PictureEncoder = bool (*)(QIODevice&, int, int, const std::function<void(Surface&)>&,
                                double);

// The encoder of each image format of the registry (core/graph_formats.h).
struct EncoderEntry {
  GraphFormat format;
  PictureEncoder encode;
};
constexpr EncoderEntry kEncoders[] = {
    {GraphFormat::kPng, encodePng},
    {GraphFormat::kSvg, encodeSvg},
    {GraphFormat::kPdf, encodePdf},
};

// The encoder of an image format named as the registry names it ("png"), or nullptr.
PictureEncoder encoderNamed(std::string_view name) {
  const GraphFormatInfo* info = graphFormatNamed(name);
  if (!info || !info->image) return nullptr;
  for (const EncoderEntry& entry : kEncoders)
    if (entry.format == info->format) return entry.encode;
  return nullptr;
}

}  // namespace

bool renderToImageBytes(const std::string& format, int width, int height,
                        const std::function<void(Surface&)>& draw, std::string& bytes,
                        std::string& error, double pixelRatio) {
  if (width <= 0 || height <= 0) {
    error = "the picture size must be positive";
    return false;
  }
  const PictureEncoder encode =
      encoderNamed(QString::fromStdString(format).toLower().toStdString());
  if (!encode) {
    error = "unknown picture format " + format + ": use " + graphFormatList("", ", ", " or ", true);
    return false;
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!encode(buffer, width, height, draw, pixelRatio)) {
    error = "drawing failed";
    return false;
  }
  buffer.close();
  bytes.assign(buffer.data().constData(), static_cast<size_t>(buffer.data().size()));
  return true;
}

bool renderToImageFile(const std::string& path, int width, int height,
                       const std::function<void(Surface&)>& draw, std::string& error) {
  const QString format = QFileInfo(qtText(path)).suffix().toLower();
  if (!encoderNamed(format.toStdString())) {
    error = "unknown picture format of " + path + ": use " +
            graphFormatList(".", ", ", " or ", true);
    return false;
  }
  std::string bytes;
  if (!renderToImageBytes(format.toStdString(), width, height, draw, bytes, error)) {
    error = "can not write " + path + ": " + error;
    return false;
  }
  // The picture is made whole in memory first, so that a file is written only when it is
  // complete, and replaced only when every byte reached the disk.
  OutputFailure failure;
  if (!writeFileSafely(path, bytes, failure)) {
    error = "can not write " + failure.text();
    return false;
  }
  return true;
}

