// Acceptance of a method's bias at decision levels: the bias's confidence interval against an
// allowable bias, absolute or a percentage of the level.
#pragma once

#include <string_view>
#include <vector>

#include "stats/agreement/interval_estimate.h"

struct AllowableBias {
  double value = 0.0;    // > 0
  bool percent = false;  // value is a percentage of the level
};

// The allowable bias at a level: value, or |level|·value/100.
double allowableAt(const AllowableBias& allowable, double level);

// The allowable biases of a typed list, one per decision level in their order: numbers
// separated by commas, semicolons or blanks, each optionally followed by '%'. False (and no
// list) when a piece is not a positive finite number.
bool parseAllowableBias(std::string_view text, std::vector<AllowableBias>& out);

enum class BiasVerdict {
  None,           // no interval to judge (or no allowable bias)
  Acceptable,     // the interval lies within [−allowable, +allowable]
  NotAcceptable,  // the interval lies wholly above +allowable or wholly below −allowable
  NotShown,       // the interval reaches across a bound: neither shown
};

// The verdict on a bias interval [low, high] against ±allowed (allowed > 0). A limit that
// equals a bound lies within.
BiasVerdict judgeBias(const IntervalEstimate& bias, double allowed);

// "acceptable", "not acceptable", "not shown either way"; "" for None.
const char* verdictText(BiasVerdict verdict);
// The same where a graph's legend has little room: "not shown" for NotShown.
const char* verdictShortText(BiasVerdict verdict);
// "acceptable", "not-acceptable", "not-shown" as the JSON and --table records spell it;
// nullptr for None.
const char* verdictKey(BiasVerdict verdict);
