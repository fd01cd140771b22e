// Ranks: the ranks of a sorted sample with ties at their mean rank, and the rank sum of one
// group within two pooled groups, as the rank correlation and the rank tests use them.
#pragma once

#include <span>

// Replaces the ascending values by their ranks 1 .. n, each run of equal values by the mean
// of the ranks it spans; returns the tie sum, over the runs of t equal values, of t^3 - t.
// A NaN equals nothing and is a run of its own.
double rankWithTies(std::span<double> sorted);

// Sum of the ranks of first's values in the pooled sample of first and second, both
// ascending (sortValues order), ties at their mean rank.
double pooledRankSum(std::span<const double> first, std::span<const double> second);

// pooledRankSum for groups that hold no NaN, by counting instead of merging; the same bits.
double rankSumByCounts(std::span<const double> first, std::span<const double> second);

// Whether a group sorted by sortValues holds a NaN (the sort puts them at its two ends).
bool holdsNaN(std::span<const double> sorted);
