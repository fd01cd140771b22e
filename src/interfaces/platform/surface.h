// A drawing surface in device units: the screen, a printer page, an image, or a recorder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Pen {
  Rgb color;
  int width = 1;  // device units; always a solid pen
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct SurfacePoint {
  int x = 0, y = 0;
  friend bool operator==(const SurfacePoint&, const SurfacePoint&) = default;
};

// A font request in the terms of a logical font: a negative height asks for that character
// height without internal leading, a negative width for that average character width.
struct FontRequest {
  int height = 0;
  int width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise: 0 or 900
  std::string face = "Modern";
  friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

// Text alignment flags (the reference point of a text relative to its box).
namespace TextAlign {
inline constexpr uint16_t kLeft = 0;
inline constexpr uint16_t kRight = 2;
inline constexpr uint16_t kCenter = 6;
inline constexpr uint16_t kTop = 0;
inline constexpr uint16_t kBottom = 8;
inline constexpr uint16_t kBaseline = 24;
}  // namespace TextAlign

class Surface {
 public:
  virtual ~Surface() = default;

  // Size of the drawing area in device units.
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Cell height of the surface's default font.
  virtual int defaultFontHeight() const = 0;

  virtual void moveTo(int x, int y) = 0;
  // A line from the current position with the selected pen; the end becomes current.
  virtual void lineTo(int x, int y) = 0;

  virtual Pen pen() const = 0;
  virtual void setPen(const Pen& pen) = 0;

  virtual void setTextAlign(uint16_t align) = 0;
  virtual void setTextColor(Rgb color) = 0;
  // Draws the text with its reference point at (x, y) under the current alignment, on the
  // surface's opaque (white) background.
  virtual void drawText(int x, int y, const std::string& text, const FontRequest& font) = 0;

  // Outlines the polygon with the pen and fills it when fill is given.
  virtual void drawPolygon(const std::vector<SurfacePoint>& points, const Pen& outline,
                           const Rgb* fill) = 0;
};
