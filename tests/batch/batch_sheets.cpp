/*
 * Builds a worksheet whose columns all derive from one random value per row, so that they
 * correlate. Everything is drawn in turn from a single seeded generator, so adding, removing or
 * reordering a draw changes the cells that follow.
 */
#include "batch_sheets.h"

#include <random>

#include "support/wk1_builder.h"

std::vector<uint8_t> generatedSheet(int columns, int rows, unsigned seed,
                                    const std::vector<std::string>& names) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_int_distribution<int> gap(0, 16);
  Wk1Builder sheet;
  sheet.beginningOfFile().range(static_cast<int16_t>(columns - 1), static_cast<int16_t>(rows));
  for (int c = 0; c < columns; ++c) {
    const std::string name =
        static_cast<size_t>(c) < names.size() ? names[static_cast<size_t>(c)]
                                              : "'C" + std::to_string(c + 1);
    sheet.labelCell(static_cast<int16_t>(c), 0, name);
  }
  for (int r = 1; r <= rows; ++r) {
    const double truth = 50.0 + 10.0 * noise(random);
    for (int c = 0; c < columns; ++c) {
      // The first column is tested before drawing, so it has no gaps and uses up no draw.
      if (c > 0 && gap(random) == 0) continue;
      // For c = 1 and a truth of 50 this is 0.95 x 50 + 1 = 48.5 plus noise.
      const double value = c == 0 ? truth : (0.9 + 0.05 * c) * truth + c + noise(random) * c;
      sheet.numberCell(static_cast<int16_t>(c), static_cast<int16_t>(r), value);
    }
  }
  return sheet.endOfFile().bytes;
}
