// The one-pass extraction against extractPair and the statistics' own sums (sumPairs), bit
// for bit.
#include "stats/pair_scan.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "random_columns.h"
#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "stats/rank_tests.h"
#include "stats/signed_ranks.h"
#include "stats_worksheet.h"

namespace {

uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

struct Options {
  const char* name;
  double maxX, maxY;
  int16_t xAxisLog, yAxisLog, xDataLog, yDataLog;
};

// Both ways of scanning: the vectors (where the processor has them) and the portable loop.
class PairScanning : public ::testing::TestWithParam<KernelInstructions> {};

TEST_P(PairScanning, KeepsAndSumsAsExtractionAndTheStatisticsDo) {
  const Options options[] = {
      {"defaults", 1e6, 1e6, 0, 0, 0, 0},
      {"max x and y", 8.0, 9.5, 0, 0, 0, 0},
      {"axis logs", 1e6, 1e6, 1, 1, 0, 0},
      {"x data log", 1e6, 1e6, 0, 0, 1, 0},
      {"both data logs, max y", 1e6, 7.0, 0, 1, 1, 1},
  };
  const CellKind kinds[] = {CellKind::Measured, CellKind::FewLevels, CellKind::WithNaN,
                            CellKind::WithInfinity, CellKind::Wide, CellKind::Constant};
  // Scanned rows (two fewer): vectors of eight and a remainder, a remainder alone, one row.
  for (const int rows : {700, 13, 9, 3}) {
    ColumnGenerator generate(3, static_cast<std::size_t>(rows) + 1);
    for (const Options& o : options) {
      for (const CellKind kindX : kinds) {
        for (const CellKind kindY : kinds) {
          Worksheet sheet = makeStatsWorksheet(rows + 1, 2);
          sheet.values[0] = generate.column(kindX, 0.05);
          sheet.values[1] = generate.column(kindY, 0.05);
          sheet.values[0][0] = sheet.values[1][0] = kEmptyCell;  // the label row
          sheet.lastDataRow = static_cast<int16_t>(rows - 3);  // the last rows are not scanned
          AnalysisSettings settings;
          settings.maxX = o.maxX;
          settings.maxY = o.maxY;
          settings.xAxisLog = o.xAxisLog;
          settings.yAxisLog = o.yAxisLog;
          settings.xDataLog = o.xDataLog;
          settings.yDataLog = o.yDataLog;
          const std::string where =
              std::string(o.name) + ", " + cellKindName(kindX) + " / " + cellKindName(kindY) +
              ", " + std::to_string(rows) + " rows";

          PairSample sample;
          Perturbation perturbation;
          extractPair(sheet, sample, perturbation, settings, 0, 1);
          const std::size_t n = static_cast<std::size_t>(sample.pointCount);
          const PairSums expected = sumPairs(sample.pointX, sample.pointY, sample.pointCount);
          std::vector<uint64_t> expectedKeys;
          for (std::size_t i = 0; i < n; ++i) {
            const double x = sample.pointX[i], y = sample.pointY[i];
            if (x - y != 0.0) expectedKeys.push_back(signedRankKey(x - y));
          }

          const std::size_t room = static_cast<std::size_t>(sheet.rowCount) + kScanRoom;
          std::vector<double> pointX(room), pointY(room);
          std::vector<int32_t> kept(room, 7);
          std::vector<uint64_t> keys(room);
          const PairScan scan = scanPair(sheet.values[0], sheet.values[1], sheet.lastDataRow,
                                         settings, pointX, pointY, kept, keys, GetParam());
          ASSERT_EQ(scan.sums.pointCount, sample.pointCount) << where;
          for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(bitsOf(pointX[i]), bitsOf(sample.pointX[i])) << where << ", point " << i;
            ASSERT_EQ(bitsOf(pointY[i]), bitsOf(sample.pointY[i])) << where << ", point " << i;
          }
          EXPECT_EQ(bitsOf(scan.sums.sumX), bitsOf(expected.sumX)) << where;
          EXPECT_EQ(bitsOf(scan.sums.sumY), bitsOf(expected.sumY)) << where;
          EXPECT_EQ(bitsOf(scan.sums.squaresX), bitsOf(expected.squaresX)) << where;
          EXPECT_EQ(bitsOf(scan.sums.squaresY), bitsOf(expected.squaresY)) << where;
          EXPECT_EQ(bitsOf(scan.sums.products), bitsOf(expected.products)) << where;
          EXPECT_EQ(scan.sums.constantX, expected.constantX) << where;
          EXPECT_EQ(scan.sums.constantY, expected.constantY) << where;
          EXPECT_EQ(scan.sums.finite, expected.finite) << where;
          EXPECT_EQ(scan.sums.equalDifferences, expected.equalDifferences) << where;
          if (expected.finite) {  // the paired t reads the largest magnitude of finite points only
            EXPECT_EQ(scan.sums.largest, expected.largest) << where;
          }
          EXPECT_EQ(std::vector<uint64_t>(keys.begin(), keys.begin() + scan.differenceCount),
                    expectedKeys)
              << where;
          if (!o.xDataLog && !o.yDataLog) {
            // The kept rows are the rows whose cells are the kept pairs.
            std::vector<double> rowMark(room);
            ASSERT_TRUE(markKeptRows(sheet.values[0], sheet.values[1], sheet.rowCount,
                                     sample.pointX, sample.pointY, sample.pointCount, rowMark));
            for (std::size_t r = 0; r < room; ++r)
              ASSERT_EQ(kept[r], r < static_cast<std::size_t>(sheet.rowCount) && rowMark[r] == 0.0)
                  << where << ", row " << r;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Instructions, PairScanning,
                         ::testing::Values(KernelInstructions::kWidest, KernelInstructions::kPortable),
                         [](const ::testing::TestParamInfo<KernelInstructions>& param) {
                           return param.param == KernelInstructions::kWidest ? "Widest"
                                                                           : "Portable";
                         });

}  // namespace
