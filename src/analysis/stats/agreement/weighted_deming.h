// The weighted Deming line for errors proportional to the level (constant CV), with jackknife
// limits for its slope, intercept and the bias at decision levels.
#pragma once

#include <cstddef>
#include <span>

#include "stats/agreement/deming_jackknife.h"

// The line of one iteration run.
struct WeightedDemingIteration {
  LineFit line;
  int rounds = 0;          // refits made
  // The last refit moved the fitted values at both ends of the x range by at most 1e-12 of the
  // largest |y|, within 30 rounds.
  bool converged = false;
  bool defined = false;    // every estimated true value was positive and the line exists
};

// Linnet's iteration from the line start over the points (skip, when below the count, is left
// out): d = y − (b0 + b1x), x̂ = x + λb1d/(1 + λb1²), ŷ = y − d/(1 + λb1²), weight
// w = 1/((x̂ + λŷ)/(1 + λ))², then the Deming line of the weighted means and sums; until a refit
// moves the line's fitted values at both ends of the x range by at most 1e-12 of the largest
// |y| (a rule relative to the data, so that scale and offset do not change the rounds), at
// most 30 rounds.
WeightedDemingIteration iterateWeightedDeming(std::span<const double> x,
                                              std::span<const double> y, double lambda,
                                              LineFit start, std::size_t skip);

// How the n leave-one-out iterations get their weighted sums: Direct sums all points in every
// round; Expanded takes the sums of all points from a series about the line of all points
// (weighted_moment_series.h) wherever it is exact to rounding, and sums directly elsewhere.
enum class LeaveOneOutSums { Expanded, Direct };

struct WeightedDeming {
  WeightedDemingIteration fit;  // on all points, from their Deming line
  DemingJackknife limits;       // estimates with jackknife limits (NaN when not defined)
  int leaveOneOutNotConverged = 0;  // leave-one-out iterations that used all 30 rounds
  int leaveOneOutNotDefined = 0;    // leave-one-out lines that are not defined
};

// The weighted Deming line of the n >= 3 points (Linnet 1990) started at their Deming line,
// with jackknife limits as demingWithJackknife gives them. Each leave-one-out iteration starts
// at the line of all points, which it differs from by O(1/n), under the same stopping rule; a
// leave-one-out line is not defined only where its own direct iteration is not (limits.missing
// says so). Values beyond about 2^±300 are scaled by a power of two first.
WeightedDeming weightedDeming(std::span<const double> x, std::span<const double> y,
                              double lambda, std::span<const double> decisionLevels,
                              LeaveOneOutSums sums = LeaveOneOutSums::Expanded);
