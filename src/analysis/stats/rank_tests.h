// The rank tests of a pair: Spearman rank correlation (tie-corrected) and the Wilcoxon
// matched-pairs signed-rank test on the kept pairs; the Mann-Whitney rank-sum test on the two
// whole worksheet columns. Every p is two-tailed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "stats/column_summary.h"
#include "stats/kernels/key_sort.h"
#include "stats/pair_result.h"

// Obtains one work array of count doubles for the rank correlation (arrayNumber 1 for the
// first, 2 for the second); a null result means the memory is not available.
using WorkArraySource = std::unique_ptr<double[]> (*)(std::size_t count, int arrayNumber);

// The free store, without throwing.
std::unique_ptr<double[]> obtainWorkArray(std::size_t count, int arrayNumber);

// The kept pairs found as rows of their two whole columns (markKeptRows), with the current
// summaries of both columns: the rank correlation then takes the order of each variable from
// the summaries instead of sorting the pairs.
struct KeptRows {
  const ColumnSummary* summaryX = nullptr;
  const ColumnSummary* summaryY = nullptr;
  // One entry per row of the summaries: -1 for a row without a kept pair, 0 for one with;
  // the ranks of the kept rows are written over them.
  std::span<double> rowRanksX;
  std::span<double> rowRanksY;  // work space of as many entries
};

// Walks rows 0 .. rows-1 upwards and marks in rowMark (0 kept, -1 not) rows whose two
// non-empty cells are, bit for bit, the next of the pairs x[k], y[k]. True when all n pairs
// were found so: then the pairs are exactly the cells of the marked rows, whatever filter
// chose them. False when they are no such subsequence of the columns (transformed or
// perturbed values).
bool markKeptRows(std::span<const double> columnX, std::span<const double> columnY,
                  int16_t rows, std::span<const double> x, std::span<const double> y,
                  int16_t n, std::span<double> rowMark);

// spearmanR and spearmanP of x[0 .. n-1] against y[0 .. n-1] (n >= 4); the scratch arrays
// (at least n doubles each) serve the sorts. With kept (the pairs found as column rows) the
// order comes from the column summaries instead, with the same bits. Returns 0, or the number
// of the work array that could not be had: then spearmanR is kNotComputedMarker, spearmanP
// is untouched and nothing stays allocated.
int spearmanCorrelation(std::span<const double> x, std::span<const double> y, int16_t n,
                        WorkArraySource source, std::span<double> scratchX,
                        std::span<double> scratchY, PairResult& result,
                        const KeptRows* kept = nullptr);

// spearmanR and spearmanP of n pairs from the tie sums of both variables and the sum d of the
// squared rank differences (kNotComputedMarker in spearmanR for n < 4).
void spearmanFromRankSums(int16_t n, double tiesX, double tiesY, double d, PairResult& result);

// wilcoxonZ (<= 0, no continuity or tie correction) and wilcoxonP of x[i] against y[i] for
// i < n: the non-zero differences as keys (at least n entries), sorted by sorter.
void wilcoxonSignedRank(std::span<const double> x, std::span<const double> y, int16_t n,
                        std::span<uint64_t> keys, const KeySorter& sorter, PairResult& result);

// mannWhitneyZ (negative when the x column holds the smaller values) and mannWhitneyP from the
// non-empty cells of rows 0 .. rows-1 of both columns; work arrays of 2·rows doubles.
void mannWhitney(std::span<const double> columnX, std::span<const double> columnY, int16_t rows,
                 std::span<double> workX, std::span<double> workY, PairResult& result);

// mannWhitneyZ and mannWhitneyP of two samples already in ascending order.
void mannWhitneyOfSorted(std::span<const double> sortedX, std::span<const double> sortedY,
                         PairResult& result);

// mannWhitneyZ and mannWhitneyP from the pooled rank sum of the countX values of the x column
// among the countX + countY values of both (z 0 for fewer than two values in all).
void mannWhitneyFromRankSum(double rankSumX, std::size_t countX, std::size_t countY,
                            PairResult& result);
