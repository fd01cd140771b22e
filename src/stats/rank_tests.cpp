// Ranks are assigned after sorting, ties at their mean rank. Every rank, rank difference and
// rank sum below is a multiple of 1/4 far below 2^50, so the sums are exact in doubles and
// the results do not depend on the order a sort gives to equal keys. Counts such as n^3 - n
// are formed in doubles: in 16 or 32 bits they overflow from a few hundred rows on.
#include "stats/rank_tests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "stats/probability.h"
#include "worksheet/worksheet.h"

namespace {

// A bucket of more elements than this is sorted on its own before the final insertion pass.
constexpr int kInsertionSortLimit = 32;
// Widest digit of the distribution pass: 2^12 bucket counts stay in the first-level cache.
constexpr int kMaxDigitBits = 12;

// An unsigned key whose order is the numeric order of the double: negative values have all
// bits flipped (larger magnitude, smaller key), non-negative ones only the sign bit.
uint64_t orderKey(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// Insertion sort of from[0 .. count-1] into to[0 .. count-1] (the two may be the same array):
// each element is placed after the equal keys already there, so the order of equal keys is
// kept. On a range that is already nearly in order an element moves a step or two at most.
template <bool kCarry>
void insertionSort(const double* fromA, const double* fromB, double* toA, double* toB,
                   int count) {
  for (int i = 0; i < count; ++i) {
    const double keyValue = fromA[i];
    const double carried = kCarry ? fromB[i] : 0.0;
    const uint64_t key = orderKey(keyValue);
    int j = i;
    for (; j > 0 && orderKey(toA[j - 1]) > key; --j) {
      toA[j] = toA[j - 1];
      if constexpr (kCarry) toB[j] = toB[j - 1];
    }
    toA[j] = keyValue;
    if constexpr (kCarry) toB[j] = carried;
  }
}

// Stable most-significant-digit radix sort on the order keys, b carried along when kCarry.
// The distribution pass takes its digit from the top of the keys' offsets from the smallest
// key, about log2(count) bits wide, so measured data land one or two to a bucket and a range
// of equal keys costs one scan. It distributes into the scratch arrays; a bucket larger than
// kInsertionSortLimit is sorted there the same way on its own (its offsets span fewer bits, so
// the work stays bounded whatever the distribution), with the matching part of a and b as its
// scratch; an insertion pass then brings everything back, finishing the small buckets and
// moving no element past the start of its bucket. Every step is stable, so the order is the
// one any stable sort gives. Comparisons are on keys only, so NaN and signed zeros cannot
// upset it (-0 sorts just before +0).
template <bool kCarry>
void radixSort(double* a, double* b, double* scratchA, double* scratchB, int count) {
  if (count <= kInsertionSortLimit) {
    insertionSort<kCarry>(a, b, a, b, count);
    return;
  }
  uint64_t lowest = orderKey(a[0]);
  uint64_t highest = lowest;
  for (int i = 1; i < count; ++i) {
    const uint64_t key = orderKey(a[i]);
    lowest = key < lowest ? key : lowest;
    highest = key > highest ? key : highest;
  }
  if (lowest == highest) return;
  const int differingBits = static_cast<int>(std::bit_width(highest - lowest));
  const int countBits = static_cast<int>(std::bit_width(static_cast<unsigned>(count)));
  const int digitBits = std::min({kMaxDigitBits, differingBits, countBits});
  const int shift = differingBits - digitBits;
  const int buckets = 1 << digitBits;
  // bucketEnd[d] counts, then marks where bucket d ends once the distribution has filled it.
  int bucketEnd[1 << kMaxDigitBits];
  std::fill_n(bucketEnd, buckets, 0);
  for (int i = 0; i < count; ++i) ++bucketEnd[(orderKey(a[i]) - lowest) >> shift];
  int placed = 0;
  for (int d = 0; d < buckets; ++d) {
    const int size = bucketEnd[d];
    bucketEnd[d] = placed;
    placed += size;
  }
  for (int i = 0; i < count; ++i) {
    const int target = bucketEnd[(orderKey(a[i]) - lowest) >> shift]++;
    scratchA[target] = a[i];
    if constexpr (kCarry) scratchB[target] = b[i];
  }
  int first = 0;
  for (int d = 0; d < buckets; ++d) {
    const int size = bucketEnd[d] - first;
    if (size > kInsertionSortLimit) {
      if constexpr (kCarry) {
        radixSort<true>(scratchA + first, scratchB + first, a + first, b + first, size);
      } else {
        radixSort<false>(scratchA + first, nullptr, a + first, nullptr, size);
      }
    }
    first = bucketEnd[d];
  }
  insertionSort<kCarry>(scratchA, scratchB, a, b, count);
}

// Copies the non-empty cells of rows 0 .. rows-1 into work[1 ..]; returns how many.
int16_t collectNumbers(std::span<const double> column, int16_t rows, std::span<double> work) {
  int16_t count = 0;
  for (int r = 0; r < rows; ++r) {
    const double value = column[static_cast<std::size_t>(r)];
    if (value == kEmptyCell) continue;
    ++count;
    work[static_cast<std::size_t>(count)] = value;
  }
  return count;
}

// Sum of the pooled ranks of the values of first, both groups sorted ascending: a merge walks
// the groups in pooled order, and each run of equal values (across both groups) takes the mean
// of the ranks it spans, as rankWithTies gives it. A NaN equals nothing and is a run of its own.
double pooledRankSum(std::span<const double> first, std::span<const double> second) {
  std::size_t i = 0;
  std::size_t j = 0;
  double placed = 0.0;
  double sum = 0.0;
  while (i < first.size() || j < second.size()) {
    const bool fromFirst =
        j == second.size() || (i < first.size() && orderKey(first[i]) <= orderKey(second[j]));
    const double value = fromFirst ? first[i] : second[j];
    double inFirst = 0.0;
    double inSecond = 0.0;
    for (; i < first.size() && first[i] == value; ++i) inFirst += 1.0;
    for (; j < second.size() && second[j] == value; ++j) inSecond += 1.0;
    if (inFirst + inSecond == 0.0) {
      if (fromFirst) {
        ++i;
        inFirst = 1.0;
      } else {
        ++j;
        inSecond = 1.0;
      }
    }
    const double runLength = inFirst + inSecond;
    sum += inFirst * (placed + (runLength + 1.0) / 2.0);
    placed += runLength;
  }
  return sum;
}

// Sums over the values v of first how many values of second come before v in the pooled
// order: those below v, and with kOrEqual those equal to it too. Both groups ascending and
// free of NaN. The merge selects instead of branching (which group leads changes at random in
// measured data), so a step costs the latency of its loads and compare; two such merges with
// different kOrEqual run side by side to overlap those latencies.
template <bool kOrEqual>
struct PrecedingCount {
  std::span<const double> first, second;
  std::size_t i = 0;
  std::size_t j = 0;
  int64_t total = 0;

  bool running() const { return i < first.size() && j < second.size(); }
  void step() {
    const bool secondLeads = kOrEqual ? second[j] <= first[i] : second[j] < first[i];
    total += static_cast<int64_t>(j) & (static_cast<int64_t>(secondLeads) - 1);
    j += secondLeads;
    i += !secondLeads;
  }
  // Once second is used up, every remaining value of first has all of second before it.
  int64_t finish() {
    while (running()) step();
    return total + static_cast<int64_t>((first.size() - i) * second.size());
  }
};

// pooledRankSum without NaN. A value of first has its rank within first plus the number of
// values of second below it, plus half the number equal to it (its share of the tied run's
// mean rank); the ranks within first add up to n(n + 1)/2. Every term is a whole number
// below 2^53 until the final halving, so the sum is exact and equals pooledRankSum's.
double rankSumByCounts(std::span<const double> first, std::span<const double> second) {
  PrecedingCount<false> below{first, second};
  PrecedingCount<true> upTo{first, second};
  while (below.running() && upTo.running()) {
    below.step();
    upTo.step();
  }
  const int64_t n = static_cast<int64_t>(first.size());
  const int64_t twiceSum = n * (n + 1) + below.finish() + upTo.finish();
  return static_cast<double>(twiceSum) / 2.0;
}

// The order keys put NaNs of either sign at the two ends of a sorted group.
bool holdsNaN(std::span<const double> sorted) {
  return !sorted.empty() && (std::isnan(sorted.front()) || std::isnan(sorted.back()));
}

// Ranks the kept values of one column in the summary's order. Walking the column's values
// ascending and passing over rows without a kept pair (rowMark < 0) gathers the kept values
// in the very sequence a stable sort of them gives, into values[1 .. n], their rows into
// rows[1 ..]; both need n + 2 entries, as the walk writes one past the last value it keeps.
// Each rank is then written over its row's entry of rowRanks. Returns the tie sum.
double rankInColumnOrder(const ColumnSummary& summary, std::span<const double> rowMark, int n,
                         std::span<double> values, std::span<double> rows,
                         std::span<double> rowRanks) {
  std::size_t kept = 0;
  for (std::size_t j = 0; j < summary.sorted.size(); ++j) {
    const std::size_t row = static_cast<std::size_t>(summary.sortedRows[j]);
    values[kept + 1] = summary.sorted[j];
    rows[kept + 1] = static_cast<double>(row);
    kept += rowMark[row] >= 0.0 ? 1 : 0;
  }
  const double ties = rankWithTies(n, values);
  for (std::size_t i = 1; i <= static_cast<std::size_t>(n); ++i) {
    rowRanks[static_cast<std::size_t>(rows[i])] = values[i];
  }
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


// ---- Location tests that keep their digits.
//
// The paired t forms the variance of the differences as vx + vy - 2·cov, which cancels when
// x and y vary together far more than they differ; its squares overflow beyond about 1e154
// and underflow below about 1e-154, and the Welch degrees of freedom hold fourth powers of
// the data. The plain formulas are used wherever they are accurate, so that ordinary sheets
// keep every bit; elsewhere the statistics come from the values scaled by powers of two (which
// is exact) and from two passes about the mean (Chan, Golub and LeVeque, Am. Stat. 37 (1983)
// 242-247), the deviations of the largest size brought into [1, 2).

constexpr double kUnitRoundoff = 0x1p-53;
// A plain result is kept when it agrees with the stable one to 2^-30 (about 1e-9), far below
// every printed digit.
constexpr double kAgreement = 0x1p-30;
// Values within this range keep every square and product of the plain formulas normal.
constexpr double kSmallestPlainValue = 0x1p-400;
constexpr double kLargestPlainValue = 0x1p400;
// A sample variance below this has lost digits to underflow (2^54 above the smallest normal).
constexpr double kSmallestPlainVariance = 0x1p-968;
// Zero spread of the differences: the standard deviation of their mean put in its place.
constexpr double kZeroSpreadSd = 1e-10;

// The exponent e that brings the largest magnitude into [1, 2) by a factor 2^-e (0 for 0).
int magnitudeExponent(double largest) { return largest > 0.0 ? std::ilogb(largest) : 0; }

// What the first pass of the paired t learns about the pairs besides their sums.
struct PairedExtent {
  double largest = 0.0;           // the largest |x| or |y|
  bool equalDifferences = true;   // every x - y equals the first
  bool finiteCells = true;

  void add(double x, double y, double firstDifference) {
    largest = std::max({largest, std::fabs(x), std::fabs(y)});
    equalDifferences = equalDifferences && x - y == firstDifference;
    finiteCells = finiteCells && std::isfinite(x) && std::isfinite(y);
  }
};

struct PairedMoments {
  double meanX, meanY, varianceX, varianceY, covariance, v, t;
};

// Whether the plain paired t is certainly accurate: magnitudes whose squares stay normal, and
// a-priori bounds of the rounding (about 8·n·u of vx + vy + 2·|cov| in v, and n·u of the mean
// magnitudes in the mean difference) far below what t must agree to. Equal differences keep
// the sd of 1e-10 in data units. Cells holding infinities or NaNs leave nothing to repair.
bool pairedTIsPlain(const PairedMoments& m, const PairedExtent& e, double n) {
  if (!e.finiteCells) return true;
  if (e.largest > kLargestPlainValue || (e.largest < kSmallestPlainValue && e.largest != 0.0))
    return false;
  if (e.equalDifferences) return true;
  if (!(m.v > 0.0) || !std::isnormal(m.v) || !std::isfinite(m.t)) return false;
  const double spread =
      m.varianceX + m.varianceY + 2.0 * std::fabs(m.covariance);
  if (8.0 * n * kUnitRoundoff * spread > kAgreement * m.v * n) return false;
  const double magnitude = std::fabs(m.meanX) + std::fabs(m.meanY) +
                           std::sqrt(m.varianceX) + std::sqrt(m.varianceY);
  return n * kUnitRoundoff * magnitude <= kAgreement * std::sqrt(m.v) * std::max(std::fabs(m.t), 1.0);
}

// The paired t from the differences of the values scaled by 2^-s (s from the largest
// magnitude, so no difference overflows): their mean over the standard error of two passes,
// itself scaled by the largest deviation. Equal differences have the sd 1e-10 in units of
// their own size.
double stablePairedT(std::span<const double> x, std::span<const double> y,
                     const PairedExtent& extent) {
  const int s = magnitudeExponent(extent.largest);
  const auto difference = [s](double a, double b) {
    return std::ldexp(a, -s) - std::ldexp(b, -s);
  };
  const double n = static_cast<double>(x.size());
  double sum = 0.0;
  bool equal = true;
  const double first = difference(x[0], y[0]);
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = difference(x[i], y[i]);
    sum += d;
    equal = equal && d == first;
  }
  if (equal) {
    return first == 0.0 ? 0.0 : std::ldexp(first, -magnitudeExponent(std::fabs(first))) /
                                    kZeroSpreadSd;
  }
  const double mean = sum / n;
  double deviation = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i)
    deviation = std::max(deviation, std::fabs(difference(x[i], y[i]) - mean));
  const int f = magnitudeExponent(deviation);
  double sum1 = 0.0, sum2 = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double w = std::ldexp(difference(x[i], y[i]) - mean, -f);
    sum1 += w;
    sum2 += w * w;
  }
  const double v = (sum2 - sum1 * sum1 / n) / (n - 1.0) / n;
  const double sd = v > 0.0 ? std::sqrt(v) : kZeroSpreadSd;
  return std::ldexp(mean, -f) / sd;
}

// Centred moments of values taken as v·2^-s - c: the mean of those, and the sample variance
// as scaledVariance·4^exponent in data units (0 when all values are equal).
struct ScaledVariance {
  double mean = 0.0;
  double scaledVariance = 0.0;
  int exponent = 0;
};

ScaledVariance centredMoments(std::span<const double> v, int s, double c) {
  ScaledVariance out;
  const auto centred = [&](double value) { return std::ldexp(value, -s) - c; };
  const double n = static_cast<double>(v.size());
  double sum = 0.0;
  bool equal = true;
  for (const double value : v) {
    sum += centred(value);
    equal = equal && value == v[0];
  }
  if (equal) {
    out.mean = centred(v[0]);
    return out;
  }
  out.mean = sum / n;
  double deviation = 0.0;
  for (const double value : v) deviation = std::max(deviation, std::fabs(centred(value) - out.mean));
  const int f = magnitudeExponent(deviation);
  double sum1 = 0.0, sum2 = 0.0;
  for (const double value : v) {
    const double w = std::ldexp(centred(value) - out.mean, -f);
    sum1 += w;
    sum2 += w * w;
  }
  out.scaledVariance = (sum2 - sum1 * sum1 / n) / (n - 1.0);
  out.exponent = s + f;
  return out;
}

// Welch's t and degrees of freedom from the squared standard errors shareX·4^k and
// shareY·4^k and the mean difference difference·2^d: t with both brought to the size of the
// larger share, the degrees of freedom in the ratio form
// (1 + q)^2 / (1/(nX - 1) + q^2/(nY - 1)) of the shares divided by the larger, which
// neither overflows nor underflows. Both shares 0 are met before.
void welchOfScaledShares(int16_t countX, double shareX, int16_t countY, double shareY, int k,
                         double difference, int d, PairResult& result) {
  const double larger = std::max(shareX, shareY);
  const int e = magnitudeExponent(larger) & ~1;  // even, so that its root is a power of two
  const double scaledX = std::ldexp(shareX, -e);
  const double scaledY = std::ldexp(shareY, -e);
  result.unpairedT = std::ldexp(difference, d - k - e / 2) / std::sqrt(scaledX + scaledY);
  const double qX = shareX / larger;
  const double qY = shareY / larger;
  const double df = (qX + qY) * (qX + qY) / (qX * qX / (countX - 1) + qY * qY / (countY - 1));
  result.unpairedP = studentTwoTailedP(result.unpairedT, df);
}

// Two columns without spread: equal means are no evidence of a difference; different means
// are the limit of an ever smaller error, t infinite and p 0 whatever the df.
void welchWithoutSpread(double difference, PairResult& result) {
  const double infinity = std::numeric_limits<double>::infinity();
  result.unpairedT = difference == 0.0 ? 0.0 : std::copysign(infinity, difference);
  result.unpairedP = difference == 0.0 ? 1.0 : 0.0;
}

// Welch's test from the values themselves, for moments that overflow, underflow or sit on an
// offset too large for the difference of the means: both samples scaled by the power of two
// of their largest magnitude and shifted by the first value of x (a kept value), so that the
// mean difference is formed between small numbers.
void scaledWelch(std::span<const double> x, std::span<const double> y, PairResult& result) {
  const int16_t countX = static_cast<int16_t>(x.size());
  const int16_t countY = static_cast<int16_t>(y.size());
  result.unpairedNx = countX;
  result.unpairedNy = countY;
  double largest = 0.0;
  for (const double v : x) largest = std::max(largest, std::fabs(v));
  for (const double v : y) largest = std::max(largest, std::fabs(v));
  const int s = magnitudeExponent(largest);
  const double shift = std::ldexp(x[0], -s);
  const ScaledVariance vx = centredMoments(x, s, shift);
  const ScaledVariance vy = centredMoments(y, s, shift);
  const double difference = vx.mean - vy.mean;
  if (vx.scaledVariance == 0.0 && vy.scaledVariance == 0.0) {
    welchWithoutSpread(difference, result);
    return;
  }
  const int k = vx.scaledVariance == 0.0   ? vy.exponent
                : vy.scaledVariance == 0.0 ? vx.exponent
                                           : std::max(vx.exponent, vy.exponent);
  const double shareX = std::ldexp(vx.scaledVariance / countX, 2 * (vx.exponent - k));
  const double shareY = std::ldexp(vy.scaledVariance / countY, 2 * (vy.exponent - k));
  welchOfScaledShares(countX, shareX, countY, shareY, k, difference, s, result);
}

// The moments of one sample as meanAndVariance gave them are accurate: no squared deviation
// overflowed or underflowed. Cells holding infinities or NaNs leave nothing to repair.
bool momentsArePlain(std::span<const double> values, double mean, double variance) {
  if (!std::isfinite(mean) || !std::isfinite(variance)) {
    return !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  }
  if (variance >= kSmallestPlainVariance) return true;
  // A variance of 0 is plain when the values are all equal, and a tiny one is lost.
  if (variance != 0.0) return false;
  return std::all_of(values.begin(), values.end(), [&](double v) { return v == values[0]; });
}

}  // namespace

bool welchMomentsArePlain(std::span<const double> valuesX, double meanX, double varianceX,
                          std::span<const double> valuesY, double meanY, double varianceY) {
  if (!momentsArePlain(valuesX, meanX, varianceX) || !momentsArePlain(valuesY, meanY, varianceY))
    return false;
  if (!std::isfinite(meanX) || !std::isfinite(meanY)) return true;  // cells not finite
  // Each mean carries up to about n·u·(|mean| + sd) of rounding (the error of its sum), which
  // must be far below what t must agree to.
  const double nX = static_cast<double>(valuesX.size());
  const double nY = static_cast<double>(valuesY.size());
  const double error = std::sqrt(varianceX / nX + varianceY / nY);
  const double t = (meanX - meanY) / error;
  const double rounding = kUnitRoundoff * (nX * (std::fabs(meanX) + std::sqrt(varianceX)) +
                                           nY * (std::fabs(meanY) + std::sqrt(varianceY)));
  return error == 0.0 || rounding <= kAgreement * error * std::max(std::fabs(t), 1.0);
}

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

void sortPairs(int n, std::span<double> a, std::span<double> b, std::span<double> scratchA,
               std::span<double> scratchB) {
  if (n < 2) return;
  radixSort<true>(a.data() + 1, b.data() + 1, scratchA.data(), scratchB.data(), n);
}

void sortValues(int n, std::span<double> a, std::span<double> scratch) {
  if (n < 2) return;
  radixSort<false>(a.data() + 1, nullptr, scratch.data(), nullptr, n);
}

double rankWithTies(int n, std::span<double> w) {
  if (n < 1) return 0.0;
  double* const v = w.data();
  // Two passes without data-dependent branches (ties come and go at random in measured data),
  // selecting between integers: forward, each position gets the index at which its run of
  // equal values starts; backward, the run's last index joins it for the mean rank. Each of
  // the t members of a run adds t^2 - 1 to the tie sum, t^3 - t in all. Ranks and tie sums are
  // whole or half numbers far below 2^53, exact in doubles whatever the order of the sums.
  double previous = v[1];
  int start = 1;
  v[1] = 1.0;
  for (int k = 2; k <= n; ++k) {
    const double value = v[k];
    const int newRun = -static_cast<int>(value != previous);  // all ones where a run starts
    start = (start & ~newRun) | (k & newRun);
    previous = value;
    v[k] = start;
  }
  int64_t tieSum = 0;
  int end = n;
  int nextStart = n + 1;
  for (int k = n; k >= 1; --k) {
    const int runStart = static_cast<int>(v[k]);
    end = nextStart == k + 1 ? k : end;
    const int64_t t = end - runStart + 1;
    tieSum += t * t - 1;
    v[k] = 0.5 * (runStart + end);
    nextStart = runStart;
  }
  return static_cast<double>(tieSum);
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
    for (int i = 1; i <= n; ++i) {
      ranksX[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i) - 1];
      ranksY[static_cast<std::size_t>(i)] = y[static_cast<std::size_t>(i) - 1];
    }
    // Ranking x, then sorting by y and ranking y, leaves both ranks of a pair at one index.
    sortPairs(n, ranksX, ranksY, scratchX, scratchY);
    tiesX = rankWithTies(n, ranksX);
    sortPairs(n, ranksY, ranksX, scratchY, scratchX);
    tiesY = rankWithTies(n, ranksY);
    for (int i = 1; i <= n; ++i) {
      const double diff =
          ranksX[static_cast<std::size_t>(i)] - ranksY[static_cast<std::size_t>(i)];
      d += diff * diff;
    }
  }
  if (n < 4) {
    result.spearmanR = kNotComputedMarker;
    return 0;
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
  return 0;
}

void pairedTTest(std::span<const double> x, std::span<const double> y, int16_t n,
                 PairResult& result) {
  // Each sum runs over the pairs in order, as meanAndVariance forms it; the sums of one pass
  // are independent, so they share the loop without changing a bit.
  const std::size_t count = static_cast<std::size_t>(n);
  const double size = static_cast<double>(count);
  double sumX = 0.0, sumY = 0.0;
  PairedExtent extent;
  for (std::size_t i = 0; i < count; ++i) {
    sumX += x[i];
    sumY += y[i];
    extent.add(x[i], y[i], x[0] - y[0]);
  }
  const double meanX = sumX / size;
  const double meanY = sumY / size;
  double squaresX = 0.0, squaresY = 0.0, products = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    squaresX += (x[i] - meanX) * (x[i] - meanX);
    squaresY += (y[i] - meanY) * (y[i] - meanY);
    products += (x[i] - meanX) * (y[i] - meanY);
  }
  const double varianceX = squaresX / (size - 1.0);
  const double varianceY = squaresY / (size - 1.0);
  const double covariance = products / (n - 1);
  // Differences without spread (all equal, whatever rounding noise v holds then): the tiny
  // sd makes t large, or 0 when the means agree.
  const double v = (varianceX + varianceY - 2.0 * covariance) / n;
  const bool noSpread = !(v > 0.0) || (extent.equalDifferences && extent.finiteCells);
  const double sd = noSpread ? kZeroSpreadSd : std::sqrt(v);
  result.pairedT = (meanX - meanY) / sd;
  const PairedMoments plain{meanX, meanY, varianceX, varianceY, covariance, v, result.pairedT};
  if (!pairedTIsPlain(plain, extent, size)) {
    const double stable = stablePairedT(x.first(count), y.first(count), extent);
    if (!(std::fabs(result.pairedT - stable) <=
          kAgreement * std::max(std::fabs(stable), 1.0))) {
      result.pairedT = stable;
    }
  }
  result.pairedP = studentTwoTailedP(result.pairedT, n - 1);
}

void wilcoxonSignedRank(std::span<const double> x, std::span<const double> y, int16_t n,
                        std::span<double> workX, std::span<double> workY, PairResult& result) {
  int m = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    const double d = x[i] - y[i];
    if (d == 0.0) continue;
    ++m;
    workX[static_cast<std::size_t>(m)] = d;
    workY[static_cast<std::size_t>(m)] = std::fabs(d);
  }
  result.wilcoxonZ = 0.0;
  if (m > 1) {
    // The upper halves of the work arrays, beyond the m differences, serve the sort.
    const std::size_t used = static_cast<std::size_t>(m) + 1;
    sortPairs(m, workY, workX, workY.subspan(used), workX.subspan(used));
    rankWithTies(m, workY);
    double negative = 0.0;
    double positive = 0.0;
    for (std::size_t i = 1; i <= static_cast<std::size_t>(m); ++i) {
      const bool below = workX[i] < 0.0;
      negative += below ? workY[i] : 0.0;
      positive += below ? 0.0 : workY[i];
    }
    const double smaller = positive <= negative ? positive : negative;
    const double count = m;
    result.wilcoxonZ = (smaller - count * (count + 1.0) / 4.0) /
                       std::sqrt(count * (count + 1.0) * (2.0 * count + 1.0) / 24.0);
  }
  result.wilcoxonP = normalTwoTailedP(result.wilcoxonZ);
}

void mannWhitney(std::span<const double> columnX, std::span<const double> columnY, int16_t rows,
                 std::span<double> workX, std::span<double> workY, PairResult& result) {
  // The pooled sample: the x column's numbers at workX[1 .. countX], the y column's after them.
  const int16_t countX = collectNumbers(columnX, rows, workX);
  const std::span<double> pooledY = workX.subspan(static_cast<std::size_t>(countX));
  const int16_t countY = collectNumbers(columnY, rows, pooledY);
  // Each group sorted on its own and merged gives every value its rank in the pooled sample.
  sortValues(countX, workX, workY);
  sortValues(countY, pooledY, workY);
  mannWhitneyOfSorted(workX.subspan(1, static_cast<std::size_t>(countX)),
                      pooledY.subspan(1, static_cast<std::size_t>(countY)), result);
}

void mannWhitneyOfSorted(std::span<const double> sortedX, std::span<const double> sortedY,
                         PairResult& result) {
  result.mannWhitneyZ = 0.0;
  if (sortedX.size() + sortedY.size() > 1) {
    const double rankSumX = holdsNaN(sortedX) || holdsNaN(sortedY)
                                ? pooledRankSum(sortedX, sortedY)
                                : rankSumByCounts(sortedX, sortedY);
    const double nX = static_cast<double>(sortedX.size());
    const double nY = static_cast<double>(sortedY.size());
    const double total = nX + nY;
    result.mannWhitneyZ = (rankSumX + 0.5 - nX * (total + 1.0) / 2.0) /
                          std::sqrt(nX * nY * (total + 1.0) / 12.0);
  }
  result.mannWhitneyP = normalTwoTailedP(result.mannWhitneyZ);
}

void unpairedTTest(std::span<const double> columnX, std::span<const double> columnY,
                   int16_t rows, std::span<double> workX, std::span<double> workY,
                   PairResult& result) {
  const int16_t countX = collectNumbers(columnX, rows, workX);
  const int16_t countY = collectNumbers(columnY, rows, workY);
  const std::span<const double> valuesX = workX.subspan(1, static_cast<std::size_t>(countX));
  const std::span<const double> valuesY = workY.subspan(1, static_cast<std::size_t>(countY));
  double meanX = 0.0, varianceX = 0.0, meanY = 0.0, varianceY = 0.0;
  meanAndVariance(valuesX, meanX, varianceX);
  meanAndVariance(valuesY, meanY, varianceY);
  if (welchMomentsArePlain(valuesX, meanX, varianceX, valuesY, meanY, varianceY)) {
    welchTTest(countX, meanX, varianceX, countY, meanY, varianceY, result);
  } else {
    scaledWelch(valuesX, valuesY, result);
  }
}

bool refreshColumnSummary(std::span<const double> column, int16_t rows,
                          ColumnSummary& summary) {
  const std::size_t rowSpan = static_cast<std::size_t>(rows);
  // Compared as bytes: a summary of other bits (a NaN payload, the sign of a zero) is no
  // summary of this column.
  if (summary.ready && summary.cells.size() == rowSpan &&
      std::memcmp(summary.cells.data(), column.data(), rowSpan * sizeof(double)) == 0) {
    return true;
  }
  summary.ready = false;
  std::vector<double> rowsOf;
  std::vector<double> scratch;
  std::vector<double> scratchRows;
  try {
    summary.cells.assign(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(rowSpan));
    summary.sorted.assign(rowSpan + 1, 0.0);
    summary.sortedRows.assign(rowSpan, 0);
    rowsOf.assign(rowSpan + 1, 0.0);
    scratch.assign(rowSpan, 0.0);
    scratchRows.assign(rowSpan, 0.0);
  } catch (const std::bad_alloc&) {
    summary = ColumnSummary{};
    return false;
  }
  // Gathered from index 1 as the work arrays hold them, so that the moments are summed in row
  // order exactly as unpairedTTest sums them, then sorted in place with their rows (the sort
  // is stable: equal values stay in row order).
  int16_t count = 0;
  for (int r = 0; r < rows; ++r) {
    const double value = column[static_cast<std::size_t>(r)];
    if (value == kEmptyCell) continue;
    ++count;
    summary.sorted[static_cast<std::size_t>(count)] = value;
    rowsOf[static_cast<std::size_t>(count)] = r;
  }
  const std::span<const double> inRowOrder(summary.sorted.data() + 1,
                                           static_cast<std::size_t>(count));
  meanAndVariance(inRowOrder, summary.mean, summary.variance);
  sortPairs(count, summary.sorted, rowsOf, scratch, scratchRows);
  summary.sorted.erase(summary.sorted.begin());
  summary.sorted.resize(static_cast<std::size_t>(count));
  summary.sortedRows.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < summary.sortedRows.size(); ++i) {
    summary.sortedRows[i] = static_cast<int16_t>(rowsOf[i + 1]);
  }
  summary.ready = true;
  return true;
}

void welchTTest(int16_t countX, double meanX, double varianceX, int16_t countY, double meanY,
                double varianceY, PairResult& result) {
  result.unpairedNx = countX;
  result.unpairedNy = countY;
  const double shareX = varianceX / countX;
  const double shareY = varianceY / countY;
  const double squaredError = shareX + shareY;
  if (squaredError == 0.0) {
    welchWithoutSpread(meanX - meanY, result);
    return;
  }
  result.unpairedT = (meanX - meanY) / std::sqrt(squaredError);
  // The degrees of freedom hold the squares of the shares, fourth powers of the data, which
  // overflow or underflow far sooner than the shares themselves: then the ratio form.
  const double numerator = squaredError * squaredError;
  const double denominator = shareX * shareX / (countX - 1) + shareY * shareY / (countY - 1);
  const auto plain = [](double v) { return std::isfinite(v) && v >= kSmallestPlainVariance; };
  if (plain(squaredError) && plain(numerator) && plain(denominator)) {
    result.unpairedP = studentTwoTailedP(result.unpairedT, numerator / denominator);
    return;
  }
  welchOfScaledShares(countX, shareX, countY, shareY, 0, meanX - meanY, 0, result);
}
