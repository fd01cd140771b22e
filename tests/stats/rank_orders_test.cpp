// Spearman's rank sums from the columns' orders against ranking the kept pairs after sorting.
#include "stats/kernels/rank_orders.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "random_columns.h"
#include "stats/rank_tests.h"
#include "stats/column_summary.h"
#include "stats/ranking.h"
#include "stats/kernels/sorting.h"

namespace {

struct Order {
  ColumnSummary summary;
  std::vector<int16_t> startOfRow, endOfRow;
  ColumnOrder view() const { return {summary.sortedRows, startOfRow, endOfRow}; }
};

Order orderOf(const std::vector<double>& cells) {
  Order o;
  EXPECT_TRUE(refreshColumnSummary(cells, static_cast<int16_t>(cells.size()), o.summary));
  std::vector<int16_t> runStart(o.summary.sorted.size()), runEnd(o.summary.sorted.size());
  findEqualRuns(o.summary.sorted, runStart, runEnd);
  // Stale entries, which the runs of the rows must overwrite.
  o.startOfRow.assign(cells.size(), 77);
  o.endOfRow.assign(cells.size(), 77);
  findRunsOfRows(o.summary.sortedRows, runStart, runEnd, o.startOfRow, o.endOfRow);
  return o;
}

// Tie sums and sum of squared rank differences as the rank correlation forms them: both
// variables sorted and ranked with rankWithTies, the pair kept together.
struct Reference {
  double tiesX, tiesY, d;
};

Reference bySorting(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> a = x, b = y;
  std::vector<double> scratchA(x.size()), scratchB(x.size());
  // Ranking x overwrites a with ranks, and the second sort carries these along with b, so a[i] and
  // b[i] end as the two ranks of one pair. For x = 3, 1, 2 and y = 1, 2, 3 the ranks of x arrive
  // as 3, 1, 2 and d = 4 + 1 + 1 = 6.
  sortPairs(a, b, scratchA, scratchB);
  const double tiesX = rankWithTies(a);
  sortPairs(b, a, scratchB, scratchA);
  const double tiesY = rankWithTies(b);
  double d = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return {tiesX, tiesY, d};
}

TEST(RankOrders, RunsOfEqualValuesTakeMinusAndPlusZeroTogether) {
  const std::vector<double> sorted{-1.0, -0.0, 0.0, 0.0, 2.0, 3.0, 3.0};
  std::vector<int16_t> start(sorted.size()), end(sorted.size());
  findEqualRuns(sorted, start, end);
  EXPECT_EQ(start, (std::vector<int16_t>{0, 1, 1, 1, 4, 5, 5}));
  // Each end is one past the run's last place: the three zeros at 1 to 3 share start 1 and end 4.
  EXPECT_EQ(end, (std::vector<int16_t>{1, 4, 4, 4, 5, 7, 7}));
}

TEST(RankOrders, SameSumsAsRankingTheSortedKeptPairs) {
  // NaN columns take the sorting path in the statistics and are not compared here.
  const CellKind kinds[] = {CellKind::Measured, CellKind::FewLevels, CellKind::Constant,
                            CellKind::WithInfinity, CellKind::Wide};
  std::mt19937 random(5);
  for (const std::size_t rows : {4u, 40u, 1000u, 4095u}) {
    ColumnGenerator generate(static_cast<unsigned>(rows) + 1, rows);
    for (const CellKind kindX : kinds) {
      for (const CellKind kindY : kinds) {
        for (const double keepShare : {1.0, 0.7, 0.1}) {
          const std::vector<double> a = generate.column(kindX, 0.05);
          const std::vector<double> b = generate.column(kindY, 0.05);
          const Order orderA = orderOf(a), orderB = orderOf(b);
          // Kept: rows with both numbers, of which a filter passes about keepShare.
          std::bernoulli_distribution passes(keepShare);
          std::vector<int32_t> kept(rows, 0);
          std::vector<double> x, y;
          for (std::size_t r = 0; r < rows; ++r) {
            if (a[r] == kEmptyCell || b[r] == kEmptyCell || !passes(random)) continue;
            kept[r] = 1;
            x.push_back(a[r]);
            y.push_back(b[r]);
          }
          std::vector<int32_t> prefixX(rows + 1, 999999), prefixY(rows + 1, 999999);  // stale
          const KeptRankSums sums =
              keptRankSums(orderA.view(), orderB.view(), kept, prefixX, prefixY);
          const Reference expected = bySorting(x, y);
          const std::string where = std::to_string(rows) + " rows, " + cellKindName(kindX) +
                                    " / " + cellKindName(kindY) + ", kept " +
                                    std::to_string(keepShare);
          EXPECT_EQ(static_cast<double>(sums.tiesX), expected.tiesX) << where;
          EXPECT_EQ(static_cast<double>(sums.tiesY), expected.tiesY) << where;
          EXPECT_EQ(std::bit_cast<uint64_t>(
                        static_cast<double>(sums.fourTimesSquaredDifferences) / 4.0),
                    std::bit_cast<uint64_t>(expected.d))
              << where;
        }
      }
    }
  }
}

}  // namespace
