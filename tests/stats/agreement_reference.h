// The reference values of the method-comparison tests (agreement_reference_data.ipp, made by
// make_agreement_references.py from the definitions at 40 digits) and a table check for them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "stats/agreement/interval_estimate.h"

// An estimate and its two limits.
struct Expected {
  double estimate, low, high;
};

struct PassingBablokCounts {
  long long angles, offset, rankSpread;
  bool tauPositive;
};

struct CusumExpected {
  double intercept, slope;
  int above, below;
  double largest, critical;
};

// A limit that does not exist (its rank lies outside the angles).
inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// A slope on a vertical pair (unbounded).
inline constexpr double kInf = std::numeric_limits<double>::infinity();

#include "agreement_reference_data.ipp"

// One checked figure: what it is, the value computed, the value expected, the relative
// tolerance (absolute below 1) and where the expected value comes from.
struct Figure {
  std::string what;
  double actual;
  double expected;
  double tolerance;
  const char* source;
};

inline void expectFigures(const std::vector<Figure>& figures) {
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.what + " (" + f.source + ")");
    if (std::isnan(f.expected)) {
      EXPECT_TRUE(std::isnan(f.actual)) << f.actual;
      continue;
    }
    if (std::isinf(f.expected)) {
      EXPECT_EQ(f.actual, f.expected);
      continue;
    }
    EXPECT_NEAR(f.actual, f.expected, f.tolerance * std::max(1.0, std::fabs(f.expected)));
  }
}

// The estimate and both limits of an interval against the reference, to tolerance.
inline void addInterval(std::vector<Figure>& figures, const std::string& what,
                        const IntervalEstimate& actual, const Expected& expected,
                        double tolerance, const char* source) {
  figures.push_back({what, actual.estimate, expected.estimate, tolerance, source});
  figures.push_back({what + " low", actual.low, expected.low, tolerance, source});
  figures.push_back({what + " high", actual.high, expected.high, tolerance, source});
}
