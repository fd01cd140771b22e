// The one main() of the Qt tests: every test in this executable may create widgets, so the
// QApplication lives for the whole run (under QT_QPA_PLATFORM=offscreen when headless).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
