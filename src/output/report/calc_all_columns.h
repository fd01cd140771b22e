// The columns of a Calc All row for each test mode, in one table that the results file's row
// (results_file) and the study report's Calc All table (html_report) both walk: what each
// column holds, its heading in the report and its conversion in the results file.
#pragma once

#include <cstdint>
#include <span>

#include "core/analysis_settings.h"
#include "stats/pair_result.h"

enum class CalcAllCell {
  kPair,    // the two columns' numbers, "(x,y)"
  kNumber,  // a statistic
  kCount,   // a whole-number count
  kXName,   // the x column's name
  kYName,   // the y column's name
};

struct CalcAllColumn {
  const char* heading;  // the report's column heading
  CalcAllCell cell;
  // The results file's printf conversion, with the text that goes before the field. The
  // report shows the same conversion of a number without the padding; names in full.
  const char* format;
  double PairResult::*number = nullptr;   // kNumber
  int16_t PairResult::*count = nullptr;   // kCount
};

// The columns of the mode's row, in order: the pair, n, Pearson's and Spearman's R and P, the
// names, then the mode's tests (paired t and Wilcoxon; unpaired t, Mann-Whitney and the
// counts; or slope and intercept).
std::span<const CalcAllColumn> calcAllColumns(TestMode testMode);
