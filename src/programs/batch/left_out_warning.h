// The warnings of velmora-batch about rows that the options leave out of a pair: a sheet whose
// values pass the default Max X / Max Y of 1E+06 would otherwise lose its points in silence.
#pragma once

#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "stats/left_out_rows.h"

// Which limits the command line gave; the defaults are named as such.
struct LimitsGiven {
  bool maxX = false, maxY = false;
};

// One line per reason that left rows out, for example "41 of 60 rows left out by --max-x
// 1E+06 (the default); give --max-x to change it". pairs > 1 speaks of the rows of that many
// pairs together (calc-all).
std::vector<std::string> leftOutWarnings(const LeftOutRows& counts,
                                         const AnalysisSettings& settings,
                                         const LimitsGiven& given, int pairs = 1);
