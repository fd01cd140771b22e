// Worksheets made for the command tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// columns x rows of numbers (row 0 holds the names, given or "C1", "C2", ...): columns that
// follow the first one with a slope, an offset and scatter, about one empty cell in
// seventeen, the same for every seed.
std::vector<uint8_t> generatedSheet(int columns, int rows, unsigned seed,
                                    const std::vector<std::string>& names = {});
