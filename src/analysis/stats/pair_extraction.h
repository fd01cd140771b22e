// Extraction of a pair of columns into the kept pairs, with filters, logarithms and the
// resampling perturbation.
#pragma once

#include <cstdint>
#include <vector>

#include "core/analysis_settings.h"
#include "stats/pair_sample.h"
#include "worksheet/worksheet.h"

// Rewrites the kept pairs of sample (sized to the worksheet's rows) and sample.pointCount for
// columns x and y.
void extractPair(const Worksheet& sheet, PairSample& sample, Perturbation& perturbation,
                 const AnalysisSettings& settings, int16_t xColumn, int16_t yColumn);

// One standard normal deviate from the polar method (float precision).
float nextNormalDeviate(Perturbation& perturbation);

// Multiplies u by 1 + percent·v/100 with the next deviate v, and counts v in the histogram
// and in withinOneCv or outsideOneCv.
double perturbValue(double u, int16_t percent, Perturbation& perturbation);

// The worksheet rows (0-based) of the pairs extractPair keeps for these settings, in its order:
// entry k is the row of kept pair k.
std::vector<int32_t> keptPairRows(const Worksheet& sheet, const AnalysisSettings& settings,
                                  int16_t xColumn, int16_t yColumn);
