// Spearman's rank sums for the kept rows of two whole columns, from each column's ascending
// order of its non-empty cells. With the order and the runs of equal values of a column
// known, the ranks of any subset of its rows follow from one count: a kept row whose value
// lies in the run of sorted positions [s, e) has, among the kept rows, the doubled mean rank
// P(s) + P(e) + 1, where P(k) counts the kept rows at sorted positions before k. Doubled ranks
// are whole numbers, so every sum below is exact and equals the sums of the sorted ranks.
#pragma once

#include <cstdint>
#include <span>

// One column's non-empty cells in ascending order (no NaN among them): the row of each sorted
// position and the bounds of the run of equal values it belongs to, and the sorted position
// of each row.
struct ColumnOrder {
  std::span<const int16_t> rows;
  std::span<const int16_t> runStart;  // first sorted position of the run
  std::span<const int16_t> runEnd;    // one past its last
  std::span<const int16_t> positions;  // per row; 0 for a row without a number
};

// positions[rows[k]] := k; 0 for every other of the rows entries of positions.
void findPositions(std::span<const int16_t> rows, std::span<int16_t> positions);

// Fills runStart and runEnd (as many entries as sorted) for the ascending values: a run holds
// values that compare equal (so -0 and +0 share one).
void findEqualRuns(std::span<const double> sorted, std::span<int16_t> runStart,
                   std::span<int16_t> runEnd);

struct KeptRankSums {
  int64_t tiesX = 0;  // sum of t^3 - t over the runs of t kept values of x
  int64_t tiesY = 0;
  int64_t fourTimesSquaredDifferences = 0;  // sum over kept rows of (2 rank x - 2 rank y)^2
};

// The sums over the rows r with kept[r] = 1 (kept has one entry per row of the columns).
// Work space: prefix of at least max(count) + 1 entries, twiceRanks as many as x's count.
KeptRankSums keptRankSums(const ColumnOrder& x, const ColumnOrder& y,
                          std::span<const int32_t> kept, std::span<int32_t> prefix,
                          std::span<int32_t> twiceRanks);
