#include "batch/version.h"

#include "platform/qt/qt_version.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif
#ifndef VELMORA_BUILD_DATE
#define VELMORA_BUILD_DATE "unknown"
#endif

std::string batchVersionText() {
  return std::string("velmora-batch ") + VELMORA_VERSION + "\nbuilt " + VELMORA_BUILD_DATE +
         ", Qt " + qtVersionText();
}
