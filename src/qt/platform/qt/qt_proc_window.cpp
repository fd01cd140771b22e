#include "platform/qt/qt_proc_window.h"

#include <cmath>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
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

QRect QtProcWindow::clientRect() const {
  const int top = menuBar_ ? menuBar_->sizeHint().height() : 0;
  const int bottom = status_ ? status_->sizeHint().height() : 0;
  return QRect(0, top, width(), std::max(1, height() - top - bottom));
}

QSize QtProcWindow::clientSize() const {
  const double ratio = unitsPerPixel();
  const QRect client = clientRect();
  return QSize(static_cast<int>(std::lround(client.width() * ratio)),
               static_cast<int>(std::lround(client.height() * ratio)));
}

void QtProcWindow::placeBars() {
  if (menuBar_) menuBar_->setGeometry(0, 0, width(), menuBar_->sizeHint().height());
  if (status_) {
    const int h = status_->sizeHint().height();
    status_->setGeometry(0, height() - h, width(), h);
  }
  if (menuButton_) menuButton_->move(4, 4);
}

namespace {

void addEntries(QMenu* menu, const std::vector<MenuEntry>& entries, QtProcWindow* window) {
  for (const MenuEntry& entry : entries) {
    if (entry.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(entry.text));
    action->setEnabled(entry.enabled);
    action->setProperty("menuId", entry.id);
    if (!entry.shortcut.empty()) {
      action->setShortcut(QKeySequence(QString::fromStdString(entry.shortcut)));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    const WindowMessage command{WindowMessage::Kind::MenuCommand, entry.id, 0, 0, nullptr,
                                entry.file};
    QObject::connect(action, &QAction::triggered, window,
                     [window, command] { window->send(command); });
  }
}

}  // namespace

void QtProcWindow::setMenus(const std::vector<Menu>& menus) {
  if (style_ == Style::Main) {
    const QSize before = clientSize();
    if (!menuBar_) {
      menuBar_ = new QMenuBar(this);
      menuBar_->setNativeMenuBar(false);
    }
    menuBar_->clear();
    for (const Menu& m : menus) addEntries(menuBar_->addMenu(QString::fromStdString(m.title)), m.entries, this);
    menuBar_->show();
    placeBars();
    if (clientSize() != before) resizeEvent(nullptr);
    return;
  }
  if (!menuButton_) {
    menuButton_ = new QToolButton(this);
    menuButton_->setText(QStringLiteral("\u2630"));
    menuButton_->setToolTip(tr("Undo a deletion, copy or save the graph"));
    menuButton_->setFocusPolicy(Qt::NoFocus);
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    menuButton_->setAutoRaise(true);
  }
  auto* menu = new QMenu(menuButton_);
  for (const Menu& m : menus) addEntries(menu, m.entries, this);
  if (QMenu* old = menuButton_->menu()) old->deleteLater();
  menuButton_->setMenu(menu);
  menuButton_->adjustSize();
  placeBars();
  menuButton_->show();
}

void QtProcWindow::showStatus(const QString& text) {
  if (style_ != Style::Main) return;
  if (!status_) {
    const QSize before = clientSize();
    status_ = new QLabel(this);
    status_->setObjectName("statusLine");
    status_->setTextFormat(Qt::PlainText);
    status_->setContentsMargins(6, 2, 6, 2);
    status_->setAutoFillBackground(true);
    status_->setText(QStringLiteral(" "));
    status_->show();
    placeBars();
    if (clientSize() != before) resizeEvent(nullptr);
  }
  status_->setText(text.isEmpty() ? QStringLiteral(" ") : text);
}

QImage QtProcWindow::whiteBuffer() const {
  qreal ratio = devicePixelRatioF();
  QImage buffer(clientRect().size() * ratio, QImage::Format_ARGB32_Premultiplied);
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
  if (picture_.size() != clientRect().size() * devicePixelRatioF()) picture_ = whiteBuffer();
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
  painter.drawImage(clientRect().topLeft(), picture_);
}

void QtProcWindow::resizeEvent(QResizeEvent*) {
  placeBars();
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
  const QPointF at = (event->position() - QPointF(clientRect().topLeft())) * unitsPerPixel();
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
