// A top-level window whose events reach a window procedure as messages, and whose picture is
// what the procedure last painted on a buffer (so that a paint may run modal boxes safely).
// The main window's procedure also paints when the window is uncovered (exposed), and gets
// the files dropped on it. A graph window counts in device pixels (its size, its clicks, its
// paint), so that a graph on a high-density screen has all of the screen's pixels; the main
// window counts in the toolkit's scaled units.
#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QWidget>

class QLabel;
class QMenuBar;
class QToolButton;

#include "platform/window_system.h"

class QtProcWindow : public QWidget {
 public:
  enum class Style {
    Main,   // caption, system menu and sizing frame; no minimize or maximize box
    Graph,  // frameless, owned by another window, takes the keyboard
  };
  QtProcWindow(WindowHandle handle, WindowProc proc, Style style, QWidget* owner);

  WindowHandle handle() const { return handle_; }
  Style style() const { return style_; }

  // Hands the message to the procedure at once and returns its result; a Paint without a
  // surface repaints at once.
  long send(const WindowMessage& message);
  // Queues the message behind those already waiting; a Paint without a surface asks for a
  // repaint.
  void post(const WindowMessage& message);
  // Asks for a Paint; it comes once the messages waiting now have been handled, and several
  // requests give one Paint.
  void invalidate();
  // Paints now: the procedure draws on a fresh white buffer that then becomes the picture.
  void repaintNow();
  // Draws on the picture outside a Paint, or on the Paint's buffer during one.
  void drawOnWindow(const std::function<void(QPainter&)>& draw);

  // The main window shows the menus as a menu bar above its client area; a graph window
  // behind a small button in its top-left corner, which takes no keys (they keep closing
  // the window). A chosen entry reaches the procedure as MenuCommand.
  void setMenus(const std::vector<Menu>& menus);
  // A line in the status strip below the main window's client area.
  void showStatus(const QString& text);
  QMenuBar* menuBar() const { return menuBar_; }
  QToolButton* menuButton() const { return menuButton_; }
  QLabel* statusLine() const { return status_; }

  // Destroy is on its way: the procedure still gets messages, another destroy does nothing.
  void beginDestroy() { life_ = Life::Destroying; }
  bool destroying() const { return life_ == Life::Destroying; }
  // No message reaches the procedure any more, and the window is hidden.
  void retire();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  enum class Life { Open, Destroying, Retired };
  QImage whiteBuffer() const;
  // The client area in the units the procedure counts in.
  QSize clientSize() const;
  // Where the client area lies on the widget: below the menu bar, above the status line.
  QRect clientRect() const;
  void placeBars();
  double unitsPerPixel() const;

  WindowHandle handle_;
  WindowProc proc_;
  Style style_;
  Life life_ = Life::Open;
  QImage picture_;
  QPainter* painting_ = nullptr;  // the buffer's painter while a Paint runs
  bool repaintQueued_ = false;
  bool repaintAgain_ = false;  // asked for while a Paint ran
  QMenuBar* menuBar_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  QLabel* status_ = nullptr;
};
