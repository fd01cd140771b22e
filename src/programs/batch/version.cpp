#include "batch/version.h"

#include "core/build_identity.h"
#include "platform/qt/qt_version.h"

std::string batchVersionText() {
  return std::string("velmora-batch ") + buildVersion() + "\nbuilt " + buildDate() +
         ", revision " + buildRevision() + ", Qt " + qtVersionText();
}
