// The warnings about rows the options leave out of a pair, called directly.
#include "batch/left_out_warning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WarningCase {
  const char* name;
  LeftOutRows counts;
  bool xAxisLog, xDataLog, yAxisLog, yDataLog;
  double maxX, maxY;
  LimitsGiven given;
  int pairs;
  std::vector<std::string> lines;
};

LeftOutRows counts(int rows, int notNumbers, int aboveMaxX, int aboveMaxY, int xNotPositive,
                   int yNotPositive) {
  LeftOutRows c;
  c.rows = rows;
  c.notNumbers = notNumbers;
  c.aboveMaxX = aboveMaxX;
  c.aboveMaxY = aboveMaxY;
  c.xNotPositive = xNotPositive;
  c.yNotPositive = yNotPositive;
  return c;
}

const WarningCase kWarningCases[] = {
    {"nothing left out", counts(60, 0, 0, 0, 0, 0), false, false, false, false, 1e6, 1e6, {}, 1,
     {}},
    {"the default Max X", counts(60, 0, 41, 0, 0, 0), false, false, false, false, 1e6, 1e6, {}, 1,
     {"41 of 60 rows left out by --max-x 1E+06 (the default); give --max-x to change it"}},
    {"a given Max Y", counts(60, 0, 0, 3, 0, 0), false, false, false, false, 1e6, 250.5,
     {false, true}, 1, {"3 of 60 rows left out by --max-y 250.5"}},
    {"a given Max X of many digits", counts(9, 0, 1, 0, 0, 0), false, false, false, false,
     1234567.891, 1e6, {true, false}, 1, {"1 of 9 rows left out by --max-x 1.23457E+06"}},
    {"every reason, in order", counts(20, 2, 3, 4, 5, 6), true, true, false, true, 100, 0.001,
     {true, false}, 1,
     {"2 of 20 rows left out as non-numbers (a cell of the pair is empty or holds text)",
      "3 of 20 rows left out by --max-x 100",
      "4 of 20 rows left out by --max-y 0.001 (the default); give --max-y to change it",
      "5 of 20 rows left out by --x-axis-log and --x-data-log: x is not above 0",
      "6 of 20 rows left out by --y-data-log: y is not above 0"}},
    {"the axis alone", counts(8, 0, 0, 0, 0, 2), false, false, true, false, 1e6, 1e6, {}, 1,
     {"2 of 8 rows left out by --y-axis-log: y is not above 0"}},
    {"the rows of all pairs", counts(90, 5, 0, 0, 0, 0), false, false, false, false, 1e6, 1e6, {},
     3, {"5 of 90 rows of the 3 pairs left out as non-numbers (a cell of the pair is empty or "
         "holds text)"}},
};

class LeftOutWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(LeftOutWarningTest, OneLinePerReason) {
  const WarningCase& c = GetParam();
  AnalysisSettings settings;
  settings.xAxisLog = c.xAxisLog;
  settings.xDataLog = c.xDataLog;
  settings.yAxisLog = c.yAxisLog;
  settings.yDataLog = c.yDataLog;
  settings.maxX = c.maxX;
  settings.maxY = c.maxY;
  EXPECT_EQ(leftOutWarnings(c.counts, settings, c.given, c.pairs), c.lines) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftOutWarningTest, ::testing::ValuesIn(kWarningCases));

}  // namespace
