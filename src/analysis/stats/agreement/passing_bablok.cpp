// DESCRIPTION
//   Passing-Bablok regression: a slope estimator that is the median of the pairwise slopes,
//   shifted by the number of slopes below −1 so that the estimate does not depend on which
//   method is called x, with distribution-free limits from Kendall's statistic.
// NOTES
//   The angles are taken as atan of the selected slopes: atan is monotone, so the k-th smallest
//   angle is atan of the k-th smallest slope, and the pairs of equal x are the angles ±π/2 at
//   one end. The offset counts angles against ±π/4; the slopes whose atan rounds to ±π/4 are
//   found once by stepping from ±1 one double at a time, so the counts are those of the angles
//   themselves. The sign of Kendall's tau is that of #{slope > 0} − #{slope < 0} (pairs tied in
//   x or y count on neither side), which the counts of slopes settle.
// REFERENCE
//   Passing H, Bablok W (1983), A new biometrical procedure for testing the equality of
//   measurements from two different analytical methods, J Clin Chem Clin Biochem 21:709-720;
//   Bablok W, Passing H et al. (1988), J Clin Chem Clin Biochem 26:783-790.
#include "stats/agreement/passing_bablok.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/pairwise_slopes.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kQuarterPi = std::numbers::pi / 4.0;
constexpr double kNaN = IntervalEstimate::kNaN;

// The largest double whose atan is at most angle, starting the search at start.
double largestWithAngleAtMost(double angle, double start) {
  double t = start;
  while (std::atan(t) > angle) t = std::nextafter(t, -HUGE_VAL);
  while (std::atan(std::nextafter(t, HUGE_VAL)) <= angle) t = std::nextafter(t, HUGE_VAL);
  return t;
}

// The smallest double whose atan is at least angle.
double smallestWithAngleAtLeast(double angle, double start) {
  double t = start;
  while (std::atan(t) < angle) t = std::nextafter(t, HUGE_VAL);
  while (std::atan(std::nextafter(t, -HUGE_VAL)) >= angle) t = std::nextafter(t, -HUGE_VAL);
  return t;
}

// The sorted angles, read by rank without being listed.
struct Angles {
  PairwiseSlopes& slopes;
  bool tauPositive;
  int64_t count() const { return slopes.finitePairs + slopes.verticalPairs; }

  // The slope at 1-based rank: that of a pair of different x itself, or ±infinity for a pair
  // of equal x (a vertical pair).
  double slopeAt(int64_t rank) {
    if (tauPositive) {
      if (rank > slopes.finitePairs) return HUGE_VAL;
      return selectSlope(slopes, rank);
    }
    if (rank <= slopes.verticalPairs) return -HUGE_VAL;
    return selectSlope(slopes, rank - slopes.verticalPairs);
  }

  // pick(m) of a doubled rank: at an odd rank the slope itself (tan(atan(s)) would move it by
  // an ulp), at an even one the tangent of the mean angle, or the slope where both are equal.
  // A vertical pair gives an infinite slope.
  double pick(int64_t m) {
    if (m % 2 != 0) {
      const int64_t rank = (m + 1) / 2;
      if (rank < 1 || rank > count()) return kNaN;
      return slopeAt(rank);
    }
    const int64_t rank = m / 2;
    if (rank < 1 || rank + 1 > count()) return kNaN;
    const double lower = slopeAt(rank), upper = slopeAt(rank + 1);
    if (lower == upper) return lower;
    const double lowerAngle = std::isinf(lower) ? std::copysign(kHalfPi, lower) : std::atan(lower);
    const double upperAngle = std::isinf(upper) ? std::copysign(kHalfPi, upper) : std::atan(upper);
    return std::tan((lowerAngle + upperAngle) / 2.0);
  }

  // K: the angles at and below −π/4 counted twice less those equal to it (tau > 0), or minus
  // the same at π/4 (tau not positive). The angles ±π/2 of equal x lie on the other side.
  int64_t offset() {
    const int64_t finite = slopes.finitePairs;
    if (tauPositive) {
      const SlopeCount atMost = countSlopes(slopes, largestWithAngleAtMost(-kQuarterPi, -1.0));
      const SlopeCount below = countSlopes(slopes, smallestWithAngleAtLeast(-kQuarterPi, -1.0));
      return atMost.less + atMost.equal + below.less;
    }
    const SlopeCount atLeast = countSlopes(slopes, smallestWithAngleAtLeast(kQuarterPi, 1.0));
    const SlopeCount above = countSlopes(slopes, largestWithAngleAtMost(kQuarterPi, 1.0));
    return -((finite - atLeast.less) + (finite - above.less - above.equal));
  }
};

}  // namespace

double medianIntercept(std::span<const double> x, std::span<const double> y, double slope) {
  std::vector<double> values;
  return medianIntercept(x, y, slope, values);
}

namespace {

// Below this many points the values are selected among directly.
constexpr std::size_t kFewestForBuckets = 256;
constexpr std::size_t kBuckets = 1024;

// The middle of the values (the mean of the two middle ones for an even count), by selection
// among all of them.
double middleBySelection(std::span<double> values) {
  const std::size_t n = values.size();
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (n % 2 != 0) return *middle;
  // The other middle value is the largest of the lower half.
  const double below = *std::max_element(values.begin(), middle);
  return (below + *middle) / 2.0;
}

// The same middle, found among the values of the few buckets that hold the middle ranks: the
// buckets split the range of the values evenly, and a value's bucket never falls as the value
// rises, so the buckets from that of the lower middle rank to that of the upper one hold the
// ranks between them, all of them. Selection among those gives the very value of the
// selection among all. False where a middle value is zero (which of -0 and +0 a selection
// returns depends on its course) or the values do not allow buckets (not finite, all equal, or
// a range beyond the doubles).
bool middleByBuckets(std::span<const double> values, std::vector<double>& candidates,
                     double& out) {
  const std::size_t n = values.size();
  double low = values[0], high = values[0];
  bool finite = true;
  for (const double v : values) {
    low = v < low ? v : low;
    high = v > high ? v : high;
    finite &= std::isfinite(v);
  }
  const double range = high - low;
  if (!finite || !std::isfinite(range) || !(range > 0.0)) return false;
  const double scale = static_cast<double>(kBuckets) / range;
  if (!std::isfinite(scale)) return false;
  const double last = static_cast<double>(kBuckets - 1);
  const auto bucketOf = [&](double v) {
    return static_cast<uint32_t>(std::min((v - low) * scale, last));
  };
  uint32_t count[kBuckets] = {};
  for (const double v : values) ++count[bucketOf(v)];
  // The buckets of the 0-based ranks n/2 − 1 (for an even count) and n/2.
  const std::size_t upperRank = n / 2, lowerRank = n % 2 != 0 ? upperRank : upperRank - 1;
  std::size_t first = 0, before = 0;
  while (before + count[first] <= lowerRank) before += count[first++];
  std::size_t lastBucket = first, through = before + count[first];
  while (through <= upperRank) through += count[++lastBucket];
  candidates.clear();
  for (const double v : values) {
    const uint32_t b = bucketOf(v);
    if (b >= first && b <= lastBucket) candidates.push_back(v);
  }
  const auto middle = candidates.begin() + static_cast<std::ptrdiff_t>(upperRank - before);
  std::nth_element(candidates.begin(), middle, candidates.end());
  const double upper = *middle;
  if (upper == 0.0) return false;
  if (n % 2 != 0) {
    out = upper;
    return true;
  }
  // The lower middle rank lies among the candidates before the upper one.
  const double below = *std::max_element(candidates.begin(), middle);
  if (below == 0.0) return false;
  out = (below + upper) / 2.0;
  return true;
}

}  // namespace

double medianIntercept(std::span<const double> x, std::span<const double> y, double slope,
                       std::vector<double>& values) {
  const std::size_t n = std::min(x.size(), y.size());
  // A vertical line (an infinite slope) has no intercept.
  if (n == 0 || !std::isfinite(slope)) return kNaN;
  values.resize(n);
  for (std::size_t i = 0; i < n; ++i) values[i] = y[i] - slope * x[i];
  if (n >= kFewestForBuckets) {
    thread_local std::vector<double> candidates;
    double middle = 0.0;
    if (middleByBuckets(values, candidates, middle)) return middle;
  }
  return middleBySelection(values);
}

namespace {

void fitLine(std::span<const double> x, std::span<const double> y, std::size_t n,
             Angles& angles, PassingBablok& out) {
  out.tauPositive = angles.tauPositive;
  const double points = static_cast<double>(n);
  out.rankSpread = static_cast<int64_t>(std::round(
      normalQuantile(0.975) * std::sqrt(points * (points - 1.0) * (2.0 * points + 5.0) / 18.0)));
  out.offset = angles.offset();
  const int64_t center = out.angleCount + out.offset;
  // The lower limit first: its counts, below the median, usually settle the sign of tau.
  out.slope.low = angles.pick(center - out.rankSpread);
  out.slope.estimate = angles.pick(center);
  out.slope.high = angles.pick(center + out.rankSpread);
  std::vector<double>& work = angles.slopes.bracket;  // free once the slopes are picked
  out.intercept.estimate = medianIntercept(x, y, out.slope.estimate, work);
  out.intercept.low = medianIntercept(x, y, out.slope.high, work);
  out.intercept.high = medianIntercept(x, y, out.slope.low, work);
  angles.slopes.bracketBase = -1;
}

}  // namespace

PassingBablok passingBablok(std::span<const double> x, std::span<const double> y) {
  // Each thread keeps the buffers of its last sheet: sheet after sheet then needs no memory
  // from the system.
  thread_local PairwiseSlopes workspace;
  return passingBablok(x, y, workspace);
}

PassingBablok passingBablok(std::span<const double> x, std::span<const double> y,
                            PairwiseSlopes& workspace) {
  PassingBablok out;
  const std::size_t n = std::min(x.size(), y.size());
  preparePairwiseSlopes(x.first(n), y.first(n), workspace);
  // Method comparisons have a positive tau; the line is found under that assumption, and the
  // counts made on the way usually confirm it.
  Angles angles{workspace, true};
  out.angleCount = angles.count();
  // With every x equal there are only vertical pairs: no line of y on x. Slopes beyond the
  // double range (x and y hundreds of decades apart in size) give no line either.
  if (out.angleCount == 0 || workspace.finitePairs == 0 || workspace.beyondRange) return out;
  fitLine(x, y, n, angles, out);
  if (!slopesMostlyPositive(angles.slopes)) {
    angles.tauPositive = false;
    fitLine(x, y, n, angles, out);
  }
  out.defined = std::isfinite(out.slope.estimate) && std::isfinite(out.intercept.estimate);
  return out;
}
