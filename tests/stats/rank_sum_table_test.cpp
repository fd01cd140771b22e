// The Mann-Whitney rank sums of every pair from one sweep against ranking each pooled pair.
#include "stats/kernels/rank_sum_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "random_columns.h"
#include "stats/ranking.h"
#include "stats/kernels/sorting.h"
#include "worksheet/worksheet.h"

namespace {

// Sum of the pooled ranks of x's values, as the test on two whole columns forms it: pooled,
// labelled, sorted and ranked with rankWithTies.
double pooledRankSumBySorting(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> values, labels;
  for (double v : x) values.push_back(v), labels.push_back(0.0);
  for (double v : y) values.push_back(v), labels.push_back(1.0);
  std::vector<double> scratchA(values.size()), scratchB(values.size());
  sortPairs(values, labels, scratchA, scratchB);
  rankWithTies(values);
  double sum = 0.0;
  for (std::size_t i = 0; i < values.size(); ++i) sum += labels[i] == 0.0 ? values[i] : 0.0;
  return sum;
}

std::vector<double> sortedNumbers(const std::vector<double>& cells) {
  std::vector<double> numbers;
  for (double v : cells)
    if (v != kEmptyCell) numbers.push_back(v);
  std::vector<double> scratch(numbers.size());
  sortValues(numbers, scratch);
  return numbers;
}

TEST(RankSumTable, SameRankSumsAsEachPooledPairWhateverTheParts) {
  const std::size_t rows = 600;
  ColumnGenerator generate(11, rows);
  // Every kind but NaN (those columns are merged pair by pair), plus an empty column and one
  // of a single value.
  std::vector<std::vector<double>> columns;
  for (const CellKind kind : {CellKind::Measured, CellKind::FewLevels, CellKind::Constant,
                              CellKind::WithInfinity, CellKind::Wide, CellKind::Measured,
                              CellKind::FewLevels})
    columns.push_back(sortedNumbers(generate.column(kind, 0.1)));
  columns.push_back({});
  columns.push_back({-0.0});
  for (int c = 0; c < 12; ++c) columns.push_back(sortedNumbers(generate.column(CellKind::Measured, 0.3)));
  std::vector<std::span<const double>> spans(columns.begin(), columns.end());

  for (const int parts : {1, 2, 7, 40}) {
    RankSumTable table;
    ASSERT_TRUE(table.build(spans, parts));
    ASSERT_EQ(table.columnCount(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
      for (std::size_t j = 0; j < columns.size(); ++j) {
        if (i == j) continue;
        EXPECT_EQ(table.rankSum(i, j), pooledRankSumBySorting(columns[i], columns[j]))
            << parts << " parts, columns " << i << ", " << j;
      }
  }
}

}  // namespace
