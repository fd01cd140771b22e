// A surface that records every operation, for tests of what is drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/surface.h"

struct SurfaceOp {
  enum class Kind { MoveTo, LineTo, SetPen, SetTextAlign, SetTextColor, Text, Polygon };
  Kind kind = Kind::MoveTo;
  int x = 0, y = 0;
  Pen pen;                  // SetPen; Polygon outline
  uint16_t align = 0;       // SetTextAlign; Text: alignment in force
  Rgb color;                // SetTextColor; Text: colour in force; Polygon: fill
  bool filled = false;      // Polygon
  std::string text;         // Text
  FontRequest font;         // Text
  std::vector<SurfacePoint> points;  // Polygon
  friend bool operator==(const SurfaceOp&, const SurfaceOp&) = default;
};

class RecordingSurface : public Surface {
 public:
  RecordingSurface(int width, int height, int defaultFontHeight = 16)
      : width_(width), height_(height), fontHeight_(defaultFontHeight) {}

  int width() const override { return width_; }
  int height() const override { return height_; }
  int defaultFontHeight() const override { return fontHeight_; }
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  Pen pen() const override { return pen_; }
  void setPen(const Pen& pen) override;
  void setTextAlign(uint16_t align) override;
  void setTextColor(Rgb color) override;
  void drawText(int x, int y, const std::string& text, const FontRequest& font) override;
  void drawPolygon(const std::vector<SurfacePoint>& points, const Pen& outline,
                   const Rgb* fill) override;

  const std::vector<SurfaceOp>& ops() const { return ops_; }
  // The texts drawn, in order.
  std::vector<std::string> texts() const;
  // Ops of one kind, in order.
  std::vector<SurfaceOp> opsOf(SurfaceOp::Kind kind) const;
  void clear() { ops_.clear(); }

 private:
  int width_, height_, fontHeight_;
  Pen pen_{};
  uint16_t align_ = 0;
  Rgb textColor_{};
  std::vector<SurfaceOp> ops_;
};
