// A stable most-significant-digit radix sort on keys that order doubles numerically (the
// sign bit flipped for non-negative values, every bit for negative ones), with insertion
// sort for small buckets and a final insertion pass. Stability makes the order of equal keys
// the one any stable sort gives, which the ranks and the column summaries rely on.
#include "stats/kernels/sorting.h"

#include <algorithm>
#include <bit>

namespace {

// A bucket of more elements than this is sorted on its own before the final insertion pass.
constexpr int kInsertionSortLimit = 32;
// Widest digit of the distribution pass: 2^12 bucket counts stay in the first-level cache.
constexpr int kMaxDigitBits = 12;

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

}  // namespace

uint64_t orderKey(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

void sortPairs(std::span<double> keys, std::span<double> carried, std::span<double> scratchKeys,
               std::span<double> scratchCarried) {
  const int n = static_cast<int>(keys.size());
  if (n < 2) return;
  radixSort<true>(keys.data(), carried.data(), scratchKeys.data(), scratchCarried.data(), n);
}

void sortValues(std::span<double> values, std::span<double> scratch) {
  const int n = static_cast<int>(values.size());
  if (n < 2) return;
  radixSort<false>(values.data(), nullptr, scratch.data(), nullptr, n);
}
