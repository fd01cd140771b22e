#include "platform/qt/qt_proc_window.h"

#include <cmath>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/qt/qt_dropped_file.h"
#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_virtual_key.h"

namespace {

QEvent::Type postedMessageType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

QEvent::Type repaintType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

struct PostedMessage : QEvent {
  explicit PostedMessage(const WindowMessage& m) : QEvent(postedMessageType()), message(m) {}
  WindowMessage message;
};

bool isRepaintRequest(const WindowMessage& message) {
  return message.kind == WindowMessage::Kind::Paint && message.surface == nullptr;
}

Qt::WindowFlags flagsOf(QtProcWindow::Style style) {
  if (style == QtProcWindow::Style::Graph) return Qt::Window | Qt::FramelessWindowHint;
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowCloseButtonHint;
}

}  // namespace

QtProcWindow::QtProcWindow(WindowHandle handle, WindowProc proc, Style style, QWidget* owner)
    : QWidget(owner, flagsOf(style)), handle_(handle), proc_(std::move(proc)), style_(style) {
  // The buffer covers every pixel: no background erase under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  if (style == Style::Graph) setFocusPolicy(Qt::StrongFocus);
  if (style == Style::Main) {
    setAcceptDrops(true);
    // Uncovering reaches the toolkit's window, not the widget: watched there.
    winId();
    if (QWindow* window = windowHandle()) window->installEventFilter(this);
  }
}

long QtProcWindow::send(const WindowMessage& message) {
  if (life_ == Life::Retired) return 0;
  if (isRepaintRequest(message)) {
    repaintNow();
    return 0;
  }
  return proc_(handle_, message);
}

void QtProcWindow::post(const WindowMessage& message) {
  if (isRepaintRequest(message)) {
    invalidate();
    return;
  }
  QCoreApplication::postEvent(this, new PostedMessage(message));
}

void QtProcWindow::invalidate() {
  if (repaintQueued_) return;
  repaintQueued_ = true;
  // Low priority: like a window system's paint message, it waits for the other messages.
  QCoreApplication::postEvent(this, new QEvent(repaintType()), Qt::LowEventPriority);
}

double QtProcWindow::unitsPerPixel() const {
  return style_ == Style::Graph ? devicePixelRatioF() : 1.0;
}

QSize QtProcWindow::clientSize() const {
  const double ratio = unitsPerPixel();
  return QSize(static_cast<int>(std::lround(width() * ratio)),
               static_cast<int>(std::lround(height() * ratio)));
}

QImage QtProcWindow::whiteBuffer() const {
  qreal ratio = devicePixelRatioF();
  QImage buffer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  buffer.setDevicePixelRatio(ratio);
  buffer.fill(Qt::white);
  return buffer;
}

void QtProcWindow::repaintNow() {
  repaintQueued_ = false;
  if (life_ == Life::Retired) return;
  // A Paint that runs a modal box lets other events in; a repaint asked for meanwhile
  // follows this one instead of running inside it.
  if (painting_) {
    repaintAgain_ = true;
    return;
  }
  QImage buffer = whiteBuffer();
  const double ratio = buffer.devicePixelRatio();
  const bool devicePixels = unitsPerPixel() != 1.0;
  if (devicePixels) {
    // Painted pixel for pixel; fonts given in points grow with the pixel density.
    buffer.setDevicePixelRatio(1.0);
    buffer.setDotsPerMeterX(static_cast<int>(std::lround(buffer.dotsPerMeterX() * ratio)));
    buffer.setDotsPerMeterY(static_cast<int>(std::lround(buffer.dotsPerMeterY() * ratio)));
  }
  {
    QPainter painter(&buffer);
    const QSize client = clientSize();
    QtPainterSurface surface(painter, client.width(), client.height());
    painting_ = &painter;
    WindowMessage paint;
    paint.kind = WindowMessage::Kind::Paint;
    paint.surface = &surface;
    proc_(handle_, paint);
    painting_ = nullptr;
  }
  if (devicePixels) buffer.setDevicePixelRatio(ratio);
  picture_ = std::move(buffer);
  update();
  if (repaintAgain_) {
    repaintAgain_ = false;
    invalidate();
  }
}

void QtProcWindow::drawOnWindow(const std::function<void(QPainter&)>& draw) {
  if (painting_) {
    draw(*painting_);
    return;
  }
  if (picture_.size() != size() * devicePixelRatioF()) picture_ = whiteBuffer();
  QPainter painter(&picture_);
  draw(painter);
  update();
}

void QtProcWindow::retire() {
  life_ = Life::Retired;
  hide();
}

bool QtProcWindow::event(QEvent* event) {
  if (event->type() == postedMessageType()) {
    send(static_cast<PostedMessage*>(event)->message);
    return true;
  }
  if (event->type() == repaintType()) {
    // Stale when a direct repaint came first.
    if (repaintQueued_) repaintNow();
    return true;
  }
  return QWidget::event(event);
}

bool QtProcWindow::eventFilter(QObject* watched, QEvent* event) {
  // The main window's procedure paints (and sets its title) whenever it is uncovered. A graph
  // window only shows its buffer again: its paint may save a file and report failures in
  // boxes over the window, which would uncover it again without end.
  if (event->type() == QEvent::Expose && watched == windowHandle() && life_ == Life::Open &&
      windowHandle()->isExposed())
    invalidate();
  return QWidget::eventFilter(watched, event);
}

void QtProcWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedLocalFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void QtProcWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!droppedLocalFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void QtProcWindow::dropEvent(QDropEvent* event) {
  const std::string file = droppedLocalFile(event->mimeData());
  if (file.empty()) return;
  event->acceptProposedAction();
  WindowMessage drop;
  drop.kind = WindowMessage::Kind::DropFile;
  drop.file = file;
  send(drop);
}

void QtProcWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, picture_);
}

void QtProcWindow::resizeEvent(QResizeEvent*) {
  WindowMessage size;
  size.kind = WindowMessage::Kind::Size;
  const QSize client = clientSize();
  size.x = client.width();
  size.y = client.height();
  send(size);
  invalidate();
}

void QtProcWindow::closeEvent(QCloseEvent* event) {
  // The procedure decides whether the window goes.
  event->ignore();
  send({WindowMessage::Kind::Close});
}

void QtProcWindow::mousePressEvent(QMouseEvent* event) {
  WindowMessage press;
  if (event->button() == Qt::LeftButton)
    press.kind = WindowMessage::Kind::LeftButtonDown;
  else if (event->button() == Qt::RightButton)
    press.kind = WindowMessage::Kind::RightButtonDown;
  else
    return;
  const QPointF at = event->position() * unitsPerPixel();
  press.x = static_cast<int>(std::lround(at.x()));
  press.y = static_cast<int>(std::lround(at.y()));
  send(press);
}

void QtProcWindow::keyPressEvent(QKeyEvent* event) {
  WindowMessage key;
  key.kind = WindowMessage::Kind::KeyDown;
  key.id = virtualKeyOf(event->key(), event->modifiers());
  send(key);
}
