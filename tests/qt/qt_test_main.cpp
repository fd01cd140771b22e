// The one main() of the Qt tests: every test in this executable may create widgets, so the
// QApplication lives for the whole run. The tests draw offscreen unless told otherwise, so
// that they (and the build's listing of them) need no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The options the program keeps go to a folder of this run, never to the user's own.
  const QString settings = QDir::tempPath() + "/velmora-qt-tests-" + QString::number(QCoreApplication::applicationPid());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
  QSettings(QSettings::IniFormat, QSettings::UserScope, "velmora", "velmora").clear();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  QDir(settings).removeRecursively();
  return result;
}
