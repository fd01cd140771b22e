// What the study report needs of Qt: its graphs as SVG documents and the system's browser.
#include <QDesktopServices>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_svg_writer.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_system.h"

bool QtWindowSystem::drawSvgPicture(int width, int height,
                                    const std::function<void(Surface&)>& draw, std::string& svg) {
  std::string error;
  return renderSvgDocument(width, height, draw, svg, error);
}

bool QtWindowSystem::openInBrowser(const std::string& path) {
  const QString file = QFileInfo(qtText(path)).absoluteFilePath();
  // The desktop's handler for the file's type (for an .html file, the user's browser) through
  // xdg-open, whose exit status says whether one was started: Qt's own opening starts it and
  // reports success whatever it then finds.
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  auto* process = new QProcess(QCoreApplication::instance());
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->start(opener, {file});
  if (!process->waitForStarted(5000)) {
    process->deleteLater();
    return false;
  }
  // An opener that is still running after a while has started the browser in its stead.
  if (!process->waitForFinished(8000)) return true;
  return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}
