#include "platform/qt/qt_dropped_file.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

std::string droppedLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile()).toStdString();
  return {};
}
