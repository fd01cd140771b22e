#include "platform/qt/qt_version.h"

#include <QtGlobal>

std::string qtVersionText() {
  const std::string running = qVersion();
  if (running == QT_VERSION_STR) return running;
  return running + " (built with " QT_VERSION_STR ")";
}
