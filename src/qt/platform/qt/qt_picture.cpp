#include "platform/qt/qt_picture.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

QtPicture::QtPicture(const std::string& data) {
  QByteArray bytes(data.data(), static_cast<qsizetype>(data.size()));
  // An SVG names its root element near the start; anything else goes to the image readers.
  if (bytes.left(1024).contains("<svg")) {
    auto svg = std::make_shared<QSvgRenderer>(bytes);
    if (svg->isValid()) {
      svg->setAspectRatioMode(Qt::IgnoreAspectRatio);
      svg_ = std::move(svg);
    }
    return;
  }
  image_ = QImage::fromData(bytes);
}

void QtPicture::draw(QPainter& painter, const QRect& target) const {
  if (svg_) {
    svg_->render(&painter, target);
  } else if (!image_.isNull()) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
    painter.restore();
  }
}

QImage QtPicture::toImage(const QSize& size) const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  draw(painter, QRect(QPoint(0, 0), size));
  return image;
}
