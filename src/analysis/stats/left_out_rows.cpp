#include "stats/left_out_rows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "stats/kernels/widest_vectors.h"

LeftOutRows& LeftOutRows::operator+=(const LeftOutRows& other) {
  rows += other.rows;
  notNumbers += other.notNumbers;
  aboveMaxX += other.aboveMaxX;
  aboveMaxY += other.aboveMaxY;
  xNotPositive += other.xNotPositive;
  yNotPositive += other.yNotPositive;
  return *this;
}

LeftOutReason leftOutReason(double x, double y, const AnalysisSettings& settings) {
  const bool xNumber = x != kEmptyCell, yNumber = y != kEmptyCell;
  if (!xNumber && !yNumber) return LeftOutReason::kNoNumbers;
  if (!xNumber || !yNumber) return LeftOutReason::kNotNumbers;
  if (x > settings.maxX) return LeftOutReason::kAboveMaxX;
  if (y > settings.maxY) return LeftOutReason::kAboveMaxY;
  if ((settings.xAxisLog || settings.xDataLog) && x <= 0.0) return LeftOutReason::kXNotPositive;
  if ((settings.yAxisLog || settings.yDataLog) && y <= 0.0) return LeftOutReason::kYNotPositive;
  return LeftOutReason::kKept;
}

std::string leftOutReasonText(LeftOutReason reason, const AnalysisSettings& settings) {
  char limit[48];
  switch (reason) {
    case LeftOutReason::kKept: return std::string();
    case LeftOutReason::kNoNumbers: return "no number in either cell";
    case LeftOutReason::kNotNumbers: return "a cell is empty or holds text";
    case LeftOutReason::kAboveMaxX:
      std::snprintf(limit, sizeof limit, "%.6G", settings.maxX);
      return std::string("x above Max X (") + limit + ")";
    case LeftOutReason::kAboveMaxY:
      std::snprintf(limit, sizeof limit, "%.6G", settings.maxY);
      return std::string("y above Max Y (") + limit + ")";
    case LeftOutReason::kXNotPositive: return "x not positive, under a logarithm";
    case LeftOutReason::kYNotPositive: return "y not positive, under a logarithm";
  }
  return std::string();
}

LeftOutRows countLeftOutRows(const Worksheet& sheet, const AnalysisSettings& settings,
                             int16_t xColumn, int16_t yColumn) {
  LeftOutRows counts;
  const std::vector<double>& columnX = sheet.values[static_cast<std::size_t>(xColumn)];
  const std::vector<double>& columnY = sheet.values[static_cast<std::size_t>(yColumn)];
  for (int r = 0; r <= sheet.lastDataRow; ++r) {
    const LeftOutReason reason = leftOutReason(columnX[static_cast<std::size_t>(r)],
                                               columnY[static_cast<std::size_t>(r)], settings);
    if (reason == LeftOutReason::kNoNumbers) continue;
    ++counts.rows;
    if (reason == LeftOutReason::kNotNumbers) ++counts.notNumbers;
    if (reason == LeftOutReason::kAboveMaxX) ++counts.aboveMaxX;
    if (reason == LeftOutReason::kAboveMaxY) ++counts.aboveMaxY;
    if (reason == LeftOutReason::kXNotPositive) ++counts.xNotPositive;
    if (reason == LeftOutReason::kYNotPositive) ++counts.yNotPositive;
  }
  return counts;
}

LeftOutRowCounter::LeftOutRowCounter(const Worksheet& sheet, const AnalysisSettings& settings)
    : sheet_(sheet),
      settings_(settings),
      words_((static_cast<std::size_t>(std::max<int>(sheet.lastDataRow, 0)) + 64) / 64),
      columns_(sheet.values.size()),
      made_(sheet.values.size(), false) {}

const LeftOutRowCounter::ColumnRows& LeftOutRowCounter::rowsOf(int16_t column) const {
  const std::size_t c = static_cast<std::size_t>(column);
  if (made_[c]) return columns_[c];
  ColumnRows& rows = columns_[c];
  for (auto* set : {&rows.number, &rows.aboveMaxX, &rows.aboveMaxY, &rows.notPositive})
    set->assign(words_, 0);
  const std::vector<double>& cells = sheet_.values[c];
  for (int r = 0; r <= sheet_.lastDataRow; ++r) {
    const double v = cells[static_cast<std::size_t>(r)];
    if (v == kEmptyCell) continue;
    const std::size_t word = static_cast<std::size_t>(r) / 64;
    const uint64_t bit = uint64_t{1} << (r % 64);
    rows.number[word] |= bit;
    if (v > settings_.maxX) rows.aboveMaxX[word] |= bit;
    if (v > settings_.maxY) rows.aboveMaxY[word] |= bit;
    if (v <= 0.0) rows.notPositive[word] |= bit;
  }
  made_[c] = true;
  return rows;
}

namespace {

// The counts of a pair from the bit rows of its columns, built for the processor's widest
// instructions, so that each popcount is the processor's own instruction where it has one
// (the portable build counts bits in a library call).
VELMORA_WIDEST_VECTORS LeftOutRows countFromBits(
    const uint64_t* __restrict xNumber, const uint64_t* __restrict xAboveMaxX,
    const uint64_t* __restrict xNotPositive, const uint64_t* __restrict yNumber,
    const uint64_t* __restrict yAboveMaxY, const uint64_t* __restrict yNotPositive,
    std::size_t words, bool xLogarithm, bool yLogarithm) {
  LeftOutRows counts;
  auto bits = [](uint64_t word) { return static_cast<int32_t>(__builtin_popcountll(word)); };
  for (std::size_t w = 0; w < words; ++w) {
    // The reasons in their order: each takes the rows that no earlier one took.
    const uint64_t both = xNumber[w] & yNumber[w];
    counts.rows += bits(xNumber[w] | yNumber[w]);
    counts.notNumbers += bits(xNumber[w] ^ yNumber[w]);
    const uint64_t overX = both & xAboveMaxX[w];
    counts.aboveMaxX += bits(overX);
    const uint64_t overY = both & ~overX & yAboveMaxY[w];
    counts.aboveMaxY += bits(overY);
    const uint64_t within = both & ~overX & ~overY;
    const uint64_t xOut = xLogarithm ? within & xNotPositive[w] : 0;
    counts.xNotPositive += bits(xOut);
    if (yLogarithm) counts.yNotPositive += bits(within & ~xOut & yNotPositive[w]);
  }
  return counts;
}

}  // namespace

LeftOutRows LeftOutRowCounter::count(int16_t xColumn, int16_t yColumn) const {
  const ColumnRows& x = rowsOf(xColumn);
  const ColumnRows& y = rowsOf(yColumn);
  const bool xLogarithm = settings_.xAxisLog || settings_.xDataLog;
  const bool yLogarithm = settings_.yAxisLog || settings_.yDataLog;
  return countFromBits(x.number.data(), x.aboveMaxX.data(), x.notPositive.data(),
                       y.number.data(), y.aboveMaxY.data(), y.notPositive.data(), words_,
                       xLogarithm, yLogarithm);
}
