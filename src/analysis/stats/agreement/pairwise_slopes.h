// Order statistics of the slopes between every two points of a sample, found by counting
// instead of listing: memory O(n) for any n, about O(n log n) time per order statistic.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "stats/kernels/radix_order.h"

// The slope between two points of different x, as every user of these order statistics
// computes it: one division of the two differences in double precision (the same value for
// either order of the points).
inline double pairSlope(double x1, double y1, double x2, double y2) {
  return (y2 - y1) / (x2 - x1);
}

// How many slopes lie below a value and how many equal it.
struct SlopeCount {
  int64_t less = 0;
  int64_t equal = 0;
};

// The points ordered by their key y − v·x at a value v (ties by their index in x order), and
// how many pairs that order puts against the x order.
struct KeyOrder {
  double value = 0;
  std::vector<double> keys;     // ascending
  std::vector<int32_t> points;  // the point of each key
  int64_t inversions = 0;
};

// The points in (x, y) order, the pair counts, and what the counts and selections keep.
struct PairwiseSlopes {
  std::vector<double> x, y;     // the points sorted by x, then y
  int64_t finitePairs = 0;      // pairs of different x: the slopes counted and selected
  int64_t verticalPairs = 0;    // pairs of equal x and different y
  int64_t coincidentPairs = 0;  // pairs of equal points
  double largestX = 0, largestY = 0;  // the largest |x| and |y|
  double slopeBound = 1;        // above every slope in magnitude
  // A slope or a difference of the points may lie beyond the double range (the range of y over
  // the smallest gap in x overflows): the counts and selections are then not made.
  bool beyondRange = false;

  // Work space and what earlier counts found; results never depend on it.
  struct CachedCount {
    double value;
    SlopeCount count;
  };
  std::vector<CachedCount> counts;
  std::vector<KeyOrder> orders;  // a few recent key orders, to move from (a ring)
  std::vector<KeyOrder> spareOrders;  // the buffers of an earlier sheet's orders, to refill
  std::size_t nextOrder = 0;     // the ring's slot to fill next
  RadixSpace radix;
  std::vector<double> keys;      // of the points in x order, during a sort
  std::vector<uint64_t> packedKeys, spareKeys;  // a key's image and its point, during a sort
  std::vector<int32_t> places, tree, sortOrder;
  std::vector<uint64_t> placedBits;      // of an inversion count
  std::vector<uint16_t> placedBefore;
  std::vector<double> keyLow, keyHigh;  // of a bracket being listed
  std::vector<double> sample;    // slopes of random pairs, ascending
  std::vector<double> allSlopes; // every slope, ascending, when there are few
  std::vector<double> bracket;   // the slopes strictly inside the last bracket listed
  int64_t bracketBase = -1;      // slopes at or below its low end; -1: none listed
  // A bracket with more slopes inside than a listing may hold (counts that rounding defeated)
  // is kept by its ends and its count only, and its order statistics are selected by passes
  // over the pairs; -1 while the bracket is listed.
  double unlistedLow = 0, unlistedHigh = 0;
  int64_t unlistedSize = -1;
  std::size_t largestListing = 0;  // the most slopes any listing held: at most listingRoom()
  // A setting, kept from preparation to preparation: a listing holds at most this many slopes
  // per point (at least 64 points' worth); 0 selects every bracket by passes over the pairs.
  int64_t listingRoomPerPoint = 16;
  uint64_t randomState = 0x5eed;  // of the pairs drawn for the sample
};

// Sorts the points and counts the pairs. x and y have the same length.
PairwiseSlopes preparePairwiseSlopes(std::span<const double> x, std::span<const double> y);
// The same into slopes, whose buffers are kept for reuse; nothing else of what it held before
// is kept, so every later count and selection is that of a fresh preparation.
void preparePairwiseSlopes(std::span<const double> x, std::span<const double> y,
                           PairwiseSlopes& slopes);

// The slopes of pairs of different x that lie below v and that equal v, exactly as pairSlope
// computes them.
SlopeCount countSlopes(PairwiseSlopes& slopes, double v);

// The most slopes a listing holds: O(n) for n points, whatever the counts.
std::size_t listingRoom(const PairwiseSlopes& slopes);

// The rank-th smallest slope (1-based, 1 <= rank <= finitePairs) of the pairs of different x,
// the same value a sort of all of them would give; NaN for a rank outside that range.
double selectSlope(PairwiseSlopes& slopes, int64_t rank);

// Whether more of the slopes are positive than negative: the sign of Kendall's tau of the
// points (pairs tied in x or in y count on neither side). Settled by the counts made so far
// where they do (#{slope < 0} <= #{< v} and #{slope > 0} >= #{> v} for v >= 0, the reverse for
// v <= 0), else by a count moved to from them just past the middle, else by the count at 0.
bool slopesMostlyPositive(PairwiseSlopes& slopes);
