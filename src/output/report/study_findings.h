// What a pair's agreement analyses found, in sentences a study report can file without free
// text: constant bias (does the intercept's interval contain 0?), proportional bias (does the
// slope's contain 1?), linearity (the CUSUM test of the Passing-Bablok line) and the bias at
// each decision level with its interval. The line of one method, the study's primary one,
// speaks for the pair.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "stats/agreement/agreement.h"

enum class PrimaryMethod {
  kDeming,         // the Deming line with jackknife limits
  kPassingBablok,  // the Passing-Bablok line with its rank-based limits
};

// "Deming" or "Passing-Bablok", as the option --primary names it: "deming", "passing-bablok".
const char* primaryMethodName(PrimaryMethod method);
const char* primaryMethodOption(PrimaryMethod method);

// Where an interval lies against a value: containing it (the limits included), wholly on one
// side, or unknown because a limit does not exist.
enum class IntervalVerdict { kContains, kExcludes, kUnknown };
IntervalVerdict intervalAgainst(const IntervalEstimate& interval, double value);

// The slope and intercept of the primary line.
const IntervalEstimate& primarySlope(const AgreementResult& result, PrimaryMethod method);
const IntervalEstimate& primaryIntercept(const AgreementResult& result, PrimaryMethod method);

// The sentences of a pair's findings, in the order above, then the aberrant results the
// outlier screen flagged (pointNames[k] names kept point k, e.g. "row 12 (P012)"); none below
// kFewestAgreementPoints. The bias at each decision level is the Deming line's (jackknife
// limits), with the primary line's verdict against the allowable bias where one is given.
std::vector<std::string> findingSentences(const AgreementResult& result, PrimaryMethod method,
                                          const std::vector<std::string>& pointNames = {});

// The primary line's verdict at decision level k ("acceptable", "not acceptable", "not shown
// either way"), or "" where none was reached (no allowable bias, no interval).
std::string primaryVerdict(const AgreementResult& result, PrimaryMethod method, std::size_t k);

// A figure with its interval as the sentences and the summary show it: "1.047 (1.015 to 1.08)";
// "-" for a figure that does not exist, and only the estimate when a limit does not.
std::string intervalText(const IntervalEstimate& interval);
