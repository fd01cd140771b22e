// Checks of the numeric options of velmora-batch, as CLI11 validators: a value that is not a
// finite number, or that the control panel would not take as it is, is refused before the
// run (exit code 2) with a message that names the option and says what the panel would use.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "core/limits.h"

// Any finite number (strtod's syntax); "nan", "inf" and values beyond the double range such
// as 1e400 are refused.
CLI::Validator finiteNumber();

// --variance-ratio: finite and within [1e-10, 1e10]. The panel stands in 1e-10 for a ratio of
// 0 or less; outside the range the regression's sums overflow (their squares pass 1e308 for
// data of ordinary size) and the slope becomes NaN.
CLI::Validator varianceRatioRange();

// --decision-levels: a list of decimal numbers by the one rule of the library and the desktop
// (parseDecisionLevels: commas, semicolons or blanks between them); a list with a word that is
// not a number or an empty item is refused with a message naming them. The levels go to
// levels.
CLI::Option* addDecisionLevelsOption(CLI::App& command, std::vector<double>& levels,
                                     const std::string& description);

// --iterations: a whole number within 21..2500, the panel's clamp range.
CLI::Validator iterationRange();

// --randomize: a whole percentage within -32768..32767, what the run takes as its 16-bit
// percent (the panel would cut a fraction and clamp beyond that range).
CLI::Validator randomizeRange();

// The largest --variance-ratio: as far above 1 as the panel's smallest ratio
// (kSmallestVarianceRatio) is below it.
inline constexpr double kLargestVarianceRatio = 1e10;
