// The reasons counted for rows that extraction leaves out, and their agreement with it.
#include "stats/left_out_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/pair_extraction.h"
#include "stats_worksheet.h"

namespace {

constexpr double E = kEmptyCell;

// Ten rows, each meant for one reason (worked by hand against the rules of extraction).
//   row:   1    2    3    4    5     6     7    8    9    10
const std::vector<double> kX = {1.0, 2.0, E, 3.0, 2e6, 4.0, -1.0, 5.0, 2e6, E};
const std::vector<double> kY = {1.0, 2.0, 3.0, E, 1.0, 3e6, 1.0, -2.0, E, E};

struct ReasonCase {
  const char* what;
  int16_t xAxisLog, yAxisLog, xDataLog, yDataLog;
  double maxX, maxY;
  LeftOutRows expected;  // rows, notNumbers, aboveMaxX, aboveMaxY, xNotPositive, yNotPositive
};

const ReasonCase kCases[] = {
    // Row 10 has no number at all and is not a row of the pair; rows 3, 4, 9 lack one.
    {"default limits", 0, 0, 0, 0, 1e6, 1e6, {9, 3, 1, 1, 0, 0}},
    {"limits raised", 0, 0, 0, 0, 1e7, 1e7, {9, 3, 0, 0, 0, 0}},
    {"log x axis", 1, 0, 0, 0, 1e6, 1e6, {9, 3, 1, 1, 1, 0}},
    {"log y data", 0, 0, 0, 1, 1e6, 1e6, {9, 3, 1, 1, 0, 1}},
    {"every logarithm", 1, 1, 1, 1, 1e6, 1e6, {9, 3, 1, 1, 1, 1}},
    // A row above both limits counts under Max X only.
    {"tiny limits", 0, 0, 0, 0, 0.5, 0.5, {9, 3, 5, 1, 0, 0}},
};

TEST(LeftOutRows, EachRowCountsOnceUnderItsFirstReasonAndKeptMatchesExtraction) {
  Worksheet sheet = makeStatsWorksheet(12, 2);
  fillColumn(sheet, 0, kX);
  fillColumn(sheet, 1, kY);
  sheet.lastDataRow = 10;
  for (const ReasonCase& c : kCases) {
    SCOPED_TRACE(c.what);
    AnalysisSettings settings;
    settings.xAxisLog = c.xAxisLog;
    settings.yAxisLog = c.yAxisLog;
    settings.xDataLog = c.xDataLog;
    settings.yDataLog = c.yDataLog;
    settings.maxX = c.maxX;
    settings.maxY = c.maxY;
    const LeftOutRows got = countLeftOutRows(sheet, settings, 0, 1);
    EXPECT_EQ(got.rows, c.expected.rows);
    EXPECT_EQ(got.notNumbers, c.expected.notNumbers);
    EXPECT_EQ(got.aboveMaxX, c.expected.aboveMaxX);
    EXPECT_EQ(got.aboveMaxY, c.expected.aboveMaxY);
    EXPECT_EQ(got.xNotPositive, c.expected.xNotPositive);
    EXPECT_EQ(got.yNotPositive, c.expected.yNotPositive);

    PairSample sample;
    Perturbation perturbation;
    extractPair(sheet, sample, perturbation, settings, 0, 1);
    EXPECT_EQ(got.kept(), sample.pointCount);
  }
}

bool sameCounts(const LeftOutRows& a, const LeftOutRows& b) {
  return a.rows == b.rows && a.notNumbers == b.notNumbers && a.aboveMaxX == b.aboveMaxX &&
         a.aboveMaxY == b.aboveMaxY && a.xNotPositive == b.xNotPositive &&
         a.yNotPositive == b.yNotPositive;
}

TEST(LeftOutRows, TheColumnCounterCountsAsTheRowScan) {
  // Generated columns over 150 rows (three 64-row words, the last one part full) with every
  // kind of cell: empty, negative, zero, small, above the limits, NaN.
  constexpr int kRows = 150, kColumns = 6;
  Worksheet sheet = makeStatsWorksheet(kRows + 1, kColumns);
  const double kinds[] = {E, -3.0, 0.0, 2.5, 2e6, 7e5, std::nan(""), 40.0};
  for (int c = 0; c < kColumns; ++c) {
    std::vector<double> cells;
    for (int r = 0; r < kRows; ++r) cells.push_back(kinds[(r * (c + 3) + r / 7) % 8]);
    fillColumn(sheet, c, cells);
  }
  for (int variant = 0; variant < 16; ++variant) {
    AnalysisSettings settings;
    settings.xAxisLog = variant & 1;
    settings.yDataLog = (variant >> 1) & 1;
    settings.maxX = variant & 4 ? 1e6 : 30.0;
    settings.maxY = variant & 8 ? 1e6 : 1.0;
    const LeftOutRowCounter counter(sheet, settings);
    for (int16_t x = 0; x < kColumns; ++x)
      for (int16_t y = 0; y < kColumns; ++y)
        EXPECT_TRUE(sameCounts(counter.count(x, y), countLeftOutRows(sheet, settings, x, y)))
            << "variant " << variant << " columns " << x << ", " << y;
  }
}

TEST(LeftOutRows, SumsAddUp) {
  LeftOutRows a{10, 1, 2, 3, 0, 1}, b{5, 0, 1, 0, 2, 0};
  a += b;
  EXPECT_EQ(a.rows, 15);
  EXPECT_EQ(a.kept(), 15 - 1 - 3 - 3 - 2 - 1);
}

}  // namespace
