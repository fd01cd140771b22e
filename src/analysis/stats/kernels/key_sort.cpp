#include "stats/kernels/key_sort.h"

#include <hwy/base.h>
#include <hwy/contrib/sort/vqsort.h>

static_assert(sizeof(KeyWithPayload) == sizeof(hwy::K64V64) &&
              alignof(KeyWithPayload) == alignof(hwy::K64V64));

struct KeySorter::Impl {
  hwy::Sorter sorter;
};

KeySorter::KeySorter() : impl_(std::make_unique<Impl>()) {}
KeySorter::~KeySorter() = default;
KeySorter::KeySorter(const KeySorter&) : KeySorter() {}

void KeySorter::sort(std::span<uint64_t> keys) const {
  if (keys.size() < 2) return;
  impl_->sorter(keys.data(), keys.size(), hwy::SortAscending());
}

void KeySorter::sort(std::span<KeyWithPayload> keys) const {
  if (keys.size() < 2) return;
  // Same layout: payload in the low, key in the high half of a 128-bit lane.
  impl_->sorter(reinterpret_cast<hwy::K64V64*>(keys.data()), keys.size(), hwy::SortAscending());
}
