// The one main() of the Qt tests: every test in this executable may create widgets, so the
// QApplication lives for the whole run. The tests draw offscreen unless told otherwise, so
// that they (and the build's listing of them) need no display.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
