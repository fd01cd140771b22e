// Stable sorting of doubles in numeric order, with a second array carried along: the sorts
// behind the rank tests and the column summaries.
#pragma once

#include <cstdint>
#include <span>

// An unsigned key whose order is the numeric order of the double: -0 just before +0, NaNs of
// either sign at the two ends.
uint64_t orderKey(double value);

// Sorts keys ascending by orderKey and moves carried (at least as long) with them; equal keys
// keep their order. scratchKeys and scratchCarried, at least keys.size() entries each, are
// overwritten.
void sortPairs(std::span<double> keys, std::span<double> carried, std::span<double> scratchKeys,
               std::span<double> scratchCarried);

// Sorts values ascending like sortPairs, with nothing carried along.
void sortValues(std::span<double> values, std::span<double> scratch);
