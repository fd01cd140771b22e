// The location tests of a pair: the paired t-test on the kept pairs, and the unpaired
// (Welch) t-test on the two whole worksheet columns. Every p is two-tailed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "stats/pair_result.h"
#include "stats/kernels/pair_sums.h"

// pairedT (positive when x is larger on average) and pairedP of x[i] against y[i] for
// i < n, n >= 2.
void pairedTTest(std::span<const double> x, std::span<const double> y, int16_t n,
                 PairResult& result);

// The same from the sums of the pairs (sumPairs, or a scan that formed them as it does), so
// that only the pass about the means is left.
void pairedTTest(std::span<const double> x, std::span<const double> y, const PairSums& sums,
                 PairResult& result);

// The paired t-test's pass about the means: the corrected sums of squares and products of the
// kept pairs about meanX = sumX / n and meanY = sumY / n, each added in the order of the pairs.
struct PairedCorrectedSums {
  double meanX = 0.0, meanY = 0.0;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;

  explicit PairedCorrectedSums(const PairSums& sums) {
    const double size = static_cast<double>(static_cast<std::size_t>(sums.pointCount));
    meanX = sums.sumX / size;
    meanY = sums.sumY / size;
  }
  void add(double x, double y) {
    squaresX += (x - meanX) * (x - meanX);
    squaresY += (y - meanY) * (y - meanY);
    products += (x - meanX) * (y - meanY);
  }
};

// The same with that pass already made (over x and y, which it may still read again).
void pairedTTest(std::span<const double> x, std::span<const double> y, const PairSums& sums,
                 const PairedCorrectedSums& corrected, PairResult& result);

// unpairedT, unpairedP (Welch-Satterthwaite df), unpairedNx and unpairedNy from the non-empty
// cells of rows 0 .. rows-1; work arrays of at least rows entries each.
void unpairedTTest(std::span<const double> columnX, std::span<const double> columnY,
                   int16_t rows, std::span<double> workX, std::span<double> workY,
                   PairResult& result);

// Whether welchTTest may take the means and variances that meanAndVariance gave for the two
// samples: false when squared deviations overflowed or underflowed (values beyond about
// 1e154 or below 1e-154), or when the means sit so far off against the spread that their
// difference keeps too few digits; unpairedTTest then takes the values themselves.
bool welchMomentsArePlain(std::span<const double> valuesX, double meanX, double varianceX,
                          std::span<const double> valuesY, double meanY, double varianceY);

// The unpaired t test of two columns whose non-empty cells are known (sortedX, sortedY) with
// their means and sample variances: welchTTest from those when welchMomentsArePlain allows,
// else unpairedTTest from the columns themselves.
void unpairedTTestOfKnownCells(std::span<const double> sortedX, double meanX, double varianceX,
                               std::span<const double> sortedY, double meanY, double varianceY,
                               std::span<const double> columnX, std::span<const double> columnY,
                               int16_t rows, std::span<double> workX, std::span<double> workY,
                               PairResult& result);

// unpairedT, unpairedP, unpairedNx and unpairedNy from the counts, means and sample variances
// of the two samples (as meanAndVariance gives them, with welchMomentsArePlain).
void welchTTest(int16_t countX, double meanX, double varianceX, int16_t countY, double meanY,
                double varianceY, PairResult& result);
