// The last answers of a pure function of up to three numbers, for a thread to keep: a table of
// fixed size indexed by a hash of the arguments' bits, one answer a slot, overwritten by the
// next answer that falls there. An answer read back is the very value the function gave.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

template <typename Answer, std::size_t Slots>
class AnswerTable {
 public:
  template <typename Evaluate>
  Answer operator()(double a, double b, double c, Evaluate evaluate) {
    const std::array<uint64_t, 3> key{std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b),
                                      std::bit_cast<uint64_t>(c)};
    uint64_t h = key[0] * 0x9e3779b97f4a7c15ULL;
    h = (h ^ (h >> 29) ^ key[1]) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 31) ^ key[2]) * 0x94d049bb133111ebULL;
    Slot& slot = slots_[(h >> 32) % Slots];
    if (!slot.used || slot.key != key) slot = {key, evaluate(), true};
    return slot.answer;
  }

 private:
  struct Slot {
    std::array<uint64_t, 3> key{};
    Answer answer{};
    bool used = false;
  };
  std::array<Slot, Slots> slots_{};
};
