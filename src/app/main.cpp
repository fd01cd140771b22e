// velmora: the desktop program. For now it shows the control panel and ends with it.
#include <QApplication>

#include <clocale>

#include "app/settings.h"
#include "platform/qt/qt_dialog.h"
#include "resources/knoppen_dialog.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Qt takes the locale from the environment; numbers are read and written the C way.
  std::setlocale(LC_NUMERIC, "C");
  AnalysisSettings settings;
  resetAnalysisSettings(settings);
  runQtDialog(nullptr, knoppenDialog(), [&settings](DialogControls& dialog, const DialogMessage& m) {
    return KNOPPENPROC(settings, dialog, m);
  });
  return 0;
}
