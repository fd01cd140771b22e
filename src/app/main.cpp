// velmora: the desktop program.
#include <QApplication>

#include <clocale>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/qt/qt_window_system.h"
#include "core/safe_output.h"
#include "resources/pictures.h"

int main(int argc, char** argv) {
  // Ended by a signal (the session closing, Ctrl+C in its terminal), the program leaves no
  // file half-written: the temporary files of its outputs are removed.
  installInterruptCleanup("velmora");
  QApplication application(argc, argv);
  // Qt takes the locale from the environment; numbers are read and written the C way.
  std::setlocale(LC_NUMERIC, "C");
  QtWindowSystem ws;
  for (const char* name : {kSplashPictureName, kIconName})
    ws.registerPicture(name, std::string(pictureSvg(name)));
  // One instance of every record, for the whole run.
  AppState state;
  return WinMain(ws, state);
}
