// Ascending sorts of 64-bit keys on the widest vector instructions the processor offers
// (Highway's vectorized quicksort, chosen at run time). A sort of whole-number keys has one
// result whatever the algorithm, so every rank and sum taken from it is the same.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

// A key with a 64-bit payload carried along (sorted by key only; the payloads of equal keys
// end in any order). The layout of the vectorized sort's key-value type.
struct alignas(16) KeyWithPayload {
  uint64_t payload;
  uint64_t key;
};

// Holds the sort's own work memory: one per thread. A copy gets work memory of its own (the
// memory holds nothing between sorts), so records that hold a sorter stay copyable.
class KeySorter {
 public:
  KeySorter();
  ~KeySorter();
  KeySorter(const KeySorter&);
  KeySorter& operator=(const KeySorter&) { return *this; }

  void sort(std::span<uint64_t> keys) const;
  void sort(std::span<KeyWithPayload> keys) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
