// The agreement figures of a pair as extra columns of the machine-readable table (calc-all
// and shoestrap with --agreement): the figures of the agreement figure list that have a
// column key, one column each (an interval as three), at full precision; then, level after
// level, the per-level figures; then the same for the list's study part. Flags are 1 or 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/pair_table.h"
#include "stats/agreement/agreement.h"

// The column names for a run with levelCount decision levels, in record order:
//   demingSlope, demingSlopeLow, demingSlopeHigh, demingIntercept(Low|High), ...,
// then for each decision level k = 1, 2, ...: decisionLevelK, demingBiasK(Low|High), ...
// Then the study's figures: confidence, outlierCount, outlierRows (the flagged pairs'
// worksheet rows, the names' row being 1, separated by spaces), outlierLabels (their sample
// labels in the same order, separated by "; ", empty for a row without one; missing when no
// flagged pair has a label), outliersExcluded, kendallTau,
// kendallTauP, exactLowerLimit(Low|High), exactUpperLimit(Low|High) (exact intervals at the
// confidence level), nonparametricLowerLimit(Low|High), nonparametricUpperLimit(Low|High),
// regressionBiasIntercept, regressionBiasSlope, regressionSpreadIntercept,
// regressionSpreadSlope, for each line L of deming, weightedDeming, passingBablok the bootstrap
// intervals LSlopePercentile(Low|High), LSlopeBca(Low|High), LInterceptPercentile(Low|High),
// LInterceptBca(Low|High); and for each level k: allowableBiasK, LAcceptanceK(Low|High) with
// LVerdictK (acceptable, not-acceptable, not-shown; none as a missing figure) for each line L,
// LBiasKPercentile(Low|High) and LBiasKBca(Low|High) of the bootstrap.
std::vector<std::string> agreementColumnNames(std::size_t levelCount);

// The figures of r under those names; r was computed with levelCount decision levels,
// rows[k] is the worksheet row (0-based) of kept pair k and labels[k] its sample label in UTF-8
// (empty: none).
std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount,
                                         const std::vector<int32_t>& rows = {},
                                         const std::vector<std::string>& labels = {});
