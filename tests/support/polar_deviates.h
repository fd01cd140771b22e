// The resampling deviates recomputed from their definition, independently of the generator
// under test.
#pragma once

#include <cstddef>
#include <vector>

// The first count deviates of a program start: uniforms of the LCG 22695477·s + 1 from state
// 1, (s >> 16) & 0x7FFF; a and b as floats; the squared radius s = a^2 + b^2 formed at the
// wider precision (long double) and rounded once to a float, or, with wideSum false, squared
// and added in float; f = sqrt(-2 ln s / s) as a float; b·f, then a·f.
std::vector<float> polarDeviates(std::size_t count, bool wideSum = true);
