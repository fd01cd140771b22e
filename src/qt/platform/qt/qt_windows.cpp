// The windows and loops of the Qt window system, with printing, the cursor, program starts,
// the current directory and the date.
#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QScreen>

#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_picture.h"
#include "platform/qt/qt_print_job.h"
#include "platform/qt/qt_proc_window.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_system.h"

namespace {
constexpr const char* kIconPicture = "ZELPO";
constexpr int kIconSize = 32;

std::string upperCase(const std::string& name) {
  return qtText(name).toUpper().toStdString();
}

QEvent::Type quitType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

struct QuitMessage : QEvent {
  explicit QuitMessage(int c) : QEvent(quitType()), code(c) {}
  int code;
};

// Receives the quit messages and hands their codes on.
class QuitTarget : public QObject {
 public:
  explicit QuitTarget(std::function<void(int)> onQuit) : onQuit_(std::move(onQuit)) {}
  bool event(QEvent* event) override {
    if (event->type() != quitType()) return QObject::event(event);
    onQuit_(static_cast<QuitMessage*>(event)->code);
    return true;
  }

 private:
  std::function<void(int)> onQuit_;
};
}  // namespace

struct QtWindowSystem::Windows {
  WindowHandle nextHandle = 1;
  // Live windows by handle; a window that Qt deleted with its owner reads as null.
  std::map<WindowHandle, QPointer<QtProcWindow>> open;
  // Destroyed windows whose deferred deletion may not have run yet.
  std::vector<QPointer<QtProcWindow>> retired;

  // Running loops, innermost last.
  std::vector<QEventLoop*> loops;
  // A quit message is queued like the other messages, so it ends the loop that takes it:
  // the innermost one running when its turn comes, as a nested loop that starts after the
  // quit was posted still takes it. Taken while none of these loops ran, it ends the next.
  std::optional<int> pendingQuit;
  QuitTarget quitTarget{[this](int code) {
    if (loops.empty())
      pendingQuit = code;
    else
      loops.back()->exit(code);
  }};

  bool busy = false;
  std::map<std::string, QtPicture> pictures;  // by upper-case name

  QtProcWindow* find(WindowHandle handle) const {
    auto it = open.find(handle);
    return it == open.end() ? nullptr : it->second.data();
  }

  // A window or box over the owner went away. The main window's procedure paints again, as
  // it does when uncovered: a window manager that keeps the windows' pictures sends no
  // expose of its own then.
  void uncovered(WindowHandle owner) const {
    QtProcWindow* window = find(owner);
    if (window && window->style() == QtProcWindow::Style::Main) window->invalidate();
  }

  WindowHandle add(WindowProc proc, QtProcWindow::Style style, QWidget* owner) {
    WindowHandle handle = nextHandle++;
    open[handle] = new QtProcWindow(handle, std::move(proc), style, owner);
    return handle;
  }

  // The window leaves without a word to its procedure. Deletion waits for the event loop,
  // since the window may be in the middle of one of its own events.
  void retire(WindowHandle handle) {
    QtProcWindow* window = find(handle);
    open.erase(handle);
    if (!window) return;
    window->retire();
    window->deleteLater();
    std::erase_if(retired, [](const QPointer<QtProcWindow>& w) { return w.isNull(); });
    retired.emplace_back(window);
  }
};

QtWindowSystem::QtWindowSystem() : windows_(std::make_unique<Windows>()) {
  // Loops end only by postQuitMessage; closing the last window must not end them all.
  QApplication::setQuitOnLastWindowClosed(false);
}

QtWindowSystem::~QtWindowSystem() {
  for (auto& [handle, window] : windows_->open) delete window.data();
  for (QPointer<QtProcWindow>& window : windows_->retired) delete window.data();
  if (windows_->busy) QApplication::restoreOverrideCursor();
}

QWidget* QtWindowSystem::widgetOf(WindowHandle window) const { return windows_->find(window); }

bool QtWindowSystem::registerPicture(const std::string& name, const std::string& data) {
  QtPicture picture(data);
  if (picture.isNull()) return false;
  windows_->pictures.insert_or_assign(upperCase(name), std::move(picture));
  return true;
}

WindowHandle QtWindowSystem::createMainWindow(WindowProc proc) {
  WindowHandle handle = windows_->add(std::move(proc), QtProcWindow::Style::Main, nullptr);
  QtProcWindow* window = windows_->find(handle);
  auto icon = windows_->pictures.find(kIconPicture);
  if (icon != windows_->pictures.end())
    window->setWindowIcon(QPixmap::fromImage(icon->second.toImage({kIconSize, kIconSize})));
  window->send({WindowMessage::Kind::Create});
  if (!windows_->find(handle)) return handle;  // destroyed while being created
  // Maximizing is the window manager's work; starting at the screen's size covers the screen
  // also where there is none (a bare virtual display).
  window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  window->showMaximized();
  window->repaintNow();
  return handle;
}

void QtWindowSystem::showGraphWindow(WindowHandle owner, WindowProc proc) {
  QWidget* ownerWidget = widgetOf(owner);
  WindowHandle handle = windows_->add(std::move(proc), QtProcWindow::Style::Graph, ownerWidget);
  QtProcWindow* window = windows_->find(handle);
  window->send({WindowMessage::Kind::Create});
  if (windows_->find(handle)) {
    QScreen* screen = ownerWidget ? ownerWidget->screen() : QGuiApplication::primaryScreen();
    window->setGeometry(screen->geometry());
    window->showFullScreen();
    window->activateWindow();
    window->setFocus();
    window->repaintNow();
  }
  runMessageLoop();
  // A quit from elsewhere can end the loop with the window still open. Its procedure refers
  // to the caller's records, so it must not outlive this call.
  windows_->retire(handle);
  windows_->uncovered(owner);
}

void QtWindowSystem::uncovered(WindowHandle owner) { windows_->uncovered(owner); }

int QtWindowSystem::runMessageLoop() {
  if (windows_->pendingQuit) {
    int code = *windows_->pendingQuit;
    windows_->pendingQuit.reset();
    return code;
  }
  QEventLoop loop;
  windows_->loops.push_back(&loop);
  int code = loop.exec();
  windows_->loops.pop_back();
  return code;
}

void QtWindowSystem::postQuitMessage(int exitCode) {
  QCoreApplication::postEvent(&windows_->quitTarget, new QuitMessage(exitCode));
}

void QtWindowSystem::postMessage(WindowHandle window, const WindowMessage& message) {
  if (QtProcWindow* w = windows_->find(window)) w->post(message);
}

long QtWindowSystem::sendMessage(WindowHandle window, const WindowMessage& message) {
  QtProcWindow* w = windows_->find(window);
  return w ? w->send(message) : 0;
}

void QtWindowSystem::destroyWindow(WindowHandle window) {
  QPointer<QtProcWindow> w = windows_->find(window);
  if (!w || w->destroying()) return;
  w->beginDestroy();
  w->send({WindowMessage::Kind::Destroy});
  windows_->retire(window);
}

void QtWindowSystem::invalidate(WindowHandle window) {
  if (QtProcWindow* w = windows_->find(window)) w->invalidate();
}

void QtWindowSystem::showMaximized(WindowHandle window) {
  QtProcWindow* w = windows_->find(window);
  if (w && !w->isMaximized()) w->showMaximized();
}

void QtWindowSystem::setWindowTitle(WindowHandle window, const std::string& title) {
  if (QtProcWindow* w = windows_->find(window)) w->setWindowTitle(qtText(title));
}

void QtWindowSystem::drawPicture(WindowHandle window, const std::string& picture, int width,
                                 int height) {
  QtProcWindow* w = windows_->find(window);
  auto it = windows_->pictures.find(upperCase(picture));
  if (!w || it == windows_->pictures.end()) return;
  const QtPicture& found = it->second;
  w->drawOnWindow([&](QPainter& painter) { found.draw(painter, QRect(0, 0, width, height)); });
}

std::unique_ptr<PrintJob> QtWindowSystem::beginPrint(WindowHandle owner,
                                                     const std::string& jobName,
                                                     const std::string& proposedFile) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(qtText(jobName));
  // The dialog proposes the printer's file name for printing to a file. Naming a PDF file
  // turns the printer to PDF output, which would preselect printing to a file; a machine
  // with a printer keeps that printer preselected.
  if (!proposedFile.empty()) {
    printer->setOutputFileName(qtText(proposedFile));
    if (!QPrinterInfo::defaultPrinter().isNull()) printer->setOutputFormat(QPrinter::NativeFormat);
  }
  QPrintDialog dialog(printer.get(), widgetOf(owner));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  uncovered(owner);
  if (!accepted) return nullptr;
  return QtPrintJob::start(std::move(printer));
}

bool QtWindowSystem::encodePicture(const std::string& format, int width, int height,
                                   const std::function<void(Surface&)>& draw, std::string& bytes,
                                   std::string& reason) {
  // The picture of a graph window has the density of that window's screen.
  double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  for (const auto& [handle, window] : windows_->open)
    if (window && window->style() == QtProcWindow::Style::Graph)
      ratio = window->devicePixelRatioF();
  return renderToImageBytes(format, width, height, draw, bytes, reason, ratio);
}

bool QtWindowSystem::setBusyCursor(bool busy) {
  bool wasBusy = windows_->busy;
  if (busy && !wasBusy) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!busy && wasBusy) QApplication::restoreOverrideCursor();
  windows_->busy = busy;
  return wasBusy;
}

int QtWindowSystem::startProgram(const std::string& program, const std::string& argument,
                                 const std::string& workingDirectory) {
  // The reasons a start fails are told apart before it is tried, because a detached start
  // reports only that it failed: errno values as the system's exec would give them.
  QFileInfo file(qtText(program));
  if (!file.exists()) return ENOENT;
  if (file.isDir() || !file.isExecutable()) return EACCES;
  QString directory = qtText(workingDirectory);
  if (!directory.isEmpty() && !QFileInfo(directory).isDir()) return ENOENT;
  // The started program's output is no part of this program's: it goes to the null device,
  // and it reads nothing from this program's input.
  QProcess process;
  process.setProgram(file.absoluteFilePath());
  process.setArguments({qtText(argument)});
  process.setWorkingDirectory(directory);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // A program that exists and may run but still does not start is no executable format.
  return process.startDetached() ? 0 : ENOEXEC;
}

std::string QtWindowSystem::currentDirectory() { return QDir::currentPath().toStdString(); }

bool QtWindowSystem::setCurrentDirectory(const std::string& directory) {
  return QDir::setCurrent(qtText(directory));
}

CalendarDate QtWindowSystem::today() {
  QDate date = QDate::currentDate();
  return {date.year(), date.month(), date.day()};
}
