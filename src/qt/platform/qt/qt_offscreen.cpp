#include "platform/qt/qt_offscreen.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <clocale>

#include "platform/qt/qt_painter_surface.h"

namespace {

void chooseOffscreenPlatformWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Without a session Qt falls back to a shared runtime folder and says so on stderr; a private
// folder of our own keeps the batch's output to what it reports itself.
void providePrivateRuntimeFolder() {
  if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
  static QTemporaryDir runtime;
  if (!runtime.isValid()) return;
  QFile::setPermissions(runtime.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
}

}  // namespace

struct OffscreenGraphics::Application {
  int argc = 1;
  char name[16] = "velmora-batch";
  char* argv[2] = {name, nullptr};
  QGuiApplication application{argc, argv};
};

OffscreenGraphics::OffscreenGraphics() {
  if (QGuiApplication::instance()) return;
  chooseOffscreenPlatformWithoutDisplay();
  providePrivateRuntimeFolder();
  application_ = std::make_unique<Application>();
  // Qt takes the locale from the environment; numbers are written the C way.
  std::setlocale(LC_NUMERIC, "C");
}

OffscreenGraphics::~OffscreenGraphics() = default;

void paintForPicOnly(int width, int height, const std::function<void(Surface&)>& draw) {
  QImage image(1, 1, QImage::Format_RGB32);
  QPainter painter(&image);
  QtPainterSurface surface(painter, width, height);
  draw(surface);
}
