// The agreement figures of a pair as extra columns of the machine-readable table (calc-all
// and shoestrap with --agreement): the same figures velmora-batch agreement writes as JSON,
// one column each, at full precision. A figure that does not exist is nan.
#pragma once

#include <string>
#include <vector>

#include "batch/pair_table.h"
#include "stats/agreement/agreement.h"

// The column names for a run with levelCount decision levels, in record order:
//   demingSlope, demingSlopeLow, demingSlopeHigh, demingIntercept(Low|High),
//   weightedDemingSlope(Low|High), weightedDemingIntercept(Low|High), weightedDemingRounds,
//   weightedDemingConverged, passingBablokSlope(Low|High), passingBablokIntercept(Low|High),
//   cusumLargest, cusumCritical, linearityRejected, blandAltmanBias(Low|High), blandAltmanSd,
//   blandAltmanLowerLimit(Low|High), blandAltmanUpperLimit(Low|High),
//   blandAltmanTrendSlope, blandAltmanTrendP, concordanceRho(Low|High), concordanceBiasCorrection,
// then for each decision level k = 1, 2, ...: decisionLevelK, demingBiasK(Low|High),
// weightedDemingBiasK(Low|High). Flags are 1 or 0. Then the study's figures: confidence,
// outlierCount, outlierRows (the flagged pairs' worksheet rows, the names' row being 1,
// separated by spaces), outliersExcluded, kendallTau, kendallTauP, exactLowerLimit(Low|High),
// exactUpperLimit(Low|High) (exact intervals at the confidence level),
// nonparametricLowerLimit(Low|High), nonparametricUpperLimit(Low|High),
// regressionBiasIntercept, regressionBiasSlope, regressionSpreadIntercept,
// regressionSpreadSlope, for each line L of deming, weightedDeming, passingBablok the bootstrap
// intervals LSlopePercentile(Low|High), LSlopeBca(Low|High), LInterceptPercentile(Low|High),
// LInterceptBca(Low|High); and for each level k: allowableBiasK, LAcceptanceK(Low|High) with
// LVerdictK (acceptable, not-acceptable, not-shown; none as a missing figure) for each line L,
// LBiasKPercentile(Low|High) and LBiasKBca(Low|High) of the bootstrap.
std::vector<std::string> agreementColumnNames(std::size_t levelCount);

// The figures of r under those names; r was computed with levelCount decision levels, and
// rows[k] is the worksheet row (0-based) of kept pair k.
std::vector<ExtraField> agreementColumns(const AgreementResult& r, std::size_t levelCount,
                                         const std::vector<int32_t>& rows = {});
