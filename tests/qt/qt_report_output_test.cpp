// The report's graphs from the Qt window system: an SVG document in memory that is the very
// document a .svg graph file holds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

// The study report draws its pairs' pictures on several threads at once: each picture is the
// one the calling thread draws, texts and their measured boxes included.
TEST(QtReportOutput, PicturesDrawnOnManyThreadsAtOnceAreThoseOfTheCallingThread) {
  QtWindowSystem ws;
  ASSERT_TRUE(ws.drawsSvgPicturesOnAnyThread());
  constexpr int kPictures = 48, kThreads = 6;
  const auto picture = [](int k) {
    return [k](Surface& surface) {
      surface.setPen({{0, 0, static_cast<uint8_t>(k)}, 1 + k % 3});
      for (int i = 0; i < 40; ++i) {
        surface.moveTo(10 + i, 10 + k);
        surface.lineTo(300 - i, 200 - k);
      }
      surface.setTextColor({128, 0, 0});
      surface.drawText(20, 40 + k, "Pair " + std::to_string(k) + " A<B",
                       FontRequest{-(12 + k % 9), 0, k % 4 ? 0 : 900});
    };
  };
  std::vector<std::string> expected(kPictures), drawn(kPictures);
  for (int k = 0; k < kPictures; ++k) ASSERT_TRUE(ws.drawSvgPicture(320, 240, picture(k), expected[k]));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = t; k < kPictures; k += kThreads)
        if (!ws.drawSvgPicture(320, 240, picture(k), drawn[k])) ++failures;
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  for (int k = 0; k < kPictures; ++k) EXPECT_TRUE(drawn[k] == expected[k]) << "picture " << k;
}

}  // namespace
