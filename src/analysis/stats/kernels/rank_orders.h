// Spearman's rank sums for the kept rows of two whole columns, from each column's ascending
// order of its non-empty cells. With the order and the runs of equal values of a column
// known, the ranks of any subset of its rows follow from one count: a kept row whose value
// lies in the run of sorted positions [s, e) has, among the kept rows, the doubled mean rank
// P(s) + P(e) + 1, where P(k) counts the kept rows at sorted positions before k. With each
// row's run bounds at hand, both columns' ranks of a row are found in one pass over the rows.
// Doubled ranks are whole numbers, so every sum below is exact and equals the sums of the
// sorted ranks.
#pragma once

#include <cstdint>
#include <span>

// One column's non-empty cells in ascending order (no NaN among them): the row of each sorted
// position, and per row the bounds of the run of equal values its cell belongs to.
struct ColumnOrder {
  std::span<const int16_t> rows;
  std::span<const int16_t> runStartOfRow;  // first sorted position of the row's run
  std::span<const int16_t> runEndOfRow;    // one past its last; both 0 for a row without a number
};

// Fills runStart and runEnd (as many entries as sorted) for the ascending values: a run holds
// values that compare equal (so -0 and +0 share one).
void findEqualRuns(std::span<const double> sorted, std::span<int16_t> runStart,
                   std::span<int16_t> runEnd);

// startOfRow[rows[k]] := runStart[k] and endOfRow[rows[k]] := runEnd[k]; 0 for every other of
// the rows entries of startOfRow and endOfRow.
void findRunsOfRows(std::span<const int16_t> rows, std::span<const int16_t> runStart,
                    std::span<const int16_t> runEnd, std::span<int16_t> startOfRow,
                    std::span<int16_t> endOfRow);

struct KeptRankSums {
  int64_t tiesX = 0;  // sum of t^3 - t over the runs of t kept values of x
  int64_t tiesY = 0;
  int64_t fourTimesSquaredDifferences = 0;  // sum over kept rows of (2 rank x - 2 rank y)^2
};

// The sums over the rows r with kept[r] = 1 (kept has one entry per row of the columns; a
// kept row has numbers in both columns). Work space: prefixX and prefixY of at least x's and
// y's count + 1 entries.
KeptRankSums keptRankSums(const ColumnOrder& x, const ColumnOrder& y,
                          std::span<const int32_t> kept, std::span<int32_t> prefixX,
                          std::span<int32_t> prefixY);

// The same with prefixX and prefixY already filled: prefix[k] counts the kept rows at sorted
// positions before k (prefix[0] = 0, one entry more than the column's count).
KeptRankSums keptRankSumsOfCounts(const ColumnOrder& x, const ColumnOrder& y,
                                  std::span<const int32_t> kept,
                                  std::span<const int32_t> prefixX,
                                  std::span<const int32_t> prefixY);
