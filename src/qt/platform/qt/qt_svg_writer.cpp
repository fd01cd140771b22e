#include "platform/qt/qt_svg_writer.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QSvgGenerator>

#include "platform/qt/qt_painter_surface.h"

namespace {

// The pictures of the report are made at 96 units per inch.
constexpr int kUnitsPerInch = 96;

// ---- The drawing, recorded ----

struct MoveTo { int x, y; };
struct LineTo { int x, y; };
struct SetPen { Pen pen; };
struct SetAlign { uint16_t align; };
struct SetTextColor { Rgb color; };
struct TextCall { int x, y; std::string text; FontRequest font; };
struct PolygonCall { std::vector<SurfacePoint> points; Pen outline; std::optional<Rgb> fill; };
// The texts and polygons are kept aside, so that a call of the many lines takes 16 bytes.
struct DrawText { uint32_t index; };
struct DrawPolygon { uint32_t index; };
using Call = std::variant<MoveTo, LineTo, SetPen, SetAlign, SetTextColor, DrawText, DrawPolygon>;
static_assert(sizeof(Call) <= 16);

struct Recording {
  std::vector<Call> calls;
  std::vector<TextCall> texts;
  std::vector<PolygonCall> polygons;
};

class RecordingSurface : public Surface {
 public:
  RecordingSurface(int width, int height, int fontHeight)
      : width_(width), height_(height), fontHeight_(fontHeight) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  int defaultFontHeight() const override { return fontHeight_; }
  void moveTo(int x, int y) override { recorded.calls.emplace_back(MoveTo{x, y}); }
  void lineTo(int x, int y) override { recorded.calls.emplace_back(LineTo{x, y}); }
  Pen pen() const override { return pen_; }
  void setPen(const Pen& pen) override {
    pen_ = pen;
    recorded.calls.emplace_back(SetPen{pen});
  }
  void setTextAlign(uint16_t align) override { recorded.calls.emplace_back(SetAlign{align}); }
  void setTextColor(Rgb color) override { recorded.calls.emplace_back(SetTextColor{color}); }
  void drawText(int x, int y, const std::string& text, const FontRequest& font) override {
    recorded.calls.emplace_back(DrawText{static_cast<uint32_t>(recorded.texts.size())});
    recorded.texts.push_back({x, y, text, font});
  }
  void drawPolygon(const std::vector<SurfacePoint>& points, const Pen& outline,
                   const Rgb* fill) override {
    recorded.calls.emplace_back(DrawPolygon{static_cast<uint32_t>(recorded.polygons.size())});
    recorded.polygons.push_back(
        {points, outline, fill ? std::optional<Rgb>(*fill) : std::nullopt});
  }

  Recording recorded;

 private:
  int width_, height_, fontHeight_;
  Pen pen_{};
};

void replay(const Recording& recorded, Surface& surface) {
  for (const Call& call : recorded.calls) {
    if (const auto* move = std::get_if<MoveTo>(&call)) surface.moveTo(move->x, move->y);
    else if (const auto* line = std::get_if<LineTo>(&call)) surface.lineTo(line->x, line->y);
    else if (const auto* pen = std::get_if<SetPen>(&call)) surface.setPen(pen->pen);
    else if (const auto* align = std::get_if<SetAlign>(&call)) surface.setTextAlign(align->align);
    else if (const auto* color = std::get_if<SetTextColor>(&call)) surface.setTextColor(color->color);
    else if (const auto* drawText = std::get_if<DrawText>(&call)) {
      const TextCall& text = recorded.texts[drawText->index];
      surface.drawText(text.x, text.y, text.text, text.font);
    } else if (const auto* drawPolygon = std::get_if<DrawPolygon>(&call)) {
      const PolygonCall& polygon = recorded.polygons[drawPolygon->index];
      surface.drawPolygon(polygon.points, polygon.outline, polygon.fill ? &*polygon.fill : nullptr);
    }
  }
}

// Whether the writer below writes every call as the generator does: texts of plain printable
// ASCII in a font of a given pixel size, upright or turned a quarter either way; lines of
// some length and polygons of three corners or more.
bool writable(const Recording& recorded) {
  for (const PolygonCall& polygon : recorded.polygons)
    if (polygon.points.size() < 3) return false;
  for (const TextCall& text : recorded.texts) {
    if (text.font.height == 0 || text.text.empty()) return false;
    if (text.font.escapement != 0 && text.font.escapement != 900 && text.font.escapement != -900)
      return false;
    for (const char c : text.text)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
  }
  SurfacePoint current;
  for (const Call& call : recorded.calls) {
    if (const auto* move = std::get_if<MoveTo>(&call)) current = {move->x, move->y};
    if (const auto* line = std::get_if<LineTo>(&call)) {
      if (current == SurfacePoint{line->x, line->y}) return false;
      current = {line->x, line->y};
    }
  }
  return true;
}

// ---- What the generator writes, measured once ----

struct Calibration {
  int defaultFontHeight = 0;
  std::string defaultFontLine;  // the font attributes of the painter's own font, with their end
  bool ok = false;
};

const Calibration& calibration() {
  static Calibration known;
  static std::once_flag once;
  std::call_once(once, [] {
    QSvgGenerator device;
    device.setSize(QSize(16, 16));
    device.setViewBox(QRect(0, 0, 16, 16));
    device.setResolution(kUnitsPerInch);
    QFontMetricsF metrics(QFontDatabase::systemFont(QFontDatabase::GeneralFont), &device);
    known.defaultFontHeight = static_cast<int>(std::lround(metrics.height()));
    std::string document, error;
    if (!renderToImageBytes("svg", 16, 16, [](Surface&) {}, document, error)) return;
    const std::string opening = "transform=\"matrix(1,0,0,1,0,0)\"\n";
    const size_t at = document.find(opening);
    if (at == std::string::npos) return;
    const size_t from = at + opening.size();
    const size_t end = document.find("\n>\n", from);
    if (end == std::string::npos) return;
    known.defaultFontLine = document.substr(from, end + 1 - from);
    known.ok = known.defaultFontLine.rfind("font-family=", 0) == 0;
  });
  return known;
}

// ---- The document ----

// A number as the generator's text stream writes it: six significant digits, the shorter of
// the fixed and the exponent form, a value halfway between two six-digit numbers rounded
// away from zero (where printf rounds to the even one).
void appendNumber(std::string& out, double value) {
  char digits[48];
  // The first 25 significant digits tell a halfway value: a 5 in the seventh place and
  // nothing after it.
  const auto exact = std::to_chars(digits, digits + sizeof digits, value,
                                   std::chars_format::scientific, 24);
  const char* mantissa = digits + (value < 0 ? 1 : 0);  // "d.ddd...e+xx"
  bool halfway = exact.ptr - mantissa > 27 && mantissa[7] == '5';
  for (int i = 8; halfway && i <= 25; ++i) halfway = mantissa[i] == '0';
  if (halfway) value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
  const auto result = std::to_chars(digits, digits + sizeof digits, value,
                                    std::chars_format::general, 6);
  out.append(digits, result.ptr);
}

void appendColor(std::string& out, Rgb color) {
  static const char kHex[] = "0123456789abcdef";
  out += '#';
  for (const uint8_t part : {color.r, color.g, color.b}) {
    out += kHex[part >> 4];
    out += kHex[part & 15];
  }
}

enum class Cap { kFlat, kSquare, kRound };
enum class Join { kMiter, kBevel, kRound };

struct EnginePen {
  bool none = false;
  Rgb color{};
  int width = 1;
  Cap cap = Cap::kSquare;
  Join join = Join::kBevel;
  friend bool operator==(const EnginePen&, const EnginePen&) = default;
};

// The painter surface's pen for a surface pen (see qtPen there).
EnginePen enginePen(const Pen& pen) {
  if (pen.width <= 1) return {false, pen.color, 1, Cap::kFlat, Join::kMiter};
  if (pen.width <= 3) return {false, pen.color, pen.width, Cap::kSquare, Join::kMiter};
  return {false, pen.color, pen.width, Cap::kRound, Join::kRound};
}

struct Transform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

struct TextFont {
  FontRequest request;
  double stretch = 1;
  double ascent = 0, descent = 0;
  QFont font;
  std::string line;  // its attributes as the generator writes them, with their end
};

class DocumentWriter {
 public:
  DocumentWriter(std::string& out, const Calibration& known) : out_(out), known_(known) {}

  void begin(int width, int height) {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"";
    appendNumber(out_, width * 25.4 / kUnitsPerInch);
    out_ += "mm\" height=\"";
    appendNumber(out_, height * 25.4 / kUnitsPerInch);
    out_ += "mm\"\n viewBox=\"0 0 ";
    out_ += std::to_string(width);
    out_ += ' ';
    out_ += std::to_string(height);
    out_ += "\"\n xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
            " version=\"1.2\" baseProfile=\"tiny\">\n<title>Qt SVG Document</title>\n"
            "<desc>Generated with Qt</desc>\n<defs>\n</defs>\n"
            "<g fill=\"none\" stroke=\"black\" stroke-width=\"1\" fill-rule=\"evenodd\" "
            "stroke-linecap=\"square\" stroke-linejoin=\"bevel\" >\n\n";
    // The white ground.
    pen_ = EnginePen{true};
    brush_ = Rgb{255, 255, 255};
    dirty_ = true;
    rect(0, 0, width, height);
    setBrush(std::nullopt);
    pen_ = EnginePen{};
    dirty_ = true;
  }

  void end() {
    if (groups_) out_ += "</g>\n";
    out_ += "</g>\n</svg>\n";
  }

  void setPen(const EnginePen& pen) {
    if (pen == pen_) return;
    pen_ = pen;
    dirty_ = true;
  }
  void setBrush(const std::optional<Rgb>& brush) {
    if (brush == brush_) return;
    brush_ = brush;
    dirty_ = true;
  }

  // The painter's save and restore of its whole state (transform and font included).
  void save() {
    flush();
    saved_ = {pen_, brush_, transform_, font_};
  }
  void restore() {
    std::tie(pen_, brush_, transform_, font_) = saved_;
    dirty_ = true;
    flush();
  }

  void setTransform(const Transform& transform) {
    transform_ = transform;
    dirty_ = true;
  }
  void setFont(const TextFont* font) {
    font_ = font;
    dirty_ = true;
  }

  void line(int x1, int y1, int x2, int y2) {
    flush();
    out_ += "<polyline fill=\"none\" vector-effect=\"none\" points=\"";
    appendNumber(out_, x1);
    out_ += ',';
    appendNumber(out_, y1);
    out_ += ' ';
    appendNumber(out_, x2);
    out_ += ',';
    appendNumber(out_, y2);
    out_ += " \" />\n";
  }

  void rect(double x, double y, double width, double height) {
    flush();
    out_ += "<rect x=\"";
    appendNumber(out_, x);
    out_ += "\" y=\"";
    appendNumber(out_, y);
    out_ += "\" width=\"";
    appendNumber(out_, width);
    out_ += "\" height=\"";
    appendNumber(out_, height);
    out_ += "\"/>\n";
  }

  // The white box under a text, as the painter's fillRect draws it.
  void fillRect(double x, double y, double width, double height) {
    const EnginePen pen = pen_;
    const std::optional<Rgb> brush = brush_;
    setPen(EnginePen{true});
    setBrush(Rgb{255, 255, 255});
    rect(x, y, width, height);
    setPen(pen);
    setBrush(brush);
  }

  void polygon(const std::vector<SurfacePoint>& points) {
    flush();
    out_ += "<path vector-effect=\"none\" fill-rule=\"evenodd\" d=\"";
    for (size_t i = 0; i < points.size(); ++i) {
      out_ += i == 0 ? "M" : " L";
      appendNumber(out_, points[i].x);
      out_ += ',';
      appendNumber(out_, points[i].y);
    }
    if (points.size() > 1 && !(points.back() == points.front())) {
      out_ += " L";
      appendNumber(out_, points.front().x);
      out_ += ',';
      appendNumber(out_, points.front().y);
    }
    out_ += "\"/>\n";
  }

  void text(double x, double y, const std::string& text, Rgb color) {
    flush();
    out_ += "<text fill=\"";
    appendColor(out_, color);
    out_ += "\" fill-opacity=\"1\" stroke=\"none\" xml:space=\"preserve\" x=\"";
    appendNumber(out_, x);
    out_ += "\" y=\"";
    appendNumber(out_, y);
    out_ += "\" ";
    out_ += font_->line;
    out_ += " >";
    for (const char c : text) {
      switch (c) {
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        case '&': out_ += "&amp;"; break;
        case '"': out_ += "&quot;"; break;
        default: out_ += c;
      }
    }
    out_ += "</text>\n";
  }

 private:
  void flush() {
    if (!dirty_) return;
    dirty_ = false;
    if (groups_++) out_ += "</g>\n\n";
    out_ += "<g ";
    if (brush_) {
      out_ += "fill=\"";
      appendColor(out_, *brush_);
      out_ += "\" fill-opacity=\"1\" ";
    } else {
      out_ += "fill=\"none\" ";
    }
    if (pen_.none) {
      out_ += "stroke=\"none\" ";
    } else {
      out_ += "stroke=\"";
      appendColor(out_, pen_.color);
      out_ += "\" stroke-opacity=\"1\" stroke-width=\"";
      appendNumber(out_, pen_.width);
      out_ += "\" stroke-linecap=\"";
      out_ += pen_.cap == Cap::kFlat ? "butt" : pen_.cap == Cap::kSquare ? "square" : "round";
      out_ += "\" stroke-linejoin=\"";
      out_ += pen_.join == Join::kMiter ? "miter\" stroke-miterlimit=\"2"
              : pen_.join == Join::kBevel ? "bevel" : "round";
      out_ += "\" ";
    }
    out_ += "transform=\"matrix(";
    for (const double m : {transform_.m11, transform_.m12, transform_.m21, transform_.m22,
                           transform_.dx, transform_.dy}) {
      appendNumber(out_, m);
      out_ += ',';
    }
    out_.back() = ')';
    out_ += "\"\n";
    out_ += font_ ? font_->line : known_.defaultFontLine;
    out_ += ">\n";
  }

  std::string& out_;
  const Calibration& known_;
  EnginePen pen_{};
  std::optional<Rgb> brush_;
  Transform transform_{};
  const TextFont* font_ = nullptr;  // the painter's own font without one
  std::tuple<EnginePen, std::optional<Rgb>, Transform, const TextFont*> saved_;
  bool dirty_ = true;
  int groups_ = 0;
};

// The place a text position takes in the generator's document: a 64th of a unit, the nearest
// one (halves up).
double onTextGrid(double value) { return std::floor(value * 64 + 0.5) / 64; }

class FontCache {
 public:
  explicit FontCache(QPaintDevice* device) : device_(device) {}
  const TextFont& font(const FontRequest& request) {
    for (const auto& known : fonts_)
      if (known->request == request) return *known;
    auto entry = std::make_unique<TextFont>();
    entry->request = request;
    entry->font = qtSurfaceFont(request, device_, entry->stretch);
    const QFontMetricsF metrics(entry->font, device_);
    entry->ascent = metrics.ascent();
    entry->descent = metrics.descent();
    entry->line = "font-family=\"" + entry->font.family().toHtmlEscaped().toStdString() +
                  "\" font-size=\"" + std::to_string(entry->font.pixelSize()) +
                  "\" font-weight=\"400\" font-style=\"normal\" \n";
    fonts_.push_back(std::move(entry));
    return *fonts_.back();
  }
  double advance(const TextFont& font, const std::string& text) {
    return QFontMetricsF(font.font, device_).horizontalAdvance(QString::fromLatin1(text));
  }

 private:
  QPaintDevice* device_;
  std::vector<std::unique_ptr<TextFont>> fonts_;
};

void writeDocument(const Recording& recorded, int width, int height,
                   const Calibration& known, std::string& out) {
  QSvgGenerator device;
  device.setSize(QSize(width, height));
  device.setViewBox(QRect(0, 0, width, height));
  device.setResolution(kUnitsPerInch);
  FontCache fonts(&device);
  DocumentWriter writer(out, known);
  writer.begin(width, height);
  int currentX = 0, currentY = 0;
  uint16_t align = TextAlign::kLeft | TextAlign::kTop;
  Rgb textColor{};
  writer.setPen(enginePen(Pen{}));
  for (const Call& call : recorded.calls) {
    if (const auto* moveCall = std::get_if<MoveTo>(&call)) {
      const MoveTo& move = *moveCall;
      currentX = move.x;
      currentY = move.y;
      continue;
    }
    if (const auto* lineCall = std::get_if<LineTo>(&call)) {
      const LineTo& line = *lineCall;
      writer.line(currentX, currentY, line.x, line.y);
      currentX = line.x;
      currentY = line.y;
      continue;
    }
    if (const auto* penCall = std::get_if<SetPen>(&call)) {
      const SetPen& pen = *penCall;
      writer.setPen(enginePen(pen.pen));
      continue;
    }
    if (const auto* alignmentCall = std::get_if<SetAlign>(&call)) {
      const SetAlign& alignment = *alignmentCall;
      align = alignment.align;
      continue;
    }
    if (const auto* colorCall = std::get_if<SetTextColor>(&call)) {
      const SetTextColor& color = *colorCall;
      textColor = color.color;
      continue;
    }
    if (const auto* polygonCall = std::get_if<DrawPolygon>(&call)) {
      const PolygonCall& polygon = recorded.polygons[polygonCall->index];
      writer.save();
      writer.setPen(enginePen(polygon.outline));
      writer.setBrush(polygon.fill);
      writer.polygon(polygon.points);
      writer.restore();
      continue;
    }
    if (const auto* textCall = std::get_if<DrawText>(&call)) {
      const TextCall& text = recorded.texts[textCall->index];
      const TextFont& font = fonts.font(text.font);
      const double advance = fonts.advance(font, text.text);
      double left = 0;
      if ((align & TextAlign::kCenter) == TextAlign::kCenter)
        left = -advance / 2;
      else if (align & TextAlign::kRight)
        left = -advance;
      double baseline = font.ascent;
      if ((align & TextAlign::kBaseline) == TextAlign::kBaseline)
        baseline = 0;
      else if (align & TextAlign::kBottom)
        baseline = -font.descent;
      writer.save();
      // Translated to the reference point, turned, stretched.
      Transform t;
      t.dx = text.x;
      t.dy = text.y;
      if (text.font.escapement == 900) {
        t.m11 = 0; t.m12 = -1; t.m21 = 1; t.m22 = 0;
      } else if (text.font.escapement == -900) {
        t.m11 = 0; t.m12 = 1; t.m21 = -1; t.m22 = 0;
      }
      t.m11 *= font.stretch;
      t.m12 *= font.stretch;
      writer.setTransform(t);
      writer.fillRect(left, baseline - font.ascent, advance, font.ascent + font.descent);
      writer.setFont(&font);
      writer.setPen(EnginePen{false, textColor, 1, Cap::kSquare, Join::kBevel});
      writer.text(onTextGrid(left), baseline, text.text, textColor);
      writer.restore();
    }
  }
  writer.end();
}

}  // namespace

bool renderSvgDocument(int width, int height, const std::function<void(Surface&)>& draw,
                       std::string& svg, std::string& error, bool& written) {
  written = false;
  if (width <= 0 || height <= 0) {
    error = "the picture size must be positive";
    return false;
  }
  const Calibration& known = calibration();
  RecordingSurface recording(width, height, known.defaultFontHeight);
  draw(recording);
  if (!known.ok || !writable(recording.recorded))
    return renderToImageBytes(
        "svg", width, height, [&](Surface& surface) { replay(recording.recorded, surface); }, svg,
        error);
  svg.clear();
  writeDocument(recording.recorded, width, height, known, svg);
  written = true;
  return true;
}

bool renderSvgDocument(int width, int height, const std::function<void(Surface&)>& draw,
                       std::string& svg, std::string& error) {
  bool written = false;
  return renderSvgDocument(width, height, draw, svg, error, written);
}
