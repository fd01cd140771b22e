// Columns of generated cells for the tests that compare two ways of computing one statistic:
// measured-like values with ties, a few levels with signed zeros, constants, NaN and infinite
// cells, and empty cells at random.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "worksheet/worksheet.h"

enum class CellKind { Measured, FewLevels, Constant, WithNaN, WithInfinity, Wide };

inline const char* cellKindName(CellKind kind) {
  switch (kind) {
    case CellKind::Measured: return "measured";
    case CellKind::FewLevels: return "few levels";
    case CellKind::Constant: return "constant";
    case CellKind::WithNaN: return "with NaN";
    case CellKind::WithInfinity: return "with infinity";
    case CellKind::Wide: return "wide range";
  }
  return "";
}

// rows cells of one column; about emptyShare of them empty. Two columns drawn from one
// generator share a level per row, so their differences cluster as measurements of one
// quantity do.
class ColumnGenerator {
 public:
  explicit ColumnGenerator(unsigned seed, std::size_t rows) : random_(seed), levels_(rows) {
    std::normal_distribution<double> noise(0.0, 1.0);
    for (double& level : levels_) level = std::exp(2.0 + 0.5 * noise(random_));
  }

  std::vector<double> column(CellKind kind, double emptyShare) {
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> level(-3, 3);
    std::vector<double> cells(levels_.size(), kEmptyCell);
    for (std::size_t r = 0; r < cells.size(); ++r) {
      if (share(random_) < emptyShare) continue;
      double v = std::round(levels_[r] * (1.0 + 0.2 * noise(random_)) * 100.0) / 100.0;
      switch (kind) {
        case CellKind::Measured: break;
        case CellKind::FewLevels: {
          const int l = level(random_);
          v = l == 0 ? (r % 2 ? -0.0 : 0.0) : l * 0.5;
          break;
        }
        case CellKind::Constant: v = 4.25; break;
        case CellKind::WithNaN:
          if (share(random_) < 0.05) v = std::numeric_limits<double>::quiet_NaN();
          break;
        case CellKind::WithInfinity:
          if (share(random_) < 0.05)
            v = (r % 2 ? -1 : 1) * std::numeric_limits<double>::infinity();
          break;
        case CellKind::Wide: v = std::ldexp(v, level(random_) * 300) * (r % 3 ? 1 : -1); break;
      }
      cells[r] = v;
    }
    return cells;
  }

 private:
  std::mt19937 random_;
  std::vector<double> levels_;
};
