// The report's graphs from the Qt window system: an SVG document in memory that is the very
// document a .svg graph file holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_window_system.h"

namespace {

void drawSomething(Surface& surface) {
  surface.setPen({{0, 0, 128}, 1});
  surface.moveTo(10, 10);
  surface.lineTo(300, 10);
  surface.lineTo(300, 200);
  surface.setTextColor({128, 0, 0});
  surface.drawText(20, 40, "A<B & \xC3\xA9", FontRequest{-16, 0, 0});
}

TEST(QtReportOutput, SvgPictureIsTheSvgFileDocument) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.filePath("graph.svg").toStdString();
  std::string error;
  ASSERT_TRUE(renderToImageFile(path, 320, 240, drawSomething, error)) << error;
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray fileBytes = file.readAll();

  QtWindowSystem ws;
  std::string svg;
  ASSERT_TRUE(ws.drawSvgPicture(320, 240, drawSomething, svg));
  EXPECT_EQ(svg, fileBytes.toStdString());
  EXPECT_NE(svg.find("viewBox=\"0 0 320 240\""), std::string::npos);
  EXPECT_NE(svg.find("A&lt;B &amp; \xC3\xA9"), std::string::npos) << "the text, escaped";
  EXPECT_FALSE(ws.drawSvgPicture(0, 240, drawSomething, svg)) << "no picture without a size";
}

}  // namespace
