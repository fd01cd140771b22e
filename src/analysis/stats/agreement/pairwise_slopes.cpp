// DESCRIPTION
//   Selection of order statistics among the N = O(n²) slopes (yⱼ − yᵢ)/(xⱼ − xᵢ) without
//   listing them. With the points in x order, the pairs whose slope lies below a value v are
//   the inversions of the keys yᵢ − v·xᵢ, counted by sorting the keys and summing the earlier
//   points placed after each (Cole, Salowe, Steiger & Szemerédi 1989): over a bitset of the
//   places with running word counts (O(n²/512) vector steps, no branches) up to 16384 points,
//   over a Fenwick tree (O(n log n)) beyond. The key order at a nearby value v′ differs from the order at v
//   exactly by the pairs whose slopes lie between v and v′, so an insertion sort from the
//   order at v counts at v′ in O(n + those pairs), and its swaps are those pairs. A rank is
//   found by narrowing a bracket (lo, hi) from the slopes of random pairs and by interpolation
//   until about n slopes lie inside; they are then listed by the insertion sort from lo to hi.
//   A listing never holds more than 16 slopes a point: where rounding defeats the counts (slopes
//   in the subnormals) and more lie inside, the rank is selected among them by passes over
//   every pair, each counting against two slopes of a sample that straddle it.
// NOTES
//   Every count must agree with the slopes as one double division computes them, or the
//   result would differ from a sort of all slopes. The key of a point is rounded and the slope
//   of a pair is rounded, so a pair whose keys at v lie within 2G of each other may be counted
//   on the wrong side; G bounds both errors (the key to 2.001u(|y| + |v·x|), the slope to
//   3.001u relative, which is 3.001u|Δy| in key units). Such close pairs are found in the
//   sorted keys and decided by their computed slope. At v = 0 the keys are the exact y and
//   the sign of every slope is exact, so only equal keys are close.
//   Values are finite and far from overflow (worksheet numbers); the bounds assume it.
// REFERENCE
//   Cole R, Salowe JS, Steiger WL, Szemerédi E (1989), An optimal-time algorithm for slope
//   selection, SIAM J Comput 18:792-810; Matoušek J (1991), Randomized optimal algorithm for
//   slope selection, Inf Process Lett 39:183-187.
#include "stats/agreement/pairwise_slopes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <utility>

#include "stats/kernels/widest_vectors.h"

namespace {

constexpr double kUnitRoundoff = 0x1p-53;

// With at most this many slopes per point, listing them all is as cheap as counting.
constexpr int64_t kListedSlopesPerPoint = 4;
constexpr int64_t kFewestListed = 64;
constexpr std::size_t kKeptOrders = 8;
constexpr std::size_t kLargestSample = 1024;
// Inversions are counted with a bitset up to this many points (the counts fit 16 bits).
constexpr std::size_t kBitsetPlaces = 16384;

int64_t pairsAmong(int64_t k) { return k * (k - 1) / 2; }

int64_t pointCount(const PairwiseSlopes& s) { return static_cast<int64_t>(s.x.size()); }

double slopeOf(const PairwiseSlopes& s, int32_t p, int32_t q) {
  const int32_t a = std::min(p, q), b = std::max(p, q);
  return pairSlope(s.x[a], s.y[a], s.x[b], s.y[b]);
}

double keyOf(const PairwiseSlopes& s, double v, int32_t p) {
  return v == 0.0 ? s.y[p] : s.y[p] - v * s.x[p];
}

// Half the key distance within which two points may be ordered against their slope: the
// bound of the notes with the largest |x| and |y| of all points.
double keyGuard(const PairwiseSlopes& s, double v) {
  if (v == 0.0) return 0.0;
  const double bound = 5.002 * s.largestY + 2.001 * std::fabs(v) * s.largestX;
  return bound * kUnitRoundoff + 4.0 * std::numeric_limits<double>::denorm_min();
}

// How many pairs p < q have places[p] > places[q], for places a permutation of 0 .. n−1:
// each point counts the earlier points placed before it. Up to kBitsetPlaces places those are
// kept as a bitset with the number of set bits before each word, so a point costs one
// popcount and a fixed run of increments, without branches; beyond, a Fenwick tree. Built
// for the widest instructions, which hold the processor's popcount.
VELMORA_WIDEST_VECTORS int64_t inversionsOf(const std::vector<int32_t>& places,
                                            PairwiseSlopes& s) {
  const std::size_t n = places.size();
  int64_t inversions = 0;
  if (n <= kBitsetPlaces) {
    // Whole vectors of eight counts, so that the increments run over a fixed length.
    const std::size_t words = (n + 511) / 512 * 8;
    s.placedBits.assign(words, 0);
    s.placedBefore.assign(words, 0);
    uint64_t* bits = s.placedBits.data();
    uint16_t* before = s.placedBefore.data();
    for (std::size_t p = 0; p < n; ++p) {
      const auto place = static_cast<uint32_t>(places[p]);
      const uint32_t word = place >> 6;
      const uint64_t bit = uint64_t{1} << (place & 63);
      const int64_t placedBefore = before[word] + std::popcount(bits[word] & (bit - 1));
      inversions += static_cast<int64_t>(p) - placedBefore;
      bits[word] |= bit;
      using Counts = uint16_t __attribute__((vector_size(16)));
      Counts index = {0, 1, 2, 3, 4, 5, 6, 7};
      const Counts limit = Counts{} + static_cast<uint16_t>(word);
      for (std::size_t w = 0; w < words; w += 8, index += 8) {
        Counts c;
        std::memcpy(&c, before + w, sizeof c);
        c -= __builtin_convertvector(index > limit, Counts);  // true lanes are −1
        std::memcpy(before + w, &c, sizeof c);
      }
    }
    return inversions;
  }
  s.tree.assign(n + 1, 0);
  for (std::size_t p = 0; p < n; ++p) {
    const int32_t place = places[p] + 1;
    int64_t before = 0;
    for (int32_t i = place; i > 0; i -= i & -i) before += s.tree[i];
    inversions += static_cast<int64_t>(p) - before;
    for (int32_t i = place; i <= static_cast<int32_t>(n); i += i & -i) ++s.tree[i];
  }
  return inversions;
}

// The image of a float as an unsigned integer of the same order (-0 taken as +0).
uint32_t orderedFloatBits(float f) {
  if (f == 0.0f) f = 0.0f;
  const auto u = std::bit_cast<uint32_t>(f);
  return (u >> 31) != 0 ? ~u : (u | 0x80000000u);
}

constexpr int kDigitBits = 11;
constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;

// One stable pass of packed (an image in the high 32 bits, a point in the low) by the digit at
// shift of the image, with the digits' counts given (a digit every key shares moves nothing).
void digitPass(std::vector<uint64_t>& packed, std::vector<uint64_t>& spare, uint32_t* start,
               int shift) {
  const std::size_t n = packed.size();
  if (start[(packed[0] >> shift) & (kDigits - 1)] == n) return;
  uint32_t sum = 0;
  for (std::size_t d = 0; d < kDigits; ++d) {
    const uint32_t here = start[d];
    start[d] = sum;
    sum += here;
  }
  for (std::size_t p = 0; p < n; ++p) spare[start[(packed[p] >> shift) & (kDigits - 1)]++] = packed[p];
  packed.swap(spare);
}

// The points of packed in its order, then an insertion on the doubles that moves a point only
// past strictly larger keys; false after mostMoves moves (points is then incomplete).
bool settledOrder(const std::vector<double>& keys, const std::vector<uint64_t>& packed,
                  std::size_t mostMoves, std::vector<int32_t>& points) {
  const std::size_t n = keys.size();
  for (std::size_t t = 0; t < n; ++t) points[t] = static_cast<int32_t>(packed[t] & 0xffffffffu);
  std::size_t moves = 0;
  for (std::size_t t = 1; t < n; ++t) {
    const int32_t point = points[t];
    const double k = keys[point];
    std::size_t j = t;
    for (; j > 0 && keys[points[j - 1]] > k; --j) {
      points[j] = points[j - 1];
      if (++moves > mostMoves) return false;
    }
    points[j] = point;
  }
  return true;
}

// The stable ascending order of s.keys (equal keys, -0 and +0 among them, in point order) into
// points. Each key gets an image of 32 bits that never falls as the key rises (so only keys of
// the same image can be out of order), whose digits of 11 bits carry its point through stable
// passes; an insertion on the doubles, moving a point only past strictly larger keys, then
// settles the keys of one image. First the image is the key's place in the keys' range, to
// 22 bits (two passes); where that leaves too much to settle, the key scaled by a power of two
// (exact) so that the largest is near 1 and rounded to a float (three passes); where keys are
// not finite or crowd within float steps, the general sort of the kernels. The order is the
// same either way: a stable order is unique.
void stableKeyOrder(PairwiseSlopes& s, std::vector<int32_t>& points) {
  const std::vector<double>& keys = s.keys;
  const std::size_t n = keys.size();
  const auto general = [&] {
    for (std::size_t p = 0; p < n; ++p) points[p] = static_cast<int32_t>(p);
    stableOrderByValue(keys, points, s.radix);
  };
  if (n < 2) return general();
  double low = keys[0], high = keys[0];
  bool finite = true;
  for (const double k : keys) {
    low = k < low ? k : low;
    high = k > high ? k : high;
    finite &= std::isfinite(k);
  }
  const double range = high - low;
  if (!finite || !std::isfinite(range)) return general();
  if (!(range > 0.0)) {
    // Every key equal: the point order itself.
    for (std::size_t p = 0; p < n; ++p) points[p] = static_cast<int32_t>(p);
    return;
  }
  std::vector<uint64_t>& packed = s.packedKeys;
  std::vector<uint64_t>& spare = s.spareKeys;
  packed.resize(n);
  spare.resize(n);
  const double toPlace = 4294967296.0 / range;
  if (std::isfinite(toPlace)) {
    // (k − low)·toPlace rises with k, as every rounded operation does, and stays within 2³²
    // but for rounding (hence the bound).
    uint32_t count[2][kDigits] = {};
    for (std::size_t p = 0; p < n; ++p) {
      const auto place = static_cast<uint32_t>(std::min((keys[p] - low) * toPlace, 4294967295.0));
      packed[p] = (uint64_t{place} << 32) | p;
      ++count[0][(place >> 10) & (kDigits - 1)];
      ++count[1][place >> (10 + kDigitBits)];
    }
    digitPass(packed, spare, count[0], 32 + 10);
    digitPass(packed, spare, count[1], 32 + 10 + kDigitBits);
    if (settledOrder(keys, packed, 2 * n + 64, points)) return;
  }
  double largest = 0.0;
  for (const double k : keys) largest = std::max(largest, std::fabs(k));
  int exponent = 0;
  std::frexp(largest, &exponent);
  const double scale = std::ldexp(1.0, -exponent);
  uint32_t count[3][kDigits] = {};
  for (std::size_t p = 0; p < n; ++p) {
    const uint32_t bits = orderedFloatBits(static_cast<float>(keys[p] * scale));
    packed[p] = (uint64_t{bits} << 32) | p;
    ++count[0][bits & (kDigits - 1)];
    ++count[1][(bits >> kDigitBits) & (kDigits - 1)];
    ++count[2][bits >> (2 * kDigitBits)];
  }
  for (int pass = 0; pass < 3; ++pass) digitPass(packed, spare, count[pass], 32 + pass * kDigitBits);
  if (!settledOrder(keys, packed, 8 * n + 64, points)) general();
}

// The key order at v, sorted afresh: a stable radix sort of the keys of the points in x order
// (so equal keys stay in x order), then the pairs it puts against the x order counted with a
// Fenwick tree over the places: point p in x order has p − #{earlier points placed before it}
// earlier points placed after it.
void orderBySort(PairwiseSlopes& s, double v, KeyOrder& out) {
  const std::size_t n = s.x.size();
  s.keys.resize(n);
  out.points.resize(n);
  for (std::size_t p = 0; p < n; ++p) s.keys[p] = keyOf(s, v, static_cast<int32_t>(p));
  stableKeyOrder(s, out.points);
  s.places.resize(n);
  out.keys.resize(n);
  for (std::size_t t = 0; t < n; ++t) {
    s.places[out.points[t]] = static_cast<int32_t>(t);
    out.keys[t] = s.keys[out.points[t]];
  }
  out.value = v;
  out.inversions = inversionsOf(s.places, s);
}

// The key order at v from the order base, by insertion. Each pair the two orders disagree on
// is swapped once and told to swapped(point that came first before, point that comes first
// now). False when more than mostSwaps swaps would be needed (out is then incomplete).
template <typename Swapped>
bool orderByInsertion(const PairwiseSlopes& s, const KeyOrder& base, double v, int64_t mostSwaps,
                      KeyOrder& out, Swapped swapped) {
  const std::size_t n = base.points.size();
  out.value = v;
  out.points = base.points;
  out.keys.resize(n);
  for (std::size_t t = 0; t < n; ++t) out.keys[t] = keyOf(s, v, out.points[t]);
  int64_t inversions = base.inversions, swaps = 0;
  double* keys = out.keys.data();
  int32_t* points = out.points.data();
  for (std::size_t t = 1; t < n; ++t) {
    const double k = keys[t];
    const int32_t p = points[t];
    std::size_t j = t;
    while (j > 0 && (keys[j - 1] > k || (keys[j - 1] == k && points[j - 1] > p))) {
      const int32_t f = points[j - 1];
      // f and p in x order: the pair turns against it when the later point moves ahead.
      inversions += f < p ? 1 : -1;
      swapped(f, p);
      keys[j] = keys[j - 1];
      points[j] = f;
      --j;
      if (++swaps > mostSwaps) return false;
    }
    keys[j] = k;
    points[j] = p;
  }
  out.inversions = inversions;
  return true;
}

// Every pair of an order whose keys differ by at most width, as visit(the point first in the
// order, the other).
template <typename Visit>
void forEachClosePair(const KeyOrder& order, double width, Visit visit) {
  const std::size_t n = order.keys.size();
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n && order.keys[b] - order.keys[a] <= width; ++b)
      visit(order.points[a], order.points[b]);
}

// The count at the order's value: its inversions, with the close pairs decided by slope.
SlopeCount countOfOrder(const PairwiseSlopes& s, const KeyOrder& order) {
  SlopeCount c;
  c.less = order.inversions;
  const double v = order.value;
  forEachClosePair(order, 2.0 * keyGuard(s, v), [&](int32_t first, int32_t second) {
    if (s.x[first] == s.x[second]) return;
    // The order counted the pair as below v when its later point in x comes first.
    if (first > second) --c.less;
    const double slope = slopeOf(s, first, second);
    if (slope < v) ++c.less;
    else if (slope == v) ++c.equal;
  });
  return c;
}

// The first index after the run of points with the same x as point i, for every i.
std::vector<int32_t> sameXRunEnds(const PairwiseSlopes& s) {
  const int32_t n = static_cast<int32_t>(s.x.size());
  std::vector<int32_t> end(s.x.size());
  for (int32_t i = n - 1; i >= 0; --i)
    end[i] = (i + 1 < n && s.x[i + 1] == s.x[i]) ? end[i + 1] : i + 1;
  return end;
}

int64_t listLimit(const PairwiseSlopes& s) {
  return std::max(kFewestListed, kListedSlopesPerPoint * pointCount(s));
}

bool fewSlopes(const PairwiseSlopes& s) { return s.finitePairs <= listLimit(s); }

void listAllSlopes(PairwiseSlopes& s) {
  if (!s.allSlopes.empty() || s.finitePairs == 0) return;
  const std::vector<int32_t> end = sameXRunEnds(s);
  s.allSlopes.reserve(static_cast<std::size_t>(s.finitePairs));
  for (int32_t i = 0; i < static_cast<int32_t>(s.x.size()); ++i)
    for (int32_t j = end[i]; j < static_cast<int32_t>(s.x.size()); ++j)
      s.allSlopes.push_back(slopeOf(s, i, j));
  std::sort(s.allSlopes.begin(), s.allSlopes.end());
}

// The next number of the splitmix64 generator (Steele, Lea & Flood 2014): the sample only
// guides the search, so any well-mixed sequence will do.
uint64_t nextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

int64_t randomBelow(uint64_t& state, int64_t n) {
  const double unit = static_cast<double>(nextRandom(state) >> 11) * 0x1p-53;
  return std::min(static_cast<int64_t>(unit * static_cast<double>(n)), n - 1);
}

// Slopes of pairs drawn uniformly from the pairs of different x, ascending: by drawing two
// points until their x differ, or, where most pairs share an x, by the pair's number.
void drawSample(PairwiseSlopes& s) {
  if (!s.sample.empty() || s.finitePairs == 0) return;
  const int64_t n = pointCount(s);
  s.sample.resize(std::min(static_cast<std::size_t>(n), kLargestSample));
  if (4 * s.finitePairs >= pairsAmong(n)) {
    for (double& slope : s.sample) {
      int32_t i = 0, j = 0;
      while (s.x[i] == s.x[j]) {
        i = static_cast<int32_t>(randomBelow(s.randomState, n));
        j = static_cast<int32_t>(randomBelow(s.randomState, n));
      }
      slope = slopeOf(s, i, j);
    }
  } else {
    const std::vector<int32_t> end = sameXRunEnds(s);
    std::vector<int64_t> before(static_cast<std::size_t>(n) + 1, 0);  // pairs (i, j >= run end)
    for (int64_t i = 0; i < n; ++i) before[i + 1] = before[i] + n - end[i];
    for (double& slope : s.sample) {
      const int64_t k = randomBelow(s.randomState, s.finitePairs);
      const auto i = static_cast<int32_t>(std::upper_bound(before.begin(), before.end(), k) -
                                          before.begin() - 1);
      slope = slopeOf(s, i, static_cast<int32_t>(end[i] + (k - before[i])));
    }
  }
  std::sort(s.sample.begin(), s.sample.end());
}

// The place of v among the sample slopes (0 .. size), the k-th slope standing at k + 1/2 and
// values between two slopes placed linearly.
double samplePlace(const PairwiseSlopes& s, double v) {
  const auto& sample = s.sample;
  const auto below = std::lower_bound(sample.begin(), sample.end(), v) - sample.begin();
  const auto atMost = std::upper_bound(sample.begin(), sample.end(), v) - sample.begin();
  if (below < atMost) return 0.5 * static_cast<double>(below + atMost);
  if (below == 0) return 0.0;
  if (below == static_cast<std::ptrdiff_t>(sample.size())) return static_cast<double>(below);
  const double a = sample[below - 1], b = sample[below];
  return static_cast<double>(below) - 0.5 + (v - a) / (b - a);
}

// The value at a place among the sample slopes, the inverse of samplePlace inside it.
double sampleValue(const PairwiseSlopes& s, double place) {
  const double k = std::clamp(place - 0.5, 0.0, static_cast<double>(s.sample.size() - 1));
  const auto low = static_cast<std::size_t>(k);
  const std::size_t high = std::min(low + 1, s.sample.size() - 1);
  return s.sample[low] + (k - static_cast<double>(low)) * (s.sample[high] - s.sample[low]);
}

// About how many slopes lie below v: on the line through the two counts nearest to it when
// they are close together (a few thousand slopes apart) and v is not far beyond them; else
// from the sample.
double estimatedCount(const PairwiseSlopes& s, double v) {
  const PairwiseSlopes::CachedCount* first = nullptr;
  const PairwiseSlopes::CachedCount* second = nullptr;
  for (const auto& c : s.counts) {
    if (c.value == v) return static_cast<double>(c.count.less);
    if (first == nullptr || std::fabs(c.value - v) < std::fabs(first->value - v)) {
      second = first;
      first = &c;
    } else if (second == nullptr || std::fabs(c.value - v) < std::fabs(second->value - v)) {
      second = &c;
    }
  }
  if (first != nullptr && second != nullptr) {
    const double spacing = std::fabs(first->value - second->value);
    const double apart = std::fabs(static_cast<double>(first->count.less - second->count.less));
    if (spacing > 0.0 && apart <= 16.0 * static_cast<double>(pointCount(s)) &&
        std::fabs(v - first->value) <= 4.0 * spacing)
      return static_cast<double>(first->count.less) +
             (v - first->value) / (second->value - first->value) *
                 static_cast<double>(second->count.less - first->count.less);
  }
  if (s.sample.empty()) return HUGE_VAL;
  return samplePlace(s, v) / static_cast<double>(s.sample.size()) *
         static_cast<double>(s.finitePairs);
}

// About how many slopes lie between a and b.
double slopesBetween(const PairwiseSlopes& s, double a, double b) {
  return std::fabs(estimatedCount(s, b) - estimatedCount(s, a)) + 1.0;
}

// A slot of the ring of kept orders to fill, never the one given (which is read meanwhile).
KeyOrder& freeOrder(PairwiseSlopes& s, const KeyOrder* reading) {
  if (s.orders.size() < kKeptOrders) {
    // The ring's room was reserved, so reading stays valid.
    if (s.spareOrders.empty()) {
      s.orders.emplace_back();
    } else {
      s.orders.push_back(std::move(s.spareOrders.back()));
      s.spareOrders.pop_back();
    }
    return s.orders.back();
  }
  if (&s.orders[s.nextOrder] == reading) s.nextOrder = (s.nextOrder + 1) % kKeptOrders;
  KeyOrder& slot = s.orders[s.nextOrder];
  s.nextOrder = (s.nextOrder + 1) % kKeptOrders;
  return slot;
}

// The key order at v: moved from the nearest kept order when few slopes lie between them,
// else sorted afresh; kept for later counts.
const KeyOrder& orderAt(PairwiseSlopes& s, double v) {
  for (const KeyOrder& o : s.orders)
    if (o.value == v) return o;
  const KeyOrder* nearest = nullptr;
  double fewest = HUGE_VAL;
  for (const KeyOrder& o : s.orders) {
    const double between = slopesBetween(s, o.value, v);
    if (between < fewest) {
      fewest = between;
      nearest = &o;
    }
  }
  // A sort costs about as much as this many swaps of an insertion. The estimate of the slopes
  // between often falls short, so an insertion that needs more swaps than a sort is abandoned.
  const double sortCost = 3.0 * static_cast<double>(pointCount(s));
  KeyOrder& order = freeOrder(s, nearest);
  if (nearest == nullptr || fewest > sortCost ||
      !orderByInsertion(s, *nearest, v, static_cast<int64_t>(sortCost), order,
                        [](int32_t, int32_t) {}))
    orderBySort(s, v, order);
  return order;
}

// A value above every slope in magnitude: the largest y difference over the smallest nonzero
// x difference, widened beyond the rounding of any slope.
double boundOfSlopes(const PairwiseSlopes& s) {
  double smallestGap = HUGE_VAL;
  for (std::size_t i = 1; i < s.x.size(); ++i)
    if (s.x[i] != s.x[i - 1]) smallestGap = std::min(smallestGap, s.x[i] - s.x[i - 1]);
  const auto [yMin, yMax] = std::minmax_element(s.y.begin(), s.y.end());
  const double bound = (*yMax - *yMin) / smallestGap * (1.0 + 1e-9);
  if (!(bound > 0.0)) return 1.0;
  return std::isfinite(bound) ? bound : std::numeric_limits<double>::max();
}

// Whether every slope and difference of the points is a finite double: the ranges of x and y
// and the range of y over the smallest gap in x are.
bool slopesWithinRange(const PairwiseSlopes& s) {
  double smallestGap = HUGE_VAL;
  for (std::size_t i = 1; i < s.x.size(); ++i)
    if (s.x[i] != s.x[i - 1]) smallestGap = std::min(smallestGap, s.x[i] - s.x[i - 1]);
  const auto [yMin, yMax] = std::minmax_element(s.y.begin(), s.y.end());
  const double xRange = s.x.back() - s.x.front(), yRange = *yMax - *yMin;
  return std::isfinite(xRange) && std::isfinite(yRange) && std::isfinite(yRange / smallestGap);
}

// The middle of a bracket, in value (halves first, so the bounds cannot overflow).
double midpoint(double lo, double hi) { return lo / 2.0 + hi / 2.0; }

// The bracket of a search: cLow slopes are <= low, cHigh are < high, and the rank sought lies
// in (cLow, cHigh]. An end is known once a count was made there (not the bound).
struct Bracket {
  double low, high;
  int64_t cLow, cHigh;
  bool lowKnown = false, highKnown = false;
  int64_t size() const { return cHigh - cLow; }
};

// Narrows the bracket by the count at v, or answers the rank when slopes equal to v hold it.
bool tryValue(PairwiseSlopes& s, int64_t rank, double v, Bracket& b, double& answer) {
  if (!(b.low < v && v < b.high)) return false;
  const SlopeCount c = countSlopes(s, v);
  if (c.less < rank && rank <= c.less + c.equal) {
    answer = v;
    return true;
  }
  if (rank <= c.less) {
    b.high = v;
    b.cHigh = c.less;
    b.highKnown = true;
  } else {
    b.low = v;
    b.cLow = c.less + c.equal;
    b.lowKnown = true;
  }
  return false;
}

// The bracket of rank from the counts made so far (the bound where none lies on a side).
Bracket bracketOfCounts(const PairwiseSlopes& s, int64_t rank) {
  const double bound = s.slopeBound;
  Bracket b{-bound, bound, 0, s.finitePairs};
  for (const auto& [v, c] : s.counts) {
    if (rank <= c.less && v < b.high) {
      b.high = v;
      b.cHigh = c.less;
      b.highKnown = true;
    }
    if (c.less + c.equal < rank && v > b.low) {
      b.low = v;
      b.cLow = c.less + c.equal;
      b.lowKnown = true;
    }
  }
  return b;
}

int64_t searchWidth(const PairwiseSlopes& s) { return std::max(kFewestListed, pointCount(s)); }

// A count made during one search, for the secant through the last two.
struct Counted {
  double value;
  double count;
};

// The secant through the earlier count nearest the target rank and the one nearest to that
// at least a quarter width (and at most 64 widths) away from it, when the first lies within 256
// widths of the target: over such spans the count is close to linear. NaN when there are no
// such counts.
double secantOfCounts(const PairwiseSlopes& s, double target, int64_t width) {
  const PairwiseSlopes::CachedCount* nearest = nullptr;
  for (const auto& c : s.counts)
    if (nearest == nullptr || std::fabs(static_cast<double>(c.count.less) - target) <
                                  std::fabs(static_cast<double>(nearest->count.less) - target))
      nearest = &c;
  if (nearest == nullptr ||
      std::fabs(static_cast<double>(nearest->count.less) - target) > 256.0 * static_cast<double>(width))
    return std::numeric_limits<double>::quiet_NaN();
  const PairwiseSlopes::CachedCount* partner = nullptr;
  for (const auto& c : s.counts) {
    const double apart = std::fabs(static_cast<double>(c.count.less - nearest->count.less));
    if (apart < 0.25 * static_cast<double>(width) || apart > 64.0 * static_cast<double>(width))
      continue;
    if (partner == nullptr ||
        apart < std::fabs(static_cast<double>(partner->count.less - nearest->count.less)))
      partner = &c;
  }
  if (partner == nullptr) return std::numeric_limits<double>::quiet_NaN();
  const double c0 = static_cast<double>(nearest->count.less);
  const double c1 = static_cast<double>(partner->count.less);
  return nearest->value + (target - c0) * (partner->value - nearest->value) / (c1 - c0);
}

// The next value to count, aimed at a rank a quarter of the final width inside the wider side
// of the rank sought: by the secant through the last two counts when they are near and it
// stays inside the bracket (the count is nearly linear in the value over a few thousand
// slopes); by linear interpolation between two counted ends close together; else by a step
// from a counted end as far as the sample slopes say, or from the sample alone.
double nextValue(const PairwiseSlopes& s, int64_t rank, const Bracket& b, int64_t width,
                 const std::vector<Counted>& history) {
  const double target = static_cast<double>(rank - b.cLow >= b.cHigh - rank ? rank - width / 4
                                                                            : rank + width / 4);
  const double near = 64.0 * static_cast<double>(width);
  if (history.size() >= 2) {
    const Counted& a = history[history.size() - 2];
    const Counted& c = history.back();
    if (a.count != c.count && std::fabs(c.count - target) <= near) {
      const double v = c.value + (target - c.count) * (c.value - a.value) / (c.count - a.count);
      if (b.low < v && v < b.high) return v;
    }
  } else if (const double v = secantOfCounts(s, target, width); b.low < v && v < b.high) {
    // A new search starts from what earlier searches learnt of the spread nearby.
    return v;
  }
  if (b.lowKnown && b.highKnown && static_cast<double>(b.size()) <= near)
    return b.low + (b.high - b.low) * (target - static_cast<double>(b.cLow)) /
                       static_cast<double>(b.size());
  const double perSample = static_cast<double>(s.finitePairs) / static_cast<double>(s.sample.size());
  if (b.lowKnown || b.highKnown) {
    const bool fromLow = b.lowKnown && (!b.highKnown || target - static_cast<double>(b.cLow) <
                                                            static_cast<double>(b.cHigh) - target);
    const double from = fromLow ? b.low : b.high;
    const double count = static_cast<double>(fromLow ? b.cLow : b.cHigh);
    return sampleValue(s, samplePlace(s, from) + (target - count) / perSample);
  }
  return sampleValue(s, target / perSample);
}

// The slopes strictly inside (b.low, b.high): the pairs the key orders at low and at high
// disagree on, and the close pairs at either end (each pair once). False (the listing
// incomplete) when more than room of them are found.
bool listBracket(PairwiseSlopes& s, const Bracket& b, std::size_t room, std::vector<double>& inside) {
  const KeyOrder& low = orderAt(s, b.low);
  const std::size_t n = s.x.size();
  std::vector<int32_t>& placeLow = s.places;
  placeLow.resize(n);
  for (std::size_t t = 0; t < n; ++t) placeLow[low.points[t]] = static_cast<int32_t>(t);
  std::vector<double>& keyLow = s.keyLow;
  std::vector<double>& keyHigh = s.keyHigh;
  keyLow.resize(n);
  keyHigh.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    keyLow[p] = keyOf(s, b.low, static_cast<int32_t>(p));
    keyHigh[p] = keyOf(s, b.high, static_cast<int32_t>(p));
  }
  const double widthLow = 2.0 * keyGuard(s, b.low), widthHigh = 2.0 * keyGuard(s, b.high);

  inside.clear();
  bool complete = true;
  const auto consider = [&](int32_t p, int32_t q) {
    if (s.x[p] == s.x[q]) return;
    const double slope = slopeOf(s, p, q);
    if (!(b.low < slope && slope < b.high)) return;
    if (inside.size() < room) inside.push_back(slope);
    else complete = false;
  };
  const auto disagree = [&](int32_t p, int32_t q) {
    const bool pFirstHigh = keyHigh[p] < keyHigh[q] || (keyHigh[p] == keyHigh[q] && p < q);
    return (placeLow[p] < placeLow[q]) != pFirstHigh;
  };
  forEachClosePair(low, widthLow, [&](int32_t p, int32_t q) {
    if (!disagree(p, q)) consider(p, q);
  });
  KeyOrder& high = freeOrder(s, &low);
  orderByInsertion(s, low, b.high, std::numeric_limits<int64_t>::max(), high, consider);
  forEachClosePair(high, widthHigh, [&](int32_t p, int32_t q) {
    if (disagree(p, q) || std::fabs(keyLow[p] - keyLow[q]) <= widthLow) return;
    consider(p, q);
  });
  s.largestListing = std::max(s.largestListing, inside.size());
  return complete;
}

// Every slope of a pair of different x, as visit(slope).
template <typename Visit>
void forEachSlope(const PairwiseSlopes& s, Visit visit) {
  const std::vector<int32_t> end = sameXRunEnds(s);
  const auto n = static_cast<int32_t>(s.x.size());
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = end[i]; j < n; ++j) visit(slopeOf(s, i, j));
}

// How many slopes lie strictly inside (low, high), found by computing every slope.
int64_t slopesInside(const PairwiseSlopes& s, double low, double high) {
  int64_t count = 0;
  forEachSlope(s, [&](double slope) { count += low < slope && slope < high; });
  return count;
}

// The same slopes found by computing every slope: the check behind listBracket, for brackets
// that fit a listing.
void scanBracket(PairwiseSlopes& s, double low, double high, std::vector<double>& inside) {
  inside.clear();
  forEachSlope(s, [&](double slope) {
    if (low < slope && slope < high) inside.push_back(slope);
  });
  s.largestListing = std::max(s.largestListing, inside.size());
}

// The rank-th smallest (1-based) of the count slopes strictly inside (low, high), in memory
// O(listingRoom): while they do not fit a listing, two slopes of a sample of them that
// straddle the rank are counted against in a pass over every pair, which either answers the
// rank (a slope equal to one of them) or leaves one of the three parts between them to search.
double selectUnlisted(PairwiseSlopes& s, double low, double high, int64_t rank, int64_t count) {
  const std::size_t room = listingRoom(s);
  uint64_t state = 0x5eed5eed;
  std::vector<double> sample;
  while (count > static_cast<int64_t>(room)) {
    // A uniform sample of the slopes inside (reservoir sampling over one pass).
    const std::size_t size = kLargestSample;
    sample.clear();
    int64_t seen = 0;
    forEachSlope(s, [&](double slope) {
      if (!(low < slope && slope < high)) return;
      ++seen;
      if (sample.size() < size) {
        sample.push_back(slope);
      } else {
        const int64_t k = randomBelow(state, seen);
        if (k < static_cast<int64_t>(size)) sample[static_cast<std::size_t>(k)] = slope;
      }
    });
    std::sort(sample.begin(), sample.end());
    const double m = static_cast<double>(sample.size());
    const double at = static_cast<double>(rank) / static_cast<double>(count) * m;
    const double spread = 3.0 * std::sqrt(m);
    const auto place = [&](double p) {
      return static_cast<std::size_t>(std::clamp(p, 0.0, m - 1.0));
    };
    const double a = sample[place(at - spread)], b = sample[place(at + spread)];
    int64_t belowA = 0, atA = 0, belowB = 0, atB = 0;
    forEachSlope(s, [&](double slope) {
      if (!(low < slope && slope < high)) return;
      belowA += slope < a;
      atA += slope == a;
      belowB += slope < b;
      atB += slope == b;
    });
    if (rank <= belowA) {
      high = a;
      count = belowA;
    } else if (rank <= belowA + atA) {
      return a;
    } else if (rank <= belowB) {
      low = a;
      rank -= belowA + atA;
      count = belowB - belowA - atA;
    } else if (rank <= belowB + atB) {
      return b;
    } else {
      low = b;
      rank -= belowB + atB;
      count -= belowB + atB;
    }
  }
  scanBracket(s, low, high, sample);
  const auto place = sample.begin() + (rank - 1);
  std::nth_element(sample.begin(), place, sample.end());
  return *place;
}

}  // namespace

PairwiseSlopes preparePairwiseSlopes(std::span<const double> x, std::span<const double> y) {
  PairwiseSlopes s;
  preparePairwiseSlopes(x, y, s);
  return s;
}

void preparePairwiseSlopes(std::span<const double> x, std::span<const double> y,
                           PairwiseSlopes& s) {
  // Everything a count or selection reads starts afresh; buffers keep their room.
  s.finitePairs = s.verticalPairs = s.coincidentPairs = 0;
  s.largestX = s.largestY = 0.0;
  s.counts.clear();
  for (KeyOrder& o : s.orders) s.spareOrders.push_back(std::move(o));
  s.orders.clear();
  s.nextOrder = 0;
  s.sample.clear();
  s.allSlopes.clear();
  s.bracket.clear();
  s.bracketBase = -1;
  s.unlistedSize = -1;
  s.largestListing = 0;
  s.randomState = PairwiseSlopes{}.randomState;
  const std::size_t n = std::min(x.size(), y.size());
  // Sorted by x, then y: stable orders by y, then by x.
  std::vector<int32_t>& order = s.sortOrder;
  order.resize(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(i);
  stableOrderByValue(y.first(n), order, s.radix);
  stableOrderByValue(x.first(n), order, s.radix);
  s.x.resize(n);
  s.y.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    s.x[i] = x[order[i]];
    s.y[i] = y[order[i]];
  }
  // Runs of equal x, and within them (y ascending) runs of equal points.
  int64_t sameX = 0;
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start;
    while (end < n && s.x[end] == s.x[start]) ++end;
    sameX += pairsAmong(static_cast<int64_t>(end - start));
    for (std::size_t first = start; first < end;) {
      std::size_t last = first;
      while (last < end && s.y[last] == s.y[first]) ++last;
      s.coincidentPairs += pairsAmong(static_cast<int64_t>(last - first));
      first = last;
    }
    start = end;
  }
  s.finitePairs = pairsAmong(static_cast<int64_t>(n)) - sameX;
  s.orders.reserve(kKeptOrders);
  for (std::size_t i = 0; i < n; ++i) {
    s.largestX = std::max(s.largestX, std::fabs(s.x[i]));
    s.largestY = std::max(s.largestY, std::fabs(s.y[i]));
  }
  s.verticalPairs = sameX - s.coincidentPairs;
  s.slopeBound = s.finitePairs > 0 ? boundOfSlopes(s) : 1.0;
  s.beyondRange = s.finitePairs > 0 && !slopesWithinRange(s);
}

std::size_t listingRoom(const PairwiseSlopes& s) {
  // A search ends with about one slope per point inside its bracket.
  return static_cast<std::size_t>(std::max<int64_t>(s.listingRoomPerPoint, 0) *
                                  std::max(kFewestListed, pointCount(s)));
}

SlopeCount countSlopes(PairwiseSlopes& s, double v) {
  for (const auto& cached : s.counts)
    if (cached.value == v) return cached.count;
  if (!fewSlopes(s)) drawSample(s);
  const SlopeCount c = countOfOrder(s, orderAt(s, v));
  s.counts.push_back({v, c});
  return c;
}

double selectSlope(PairwiseSlopes& s, int64_t rank) {
  if (rank < 1 || rank > s.finitePairs) return std::numeric_limits<double>::quiet_NaN();
  if (s.bracketBase >= 0 && s.unlistedSize >= 0) {
    if (rank > s.bracketBase && rank <= s.bracketBase + s.unlistedSize)
      return selectUnlisted(s, s.unlistedLow, s.unlistedHigh, rank - s.bracketBase,
                            s.unlistedSize);
  } else if (s.bracketBase >= 0 && rank > s.bracketBase &&
             rank <= s.bracketBase + static_cast<int64_t>(s.bracket.size())) {
    const auto place = s.bracket.begin() + (rank - s.bracketBase - 1);
    std::nth_element(s.bracket.begin(), place, s.bracket.end());
    return *place;
  }
  if (fewSlopes(s)) {
    listAllSlopes(s);
    return s.allSlopes[static_cast<std::size_t>(rank - 1)];
  }
  drawSample(s);
  Bracket b = bracketOfCounts(s, rank);
  double answer = 0.0;
  for (const auto& cached : s.counts)
    if (cached.count.less < rank && rank <= cached.count.less + cached.count.equal)
      return cached.value;
  const int64_t width = searchWidth(s);
  std::vector<Counted> history;
  // The steps converge in a handful of counts on any smooth spread of slopes; halving the
  // bracket is the fallback that always ends.
  constexpr int kGuidedSteps = 40;
  for (int step = 0; b.size() > width; ++step) {
    double v = step < kGuidedSteps ? nextValue(s, rank, b, width, history)
                                   : midpoint(b.low, b.high);
    if (!(b.low < v && v < b.high)) v = midpoint(b.low, b.high);
    // No double left between the ends (slopes in the subnormals, where the counts by key
    // order cannot part them), or more halvings than a double has bits: list the bracket.
    if (!(b.low < v && v < b.high) || step > kGuidedSteps + 2200) break;
    if (tryValue(s, rank, v, b, answer)) return answer;
    history.push_back({v, static_cast<double>(countSlopes(s, v).less)});
  }
  // The counts and the listing agree by construction; should rounding ever defeat the guard,
  // the bracket is taken again from every slope, and when more slopes lie inside than a
  // listing holds it is kept by its ends and count.
  const std::size_t room = listingRoom(s);
  s.unlistedSize = -1;
  if (b.size() > static_cast<int64_t>(room) || !listBracket(s, b, room, s.bracket) ||
      static_cast<int64_t>(s.bracket.size()) != b.size()) {
    const int64_t inside = slopesInside(s, b.low, b.high);
    if (inside <= static_cast<int64_t>(room)) {
      scanBracket(s, b.low, b.high, s.bracket);
    } else {
      s.bracket.clear();
      // Counts that rounding defeated (slopes in the subnormals) may leave the rank outside
      // the slopes inside: that order statistic cannot be told.
      if (rank - b.cLow < 1 || rank - b.cLow > inside) {
        s.bracketBase = -1;
        return std::numeric_limits<double>::quiet_NaN();
      }
      s.bracketBase = b.cLow;
      s.unlistedLow = b.low;
      s.unlistedHigh = b.high;
      s.unlistedSize = inside;
      return selectUnlisted(s, b.low, b.high, rank - b.cLow, inside);
    }
  }
  // Counts that rounding defeated (slopes in the subnormals) leave the rank outside the
  // listing: that order statistic cannot be told.
  if (rank - b.cLow < 1 || rank - b.cLow > static_cast<int64_t>(s.bracket.size())) {
    s.bracketBase = -1;
    return std::numeric_limits<double>::quiet_NaN();
  }
  s.bracketBase = b.cLow;
  const auto place = s.bracket.begin() + (rank - b.cLow - 1);
  std::nth_element(s.bracket.begin(), place, s.bracket.end());
  return *place;
}

bool slopesMostlyPositive(PairwiseSlopes& s) {
  const int64_t all = s.finitePairs;
  const auto settled = [&]() -> int {
    for (const auto& [v, c] : s.counts) {
      if (v >= 0.0 && c.less < all - c.less - c.equal) return 1;
      if (v <= 0.0 && all - c.less - c.equal <= c.less) return 0;
    }
    return -1;
  };
  if (const int sign = settled(); sign >= 0) return sign == 1;
  if (!fewSlopes(s)) {
    // Just below the middle a count at a value >= 0 settles it, and just above it one <= 0;
    // from the counts around the middle such a value is usually one short move away.
    drawSample(s);
    const int64_t width = searchWidth(s);
    for (const int64_t rank : {all / 2 - width, all / 2 + width + 1}) {
      if (rank < 1 || rank > all) continue;
      const Bracket b = bracketOfCounts(s, rank);
      const double v = nextValue(s, rank, b, width, {});
      if (!(b.low < v && v < b.high) || (rank < all / 2) != (v >= 0.0)) continue;
      countSlopes(s, v);
      if (const int sign = settled(); sign >= 0) return sign == 1;
    }
  }
  const SlopeCount atZero = countSlopes(s, 0.0);
  return atZero.less < all - atZero.less - atZero.equal;
}
