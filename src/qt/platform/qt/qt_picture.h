// A picture from encoded data, SVG or any raster format Qt reads (PNG, BMP), drawn stretched.
#pragma once

#include <memory>
#include <string>

#include <QImage>

class QPainter;
class QRect;
class QSvgRenderer;

class QtPicture {
 public:
  // Null when the data is no picture.
  explicit QtPicture(const std::string& data);

  bool isNull() const { return !svg_ && image_.isNull(); }
  // Fills the target rectangle with the whole picture, whatever its shape.
  void draw(QPainter& painter, const QRect& target) const;
  // The picture drawn on a transparent image of that size.
  QImage toImage(const QSize& size) const;

 private:
  QImage image_;
  std::shared_ptr<QSvgRenderer> svg_;
};
