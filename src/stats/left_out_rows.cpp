#include "stats/left_out_rows.h"

#include <cstddef>

LeftOutRows& LeftOutRows::operator+=(const LeftOutRows& other) {
  rows += other.rows;
  notNumbers += other.notNumbers;
  aboveMaxX += other.aboveMaxX;
  aboveMaxY += other.aboveMaxY;
  xNotPositive += other.xNotPositive;
  yNotPositive += other.yNotPositive;
  return *this;
}

LeftOutRows countLeftOutRows(const Worksheet& sheet, const AnalysisSettings& settings,
                             int16_t xColumn, int16_t yColumn) {
  LeftOutRows counts;
  const std::vector<double>& columnX = sheet.values[static_cast<std::size_t>(xColumn)];
  const std::vector<double>& columnY = sheet.values[static_cast<std::size_t>(yColumn)];
  const bool xLogarithm = settings.xAxisLog || settings.xDataLog;
  const bool yLogarithm = settings.yAxisLog || settings.yDataLog;
  for (int r = 0; r <= sheet.lastDataRow; ++r) {
    const double x = columnX[static_cast<std::size_t>(r)];
    const double y = columnY[static_cast<std::size_t>(r)];
    const bool xNumber = x != kEmptyCell, yNumber = y != kEmptyCell;
    if (!xNumber && !yNumber) continue;
    ++counts.rows;
    if (!xNumber || !yNumber)
      ++counts.notNumbers;
    else if (x > settings.maxX)
      ++counts.aboveMaxX;
    else if (y > settings.maxY)
      ++counts.aboveMaxY;
    else if (xLogarithm && x <= 0.0)
      ++counts.xNotPositive;
    else if (yLogarithm && y <= 0.0)
      ++counts.yNotPositive;
  }
  return counts;
}
