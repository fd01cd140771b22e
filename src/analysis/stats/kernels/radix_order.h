// A stable ascending order of indices by double values, by a least-significant-digit radix
// sort: O(n) per pass, no comparisons.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Buffers of the sort, kept by callers that sort often.
struct RadixSpace {
  std::vector<uint64_t> keys, spareKeys;
  std::vector<int32_t> spareOrder, givenOrder;
};

// Reorders the indices in order (into values) by ascending value; indices of equal values,
// and of -0 and +0, keep their relative place. Values are not NaN.
void stableOrderByValue(std::span<const double> values, std::vector<int32_t>& order,
                        RadixSpace& space);
