#include "support/recording_surface.h"

void RecordingSurface::moveTo(int x, int y) {
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::MoveTo;
  op.x = x;
  op.y = y;
  ops_.push_back(op);
}

void RecordingSurface::lineTo(int x, int y) {
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::LineTo;
  op.x = x;
  op.y = y;
  op.pen = pen_;
  ops_.push_back(op);
}

void RecordingSurface::setPen(const Pen& pen) {
  pen_ = pen;
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::SetPen;
  op.pen = pen;
  ops_.push_back(op);
}

void RecordingSurface::setTextAlign(uint16_t align) {
  align_ = align;
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::SetTextAlign;
  op.align = align;
  ops_.push_back(op);
}

void RecordingSurface::setTextColor(Rgb color) {
  textColor_ = color;
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::SetTextColor;
  op.color = color;
  ops_.push_back(op);
}

void RecordingSurface::drawText(int x, int y, const std::string& text, const FontRequest& font) {
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::Text;
  op.x = x;
  op.y = y;
  op.text = text;
  op.font = font;
  op.align = align_;
  op.color = textColor_;
  ops_.push_back(op);
}

void RecordingSurface::drawPolygon(const std::vector<SurfacePoint>& points, const Pen& outline,
                                   const Rgb* fill) {
  SurfaceOp op;
  op.kind = SurfaceOp::Kind::Polygon;
  op.points = points;
  op.pen = outline;
  op.filled = fill != nullptr;
  if (fill) op.color = *fill;
  ops_.push_back(op);
}

std::vector<std::string> RecordingSurface::texts() const {
  std::vector<std::string> out;
  for (const auto& op : ops_)
    if (op.kind == SurfaceOp::Kind::Text) out.push_back(op.text);
  return out;
}

std::vector<SurfaceOp> RecordingSurface::opsOf(SurfaceOp::Kind kind) const {
  std::vector<SurfaceOp> out;
  for (const auto& op : ops_)
    if (op.kind == kind) out.push_back(op);
  return out;
}
