// velmora: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_state.h"
#include "app/main_window.h"
#include "platform/qt/qt_window_system.h"
#include "core/build_identity.h"
#include "core/safe_output.h"
#include "resources/pictures.h"

namespace {

// velmora [FILE]: the worksheet to load at start, if any. --help and --version answer and
// end the program, as does a command line it cannot read.
std::string worksheetNamedOnCommandLine(const QApplication& application) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Compares two measurement methods: statistics and graphs of worksheet column pairs.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument("file", "A worksheet to load at start, as Load does.", "[FILE]");
  parser.process(application);
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    std::fputs("velmora: one worksheet at a time\n", stderr);
    std::exit(2);
  }
  return files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // Ended by a signal (the session closing, Ctrl+C in its terminal), the program leaves no
  // file half-written: the temporary files of its outputs are removed.
  installInterruptCleanup("velmora");
  QApplication application(argc, argv);
  QApplication::setApplicationName("velmora");
  QApplication::setApplicationVersion(QString::fromStdString(buildIdentityText()));
  // Qt takes the locale from the environment; numbers are read and written the C way.
  std::setlocale(LC_NUMERIC, "C");
  // One instance of every record, for the whole run.
  AppState state;
  state.flags.fileToLoad = worksheetNamedOnCommandLine(application);
  QtWindowSystem ws;
  for (const char* name : {kSplashPictureName, kIconName})
    ws.registerPicture(name, std::string(pictureSvg(name)));
  return WinMain(ws, state);
}
