// The agreement figures of a pair as extra columns of the machine-readable table (calc-all
// and shoestrap with --agreement): the figures of the agreement figure list that have a
// column key, one column each (an interval as three), at full precision; then, level after
// level, the per-level figures. Flags are 1 or 0.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/pair_table.h"
#include "stats/agreement/agreement.h"

// The column names for a run with levelCount decision levels, in record order:
//   demingSlope, demingSlopeLow, demingSlopeHigh, demingIntercept(Low|High), ...,
// then for each decision level k = 1, 2, ...: decisionLevelK, demingBiasK(Low|High), ...
std::vector<std::string> agreementColumnNames(std::size_t levelCount);

// The figures of r under those names; r was computed with levelCount decision levels.
std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount);
