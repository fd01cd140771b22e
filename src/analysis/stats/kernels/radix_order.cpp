// DESCRIPTION
//   Each value is scaled by a power of two (exact) so that the largest magnitude is near 1,
//   rounded to single precision, and mapped to an unsigned integer of the same order (the sign
//   bit flipped for positive values, all bits for negative ones; -0 taken as +0); the indices
//   are distributed by its 8-bit digits from the lowest, each pass stable. Rounding is
//   monotone, so only values that round to the same float can be out of order; an insertion
//   pass on the doubles settles them, moving an index only past a strictly larger value. Where
//   that would take long (values crowded within one float step) the 64-bit images are sorted
//   instead.
// REFERENCE
//   Knuth DE (1998), The Art of Computer Programming 3, 2nd ed., section 5.2.5 (radix sorting);
//   Herf M (2001), Radix tricks (the order-preserving map of floating-point bits).
#include "stats/kernels/radix_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint32_t orderedBits(float f) {
  if (f == 0.0f) f = 0.0f;
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return (u >> 31) != 0 ? ~u : (u | 0x80000000u);
}

uint64_t orderedBits(double d) {
  if (d == 0.0) d = 0.0;
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return (u >> 63) != 0 ? ~u : (u | 0x8000000000000000ull);
}

// Stable passes over the digits of keys that not all keys share.
void radixPasses(std::vector<uint64_t>& keys, std::vector<uint64_t>& spareKeys,
                 std::vector<int32_t>& order, std::vector<int32_t>& spareOrder, int bits) {
  const std::size_t n = order.size();
  constexpr int kDigitBits = 8;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  for (int shift = 0; shift < bits; shift += kDigitBits) {
    std::size_t start[kDigits] = {};
    for (std::size_t i = 0; i < n; ++i) ++start[(keys[i] >> shift) & (kDigits - 1)];
    if (std::find(start, start + kDigits, n) != start + kDigits) continue;
    std::size_t sum = 0;
    for (std::size_t& c : start) {
      const std::size_t here = c;
      c = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t at = start[(keys[i] >> shift) & (kDigits - 1)]++;
      spareKeys[at] = keys[i];
      spareOrder[at] = order[i];
    }
    keys.swap(spareKeys);
    order.swap(spareOrder);
  }
}

// Insertion by value, moving past strictly larger values only; false after mostMoves moves.
bool settleTies(std::span<const double> values, std::vector<int32_t>& order, std::size_t mostMoves) {
  std::size_t moves = 0;
  for (std::size_t t = 1; t < order.size(); ++t) {
    const int32_t index = order[t];
    const double v = values[index];
    std::size_t j = t;
    for (; j > 0 && values[order[j - 1]] > v; --j) {
      order[j] = order[j - 1];
      if (++moves > mostMoves) return false;
    }
    order[j] = index;
  }
  return true;
}

}  // namespace

void stableOrderByValue(std::span<const double> values, std::vector<int32_t>& order,
                        RadixSpace& space) {
  const std::size_t n = order.size();
  space.keys.resize(n);
  space.spareKeys.resize(n);
  space.spareOrder.resize(n);
  double largest = 0.0;
  for (const int32_t i : order) largest = std::max(largest, std::fabs(values[i]));
  int exponent = 0;
  std::frexp(largest, &exponent);
  space.givenOrder.assign(order.begin(), order.end());
  const double scale = std::ldexp(1.0, -exponent);
  for (std::size_t i = 0; i < n; ++i)
    space.keys[i] = orderedBits(static_cast<float>(values[order[i]] * scale));
  radixPasses(space.keys, space.spareKeys, order, space.spareOrder, 32);
  if (settleTies(values, order, 8 * n + 64)) return;
  order.assign(space.givenOrder.begin(), space.givenOrder.end());
  for (std::size_t i = 0; i < n; ++i) space.keys[i] = orderedBits(values[order[i]]);
  radixPasses(space.keys, space.spareKeys, order, space.spareOrder, 64);
}
