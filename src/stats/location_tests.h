// The location tests of a pair: the paired t-test on the kept pairs, and the unpaired
// (Welch) t-test on the two whole worksheet columns. Every p is two-tailed.
#pragma once

#include <cstdint>
#include <span>

#include "stats/pair_result.h"

// pairedT (positive when x is larger on average) and pairedP of x[i] against y[i] for
// i < n, n >= 2.
void pairedTTest(std::span<const double> x, std::span<const double> y, int16_t n,
                 PairResult& result);

// unpairedT, unpairedP (Welch-Satterthwaite df), unpairedNx and unpairedNy from the non-empty
// cells of rows 0 .. rows-1; work arrays of at least rows entries each.
void unpairedTTest(std::span<const double> columnX, std::span<const double> columnY,
                   int16_t rows, std::span<double> workX, std::span<double> workY,
                   PairResult& result);

// unpairedT, unpairedP, unpairedNx and unpairedNy from the counts, means and sample variances
// of the two samples (as meanAndVariance gives them).
void welchTTest(int16_t countX, double meanX, double varianceX, int16_t countY, double meanY,
                double varianceY, PairResult& result);
