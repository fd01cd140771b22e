// Screens with more pixels than points: the build runs these tests once more with the toolkit's
// scale factor 2 (QT_SCALE_FACTOR=2); at a plain density they have nothing to show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include "app/settings.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_window_system.h"
#include "resources/knoppen_dialog.h"

namespace {

double screenDensity() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// A graph window counts in the screen's own pixels: its size, its paint surface and its clicks,
// so that a graph has all of the screen's pixels.
TEST(HighDensity, GraphWindowsCountInDevicePixels) {
  const double density = screenDensity();
  if (density == 1.0) GTEST_SKIP() << "a plain-density screen";
  QtWindowSystem ws;
  QSize sized, painted;
  QPoint clicked(-1, -1);
  ws.showGraphWindow(kNoWindow, [&](WindowHandle h, const WindowMessage& m) -> long {
    if (m.kind == WindowMessage::Kind::Size) sized = QSize(m.x, m.y);
    if (m.kind == WindowMessage::Kind::Paint && painted.isEmpty()) {
      painted = QSize(m.surface->width(), m.surface->height());
      QTimer::singleShot(0, [&ws, h] {
        QWidget* window = ws.widgetOf(h);
        const QPointF at(10, 20);  // in the toolkit's scaled units
        QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        ws.destroyWindow(h);
      });
    }
    if (m.kind == WindowMessage::Kind::RightButtonDown) clicked = QPoint(m.x, m.y);
    if (m.kind == WindowMessage::Kind::Destroy) ws.postQuitMessage(0);
    return 0;
  });
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * density;
  EXPECT_EQ(sized, screen);
  EXPECT_EQ(painted, screen);
  EXPECT_EQ(clicked, QPoint(static_cast<int>(10 * density), static_cast<int>(20 * density)));
}

// The panel fits the screen whole, however few points the screen has for it.
TEST(HighDensity, ThePanelFitsTheScreen) {
  if (screenDensity() == 1.0) GTEST_SKIP() << "a plain-density screen";
  AnalysisSettings settings;
  QRect shown;
  QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  QTimer::singleShot(0, [&] {
    // The panel leaves the other windows in use: it is a visible dialog, not a modal one.
    QDialog* panel = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "KNOPPEN" && d->isVisible())
        panel = d;
    ASSERT_NE(panel, nullptr);
    shown = panel->frameGeometry();
    panel->done(7);
  });
  const int result = runQtDialog(nullptr, knoppenDialog(),
                                 [&settings](DialogControls& d, const DialogMessage& m) {
                                   return KNOPPENPROC(settings, d, m);
                                 });
  EXPECT_EQ(result, 0);  // ended from outside: the procedure's result stays
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_TRUE(room.contains(shown)) << "room " << room.width() << "x" << room.height()
                                    << ", panel " << shown.width() << "x" << shown.height()
                                    << " at " << shown.x() << "," << shown.y();
}

}  // namespace
