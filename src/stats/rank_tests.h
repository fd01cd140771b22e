// The rank and location tests of a pair: Spearman rank correlation (tie-corrected), paired
// t-test, Wilcoxon matched-pairs signed-rank test on the kept pairs; Mann-Whitney rank-sum
// test and unpaired (Welch) t-test on the two whole worksheet columns. Every p is two-tailed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "stats/pair_result.h"
#include "worksheet/column_summary.h"

// Obtains one work array of count doubles for the rank correlation (arrayNumber 1 for the
// first, 2 for the second); a null result means the memory is not available.
using WorkArraySource = std::unique_ptr<double[]> (*)(std::size_t count, int arrayNumber);

// The free store, without throwing.
std::unique_ptr<double[]> obtainWorkArray(std::size_t count, int arrayNumber);

// Sorts a[1 .. n] ascending (numeric order; -0 just before +0) and moves b[1 .. n] with it;
// scratchA and scratchB (at least n doubles each, from index 0) are overwritten.
void sortPairs(int n, std::span<double> a, std::span<double> b, std::span<double> scratchA,
               std::span<double> scratchB);

// Sorts a[1 .. n] ascending like sortPairs, with nothing carried along.
void sortValues(int n, std::span<double> a, std::span<double> scratch);

// Replaces the ascending w[1 .. n] by its ranks, tied values by their mean rank; returns
// the tie sum over the groups of t equal values, sum of t^3 - t.
double rankWithTies(int n, std::span<double> w);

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

// pairedT (positive when x is larger on average) and pairedP of x[i] against y[i], n >= 2.
void pairedTTest(std::span<const double> x, std::span<const double> y, int16_t n,
                 PairResult& result);

// wilcoxonZ (<= 0, no continuity or tie correction) and wilcoxonP; work arrays of at least
// 2·n + 1 doubles.
void wilcoxonSignedRank(std::span<const double> x, std::span<const double> y, int16_t n,
                        std::span<double> workX, std::span<double> workY, PairResult& result);

// mannWhitneyZ (negative when the x column holds the smaller values) and mannWhitneyP from the
// non-empty cells of rows 0 .. rows-1 of both columns; work arrays of 2·rows + 1 doubles.
void mannWhitney(std::span<const double> columnX, std::span<const double> columnY, int16_t rows,
                 std::span<double> workX, std::span<double> workY, PairResult& result);

// mannWhitneyZ and mannWhitneyP of two samples already in ascending order.
void mannWhitneyOfSorted(std::span<const double> sortedX, std::span<const double> sortedY,
                         PairResult& result);

// unpairedT, unpairedP (Welch-Satterthwaite df), unpairedNx and unpairedNy from the non-empty
// cells of rows 0 .. rows-1; work arrays of rows + 1 doubles.
void unpairedTTest(std::span<const double> columnX, std::span<const double> columnY,
                   int16_t rows, std::span<double> workX, std::span<double> workY,
                   PairResult& result);

// Makes summary describe the non-empty cells of rows 0 .. rows-1 of column, unless it already
// was made from these very cells; a fresh one costs a sort, a current one a comparison of the
// column with the summary's copy. Returns false, the summary left not ready, when the memory
// for it cannot be had.
bool refreshColumnSummary(std::span<const double> column, int16_t rows, ColumnSummary& summary);

// Whether welchTTest may take the means and variances that meanAndVariance gave for the two
// samples: false when squared deviations overflowed or underflowed (values beyond about
// 1e154 or below 1e-154), or when the means sit so far off against the spread that their
// difference keeps too few digits; unpairedTTest then takes the values themselves.
bool welchMomentsArePlain(std::span<const double> valuesX, double meanX, double varianceX,
                          std::span<const double> valuesY, double meanY, double varianceY);

// unpairedT, unpairedP, unpairedNx and unpairedNy from the counts, means and sample variances
// of the two samples (as meanAndVariance gives them, with welchMomentsArePlain).
void welchTTest(int16_t countX, double meanX, double varianceX, int16_t countY, double meanY,
                double varianceY, PairResult& result);
