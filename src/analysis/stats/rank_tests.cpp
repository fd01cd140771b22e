// Spearman's rank correlation: Pearson's coefficient of the ranks, ties at their mean rank,
// in the tie-corrected form rs = (fx + fy - sum d^2) / (2 sqrt(fx fy)) with
// f = (n^3 - n) / 12 - sum (t^3 - t) / 12 over the runs of t ties (S. Siegel, Nonparametric
// Statistics for the Behavioral Sciences, 1956, chapter 9), tested by
// t = rs sqrt((n - 2) / (1 - rs^2)) on n - 2 df. Wilcoxon's matched-pairs signed-rank test (F. Wilcoxon, Biometrics
// Bulletin 1 (1945) 80-83): the smaller of the rank sums of the positive and the negative
// differences, zero differences dropped, against its normal approximation with mean
// m (m + 1) / 4 and variance m (m + 1) (2m + 1) / 24. The Mann-Whitney rank-sum test (H. B.
// Mann and D. R. Whitney, Ann. Math. Stat. 18 (1947) 50-60): the rank sum of the x column in
// the pooled sample, plus 1/2, against mean nx (nx + ny + 1) / 2 and variance
// nx ny (nx + ny + 1) / 12. Every rank, rank difference and rank sum is a multiple of 1/4 far
// below 2^50, so the sums are exact in doubles and the results do not depend on the order a
// sort gives to equal keys. Counts such as n^3 - n are formed in doubles: in 16 or 32 bits
// they overflow from a few hundred rows on.
#include "stats/rank_tests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "stats/probability.h"
#include "stats/signed_ranks.h"
#include "stats/ranking.h"
#include "stats/kernels/sorting.h"

namespace {

// Ranks the kept values of one column in the summary's order. Walking the column's values
// ascending and passing over rows without a kept pair (rowMark < 0) gathers the kept values
// in the very sequence a stable sort of them gives, into values[0 .. n-1], their rows into
// rows[0 ..]; both need n + 1 entries, as the walk writes one past the last value it keeps.
// Each rank is then written over its row's entry of rowRanks. Returns the tie sum.
double rankInColumnOrder(const ColumnSummary& summary, std::span<const double> rowMark, int n,
                         std::span<double> values, std::span<double> rows,
                         std::span<double> rowRanks) {
  std::size_t kept = 0;
  for (std::size_t j = 0; j < summary.sorted.size(); ++j) {
    const std::size_t row = static_cast<std::size_t>(summary.sortedRows[j]);
    values[kept] = summary.sorted[j];
    rows[kept] = static_cast<double>(row);
    kept += rowMark[row] >= 0.0 ? 1 : 0;
  }
  const std::size_t count = static_cast<std::size_t>(n);
  const double ties = rankWithTies(values.first(count));
  for (std::size_t i = 0; i < count; ++i) rowRanks[static_cast<std::size_t>(rows[i])] = values[i];
  return ties;
}

// Sum of the squared rank differences of the kept rows (rowRanksX >= 0).
double squaredRankDifferences(std::span<const double> rowRanksX,
                              std::span<const double> rowRanksY) {
  double d = 0.0;
  for (std::size_t r = 0; r < rowRanksX.size(); ++r) {
    const double diff = rowRanksX[r] >= 0.0 ? rowRanksX[r] - rowRanksY[r] : 0.0;
    d += diff * diff;
  }
  return d;
}

}  // namespace

bool markKeptRows(std::span<const double> columnX, std::span<const double> columnY,
                  int16_t rows, std::span<const double> x, std::span<const double> y,
                  int16_t n, std::span<double> rowMark) {
  // Taking the earliest row that matches the next pair finds the pairs as a subsequence of
  // the rows whenever they are one.
  std::size_t k = 0;
  const std::size_t count = static_cast<std::size_t>(n);
  for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
    const double cellX = columnX[r];
    const double cellY = columnY[r];
    const bool match = k < count && cellX != kEmptyCell && cellY != kEmptyCell &&
                       std::bit_cast<uint64_t>(cellX) == std::bit_cast<uint64_t>(x[k]) &&
                       std::bit_cast<uint64_t>(cellY) == std::bit_cast<uint64_t>(y[k]);
    rowMark[r] = match ? 0.0 : -1.0;
    k += match ? 1 : 0;
  }
  return k == count;
}

std::unique_ptr<double[]> obtainWorkArray(std::size_t count, int /*arrayNumber*/) {
  return std::unique_ptr<double[]>(new (std::nothrow) double[count]);
}

int spearmanCorrelation(std::span<const double> x, std::span<const double> y, int16_t n,
                        WorkArraySource source, std::span<double> scratchX,
                        std::span<double> scratchY, PairResult& result, const KeptRows* kept) {
  const std::size_t size = static_cast<std::size_t>(n) + 5;
  const std::unique_ptr<double[]> first = source(size, 1);
  if (!first) {
    result.spearmanR = kNotComputedMarker;
    return 1;
  }
  const std::unique_ptr<double[]> second = source(size, 2);
  if (!second) {
    result.spearmanR = kNotComputedMarker;
    return 2;
  }
  const std::span<double> ranksX(first.get(), size);
  const std::span<double> ranksY(second.get(), size);
  double tiesX = 0.0;
  double tiesY = 0.0;
  double d = 0.0;
  // Both ways give every value the rank of its place in the ascending sequence of its
  // variable, which is the same sequence of bits whichever order equal keys took, and the
  // same run of equal values. Only NaNs, each a run of its own, would take their ranks from
  // that order (the sort ranks y in the order of x): columns holding one are sorted here.
  if (kept != nullptr && !holdsNaN(kept->summaryX->sorted) && !holdsNaN(kept->summaryY->sorted)) {
    tiesX = rankInColumnOrder(*kept->summaryX, kept->rowRanksX, n, ranksX, ranksY,
                              kept->rowRanksX);
    tiesY = rankInColumnOrder(*kept->summaryY, kept->rowRanksX, n, ranksY, ranksX,
                              kept->rowRanksY);
    d = squaredRankDifferences(kept->rowRanksX, kept->rowRanksY);
  } else {
    const std::size_t count = static_cast<std::size_t>(n);
    const std::span<double> pairX = ranksX.first(count);
    const std::span<double> pairY = ranksY.first(count);
    std::copy_n(x.begin(), count, pairX.begin());
    std::copy_n(y.begin(), count, pairY.begin());
    // Ranking x, then sorting by y and ranking y, leaves both ranks of a pair at one index.
    sortPairs(pairX, pairY, scratchX, scratchY);
    tiesX = rankWithTies(pairX);
    sortPairs(pairY, pairX, scratchY, scratchX);
    tiesY = rankWithTies(pairY);
    for (std::size_t i = 0; i < count; ++i) {
      const double diff = pairX[i] - pairY[i];
      d += diff * diff;
    }
  }
  spearmanFromRankSums(n, tiesX, tiesY, d, result);
  return 0;
}

void spearmanFromRankSums(int16_t n, double tiesX, double tiesY, double d, PairResult& result) {
  if (n < 4) {
    result.spearmanR = kNotComputedMarker;
    return;
  }
  const double pairs = n;
  const double e = (pairs * pairs * pairs - pairs) / 12.0;
  const double fx = e - tiesX / 12.0;
  const double fy = e - tiesY / 12.0;
  // Pearson's coefficient of the ranks; the 1e-10 keeps a constant column (fx = 0) finite.
  const double rs = (fx + fy - d) / (2.0 * std::sqrt(fx * fy + 1e-10));
  result.spearmanR = rs;
  const double df = pairs - 2.0;
  // At rs = -1 the quotient is infinite and t = -inf; a rounding step below -1 is the same
  // limit (the root of the negative quotient has no value).
  const double t = rs + 1.0 <= 0.0 ? -std::numeric_limits<double>::infinity()
                                   : rs * std::sqrt(df / ((rs + 1.0) * (1.0000000001 - rs)));
  result.spearmanP = studentTwoTailedP(t, df);
}

void wilcoxonSignedRank(std::span<const double> x, std::span<const double> y, int16_t n,
                        std::span<uint64_t> keys, const KeySorter& sorter, PairResult& result) {
  // One key per non-zero difference, written at every pair and kept where it is not zero.
  std::size_t m = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const double d = x[i] - y[i];
    keys[m] = signedRankKey(d);
    m += d != 0.0;
  }
  sorter.sort(keys.first(m));
  wilcoxonFromSortedKeys(keys.first(m), result);
}

void mannWhitney(std::span<const double> columnX, std::span<const double> columnY, int16_t rows,
                 std::span<double> workX, std::span<double> workY, PairResult& result) {
  // The pooled sample: the x column's numbers at workX[0 .. countX-1], the y column's after them.
  const std::size_t countX = static_cast<std::size_t>(nonEmptyCells(columnX, rows, workX));
  const std::span<double> pooledY = workX.subspan(countX);
  const std::size_t countY = static_cast<std::size_t>(nonEmptyCells(columnY, rows, pooledY));
  // Each group sorted on its own and merged gives every value its rank in the pooled sample.
  sortValues(workX.first(countX), workY);
  sortValues(pooledY.first(countY), workY);
  mannWhitneyOfSorted(workX.first(countX), pooledY.first(countY), result);
}

void mannWhitneyOfSorted(std::span<const double> sortedX, std::span<const double> sortedY,
                         PairResult& result) {
  const bool pooled = sortedX.size() + sortedY.size() > 1;
  const double rankSumX = !pooled ? 0.0
                          : holdsNaN(sortedX) || holdsNaN(sortedY)
                              ? pooledRankSum(sortedX, sortedY)
                              : rankSumByCounts(sortedX, sortedY);
  mannWhitneyFromRankSum(rankSumX, sortedX.size(), sortedY.size(), result);
}

void mannWhitneyFromRankSum(double rankSumX, std::size_t countX, std::size_t countY,
                            PairResult& result) {
  result.mannWhitneyZ = 0.0;
  if (countX + countY > 1) {
    const double nX = static_cast<double>(countX);
    const double nY = static_cast<double>(countY);
    const double total = nX + nY;
    result.mannWhitneyZ = (rankSumX + 0.5 - nX * (total + 1.0) / 2.0) /
                          std::sqrt(nX * nY * (total + 1.0) / 12.0);
  }
  result.mannWhitneyP = normalTwoTailedP(result.mannWhitneyZ);
}
