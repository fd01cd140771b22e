// Why the rows of a pair that extraction does not keep were left out, for the warnings of the
// command line. Each row of 0 .. lastDataRow in which at least one of the two cells holds a
// number counts once, under the first of these reasons it meets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "worksheet/worksheet.h"

struct LeftOutRows {
  int32_t rows = 0;          // rows with a number in at least one of the two cells
  int32_t notNumbers = 0;    // the other cell holds no number (empty, or a label)
  int32_t aboveMaxX = 0;     // x > maxX
  int32_t aboveMaxY = 0;     // y > maxY (x within its limit)
  int32_t xNotPositive = 0;  // x <= 0 under a logarithmic x axis or the x data logarithm
  int32_t yNotPositive = 0;  // y <= 0 under a logarithmic y axis or the y data logarithm

  int32_t kept() const {
    return rows - notNumbers - aboveMaxX - aboveMaxY - xNotPositive - yNotPositive;
  }
  LeftOutRows& operator+=(const LeftOutRows& other);
};

// Why one row is left out, as the counts below take it: the first reason that applies.
enum class LeftOutReason : uint8_t {
  kKept,
  kNoNumbers,     // neither cell holds a number: not a row of the pair at all
  kNotNumbers,    // one cell holds no number
  kAboveMaxX,
  kAboveMaxY,
  kXNotPositive,  // under a logarithm of x
  kYNotPositive,  // under a logarithm of y
};

// The reason for the row whose cells hold x and y (kEmptyCell for no number).
LeftOutReason leftOutReason(double x, double y, const AnalysisSettings& settings);

// The reason in words, as the report lists it: "x is not a number or y is not", "x above
// Max X (1E+06)", ...; empty for a kept row.
std::string leftOutReasonText(LeftOutReason reason, const AnalysisSettings& settings);

// Counts what extractPair would leave out of columns x and y with these settings; kept()
// equals the pointCount that extraction gives (the perturbation changes values, not rows).
LeftOutRows countLeftOutRows(const Worksheet& sheet, const AnalysisSettings& settings,
                             int16_t xColumn, int16_t yColumn);

// The same counts for many pairs of one sheet and one set of options: every column's rows
// are classified once, as bit sets, so that a pair costs a few passes over 64-row words
// instead of one over its cells.
class LeftOutRowCounter {
 public:
  LeftOutRowCounter(const Worksheet& sheet, const AnalysisSettings& settings);
  LeftOutRows count(int16_t xColumn, int16_t yColumn) const;

 private:
  struct ColumnRows {
    std::vector<uint64_t> number, aboveMaxX, aboveMaxY, notPositive;
  };
  const ColumnRows& rowsOf(int16_t column) const;

  const Worksheet& sheet_;
  AnalysisSettings settings_;
  std::size_t words_;
  mutable std::vector<ColumnRows> columns_;  // made when a pair first needs the column
  mutable std::vector<bool> made_;
};
