// The promise of every worksheet reader, as one check shared by the tests and the fuzzers.
#pragma once

#include <string>

#include "worksheet/worksheet.h"

// True when a read that succeeded left a whole, consistent worksheet (arrays sized for the
// range, data extent inside it, no reason), or a read that failed left none and a reason.
bool readOutcomeIsSound(bool read, const Worksheet& sheet, const std::string& reason);
