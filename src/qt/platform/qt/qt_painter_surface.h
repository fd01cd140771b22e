// The drawing surface over a QPainter: the screen (through a window's buffer image), printer
// pages, and PNG, SVG and PDF files. Device quirks live here: pixel snapping, printer
// resolution, the vertical compression of printed pages, vector output.
#pragma once

#include <functional>
#include <string>

#include "platform/surface.h"

class QFont;
class QPaintDevice;
class QPainter;
class QPointF;

class QtPainterSurface : public Surface {
 public:
  // Draws with painter (already begun, not owned) on an area of width x height units. A
  // vertical scale below 1 maps unit y to device y * verticalScale, texts included, as a
  // page whose picture fills only its top part.
  QtPainterSurface(QPainter& painter, int width, int height, double verticalScale = 1.0);

  int width() const override { return width_; }
  int height() const override { return height_; }
  // Cell height of the device's general system font, in surface units.
  int defaultFontHeight() const override { return defaultFontHeight_; }

  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  Pen pen() const override { return pen_; }
  void setPen(const Pen& pen) override;
  void setTextAlign(uint16_t align) override { align_ = align; }
  void setTextColor(Rgb color) override { textColor_ = color; }
  // The face "Modern", or the machine's nearest sans-serif outline face, sized to the
  // request: character height by pixel size, average width by a horizontal stretch.
  void drawText(int x, int y, const std::string& text, const FontRequest& font) override;
  void drawPolygon(const std::vector<SurfacePoint>& points, const Pen& outline,
                   const Rgb* fill) override;

 private:
  QPointF toDevice(int x, int y) const;

  QPainter& painter_;
  int width_, height_;
  double verticalScale_;
  int defaultFontHeight_;
  int currentX_ = 0, currentY_ = 0;
  Pen pen_{};
  uint16_t align_ = TextAlign::kLeft | TextAlign::kTop;
  Rgb textColor_{};
};

// The face "Modern", or the machine's nearest sans-serif outline face, sized to the request
// as measured on the device; stretch is the horizontal scale that gives the requested
// average character width (1 without one).
QFont qtSurfaceFont(const FontRequest& request, QPaintDevice* device, double& stretch);

// Draws a width x height picture on a white ground into the file at path, as PNG, SVG or
// PDF by its extension (any case), written through SafeOutput: the file appears only
// complete, and a failure leaves an earlier file as it was. On failure returns false with
// the reason in error. Needs a QGuiApplication.
bool renderToImageFile(const std::string& path, int width, int height,
                       const std::function<void(Surface&)>& draw, std::string& error);

// The same picture encoded in memory as a file of the format ("png", "svg" or "pdf", any
// case), for a screen pixelRatio times as dense as a plain one (the resolution the file
// states, and the size of the system font in its pixels). On failure returns false with the
// reason in error. Needs a QGuiApplication.
bool renderToImageBytes(const std::string& format, int width, int height,
                        const std::function<void(Surface&)>& draw, std::string& bytes,
                        std::string& error, double pixelRatio = 1.0);
