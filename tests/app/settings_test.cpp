/*
 * Checks that resetAnalysisSettings brings a settings object back to its defaults after several
 * fields were changed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/settings.h"

TEST(AnalysisSettings, ResetRestoresEveryDefault) {
  AnalysisSettings s;
  s.testMode = TestMode::Paired;
  s.iterations = 21;
  std::strcpy(s.editorName, "GEDIT");
  // One changed character is enough to make the name non-empty; the reset must empty it again.
  s.picOutputName[0] = 'X';
  resetAnalysisSettings(s);
  EXPECT_EQ(s.testMode, TestMode::Regression);
  EXPECT_EQ(s.iterations, 200);
  EXPECT_EQ(s.regressionLine, 1);
  EXPECT_EQ(s.identityLine, 1);
  EXPECT_EQ(s.confidenceBands, 0);
  EXPECT_DOUBLE_EQ(s.maxX, 1000000.0);
  EXPECT_DOUBLE_EQ(s.randomizePercent, 10.0);
  EXPECT_STREQ(s.editorName, "WRITE.EXE");
  EXPECT_STREQ(s.picOutputName, "");
}
