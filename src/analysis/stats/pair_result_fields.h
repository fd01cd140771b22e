// The statistics of PairResult by name, as every machine-readable output writes them (the pair
// command's JSON, the calc-all and shoestrap tables, the study report's figures).
#pragma once

#include <span>
#include <string>

#include "core/number_text.h"
#include "stats/pair_result.h"

// One statistic of PairResult under its name in every table and in the pair JSON.
struct PairField {
  const char* name;
  double PairResult::*member;
};

// The double statistics in their order: sumX, sumY, nPairs, varX, pearsonR ... unpairedP.
// unpairedNx and unpairedNy, 16-bit counts, follow them in every record.
std::span<const PairField> pairResultFields();

// shortestNumberText (core/number_text.h) writes the figures.
