#include "support/polar_deviates.h"

#include <cmath>
#include <cstdint>

std::vector<float> polarDeviates(std::size_t count, bool wideSum) {
  std::vector<float> out;
  uint32_t state = 1u;
  const auto uniform = [&state] {
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  };
  while (out.size() < count) {
    float a = 0.0f, b = 0.0f, s = 0.0f;
    do {
      a = static_cast<float>(2.0L * uniform() / 32768.0L - 1.0L);
      b = static_cast<float>(2.0L * uniform() / 32768.0L - 1.0L);
      if (wideSum) {
        s = static_cast<float>(static_cast<long double>(a) * a +
                               static_cast<long double>(b) * b);
      } else {
        const volatile float aa = a * a;
        const volatile float bb = b * b;
        s = aa + bb;
      }
    } while (!(s > 0.0f && s < 1.0f));
    const float f =
        static_cast<float>(std::sqrt(-2.0L * std::log(static_cast<long double>(s)) / s));
    out.push_back(b * f);
    out.push_back(a * f);
  }
  return out;
}
