// What the study report needs of Qt: its graphs as SVG documents and the system's browser.
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window_system.h"

bool QtWindowSystem::drawSvgPicture(int width, int height,
                                    const std::function<void(Surface&)>& draw, std::string& svg) {
  std::string error;
  return renderToImageBytes("svg", width, height, draw, svg, error);
}

bool QtWindowSystem::openInBrowser(const std::string& path) {
  // The desktop's handler for the file's type: for an .html file, the user's browser.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(qtText(path)).absoluteFilePath()));
}
