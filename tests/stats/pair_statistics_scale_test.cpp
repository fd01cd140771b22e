// The statistics of a pair do not depend on where the data sit or on their unit: the same
// sheets shifted by large offsets, scaled by 1e+-200, or brought into the subnormal range
// print the same Pearson r and p, Spearman r and p, slope, paired and unpaired tests as at
// unit scale, and the intercept follows the shift. The literal sheets of measured data on
// offsets and of extreme magnitudes are checked against sums in long double, whose range
// (1e+-4932) holds every square and fourth power of them.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "stats/probability.h"
#include "stats_worksheet.h"

namespace {

struct Sheet {
  std::vector<double> x, y;
};

// Extracts and computes the pair as the pair run does, with no range filter left to drop
// large values.
PairResult statisticsOf(const Sheet& data, double lambda = 1.0) {
  Worksheet sheet = makeStatsWorksheet(static_cast<int>(data.x.size()) + 2, 2);
  fillColumn(sheet, 0, data.x);
  fillColumn(sheet, 1, data.y);
  AnalysisSettings settings;
  settings.maxX = DBL_MAX;
  settings.maxY = DBL_MAX;
  settings.varianceRatio = lambda;
  Perturbation perturbation;
  PairSample sample;
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  PairResult result;
  computePairStatistics(sheet, sample, settings, result, 0, 1);
  return result;
}

std::string printed(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// What of the location tests a transformation leaves as it is.
struct Compared {
  bool location;    // both columns moved alike: paired and unpaired tests
  bool wilcoxon;    // the differences scaled exactly, so that ties among |x - y| stay ties
  bool pairedT;     // the differences have spread (without, t is the substitute d/1e-10)
};

// Every field that the results rows and the legend print and that does not depend on the
// location or unit of the data, in the formats of the legend (r to four decimals, p to three
// digits) or, for the t statistics, of the results rows.
std::vector<std::pair<const char*, std::string>> printedInvariants(const PairResult& r,
                                                                   Compared compared) {
  std::vector<std::pair<const char*, std::string>> fields = {
      {"Rp", printed("% 0.4f", r.pearsonR)},
      {"Pp", printed("%0.3G", r.pearsonP)},
      {"Rp low", printed("%+5.4f", r.pearsonLow)},
      {"Rp high", printed("%+5.4f", r.pearsonHigh)},
      {"Rs", printed("% 0.4f", r.spearmanR)},
      {"Ps", printed("%0.3G", r.spearmanP)},
      {"a", printed("% 0.4f", r.slope)},
      {"a low", printed("%+5.3f", r.slopeLow)},
      {"a high", printed("%+5.3f", r.slopeHigh)},
  };
  if (compared.location) {
    fields.push_back({"unpaired t", printed("% 7.03f", r.unpairedT)});
    fields.push_back({"unpaired p", printed("%0.3G", r.unpairedP)});
    fields.push_back({"Mann-Whitney z", printed("% 6.03f", r.mannWhitneyZ)});
    fields.push_back({"Mann-Whitney p", printed("% 9.02G", r.mannWhitneyP)});
  }
  if (compared.location && compared.pairedT) {
    fields.push_back({"paired t", printed("% 7.03f", r.pairedT)});
    fields.push_back({"p Ttest", printed("% 0.3G", r.pairedP)});
  }
  if (compared.location && compared.wilcoxon) {
    fields.push_back({"Wilcoxon z", printed("% 6.03f", r.wilcoxonZ)});
    fields.push_back({"p Wilcoxon", printed("% 0.3G", r.wilcoxonP)});
  }
  return fields;
}

// 0/1 readings with a clear but imperfect association (r 0.6 or so), as counts or flags.
Sheet binaryReadings(int rows) {
  Sheet s;
  uint32_t state = 12345u;
  for (int i = 0; i < rows; ++i) {
    state = state * 1103515245u + 12345u;
    const double x = (state >> 16) % 2;
    state = state * 1103515245u + 12345u;
    const bool keep = (state >> 16) % 100 < 80;
    s.x.push_back(x);
    s.y.push_back(keep ? x : 1.0 - x);
  }
  return s;
}

// Twelve readings on a grid of 1/16 (exact under the shifts below), the same in both columns:
// a perfect relation, as Kelvin against Celsius.
Sheet perfectTwelve() {
  Sheet s;
  for (int i = 0; i < 12; ++i) {
    const double t = (3 * i + (i * i) % 5) / 16.0;
    s.x.push_back(t);
    s.y.push_back(t);
  }
  return s;
}

struct BaseCase {
  const char* name;
  Sheet data;
  bool differencesSpread = true;
};

const std::vector<BaseCase>& baseCases() {
  static const std::vector<BaseCase> cases = {
      {"binary readings, 700 rows", binaryReadings(700)},
      {"four readings", {{0, 1, 2, 3}, {0, 2, 1, 3}}},
      {"perfect relation of twelve", perfectTwelve(), false},
      {"tied integers", {{1, 1, 2, 2, 3, 3, 4, 4, 5, 9}, {2, 1, 2, 3, 3, 5, 4, 4, 6, 8}}},
      {"negative relation with spread",
       {{0.5, 1.25, 2, 3.5, 4, 5.75, 6, 7.5}, {8, 7.25, 7.5, 5, 4.5, 3.25, 3, 0.5}}},
      {"y constant", {{1, 2, 3, 4, 5, 7}, {2.5, 2.5, 2.5, 2.5, 2.5, 2.5}}},
      {"two constant columns", {{5, 5, 5, 5, 5}, {3, 3, 3, 3, 3}}, false},
      {"equal columns", {{1, 2, 4, 8, 9}, {1, 2, 4, 8, 9}}},
  };
  return cases;
}

struct Transform {
  const char* name;
  double offsetX, offsetY, scale;  // v -> offset + scale·v
  bool exact;                      // every value moved without rounding
};

// Offsets that keep the grid values above exact; scales by powers of two near 1e+-200 and
// into the subnormal range (exact for these values), and by powers of ten, which round each
// value once.
const Transform kTransforms[] = {
    {"shift by 999999", 999999.0, 999999.0, 1.0, true},
    {"shift by 3e7", 3e7, 3e7, 1.0, true},
    {"shift by 2^40", 0x1p40, 0x1p40, 1.0, true},
    {"shift by -1e9", -1e9, -1e9, 1.0, true},
    {"scale 2^664 (1.2e200)", 0.0, 0.0, 0x1p664, true},
    {"scale 2^-664 (8e-201)", 0.0, 0.0, 0x1p-664, true},
    {"scale 2^-1060 (subnormal)", 0.0, 0.0, 0x1p-1060, true},
    {"scale 2^-1060, shift 2^-1040", 0x1p-1040, 0x1p-1040, 0x1p-1060, true},
    {"scale 2^664, shift 2^700", 0x1p700, 0x1p700, 0x1p664, true},
    {"scale 1e200", 0.0, 0.0, 1e200, false},
    {"scale 1e-200", 0.0, 0.0, 1e-200, false},
    {"scale 1e-92", 0.0, 0.0, 1e-92, false},
    {"scale 1e80", 0.0, 0.0, 1e80, false},
    {"Kelvin against Celsius", 300.0, 27.0, 1.0, true},
    {"far apart offsets", 0x1p30, -0x1p30, 1.0, true},
};

Sheet transformed(const Sheet& s, const Transform& t) {
  Sheet out;
  for (const double v : s.x) out.x.push_back(t.offsetX + t.scale * v);
  for (const double v : s.y) out.y.push_back(t.offsetY + t.scale * v);
  return out;
}

TEST(PairStatisticsScale, ShiftedAndScaledSheetsPrintTheStatisticsOfUnitScale) {
  for (const BaseCase& base : baseCases()) {
    const PairResult unit = statisticsOf(base.data);
    for (const Transform& t : kTransforms) {
      const PairResult moved = statisticsOf(transformed(base.data, t));
      const Compared compared{t.offsetX == t.offsetY, t.exact, base.differencesSpread};
      const auto expected = printedInvariants(unit, compared);
      const auto actual = printedInvariants(moved, compared);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].second, expected[i].second)
            << base.name << ", " << t.name << ": " << expected[i].first;
      }
      // b' = offsetY + scale·b - offsetX·a: the line moves with the data.
      const double intercept = t.offsetY + t.scale * unit.intercept - t.offsetX * unit.slope;
      const double size = std::fabs(t.offsetY) + std::fabs(t.offsetX * unit.slope) +
                          t.scale * (std::fabs(unit.intercept) + 1.0);
      // (A subnormal intercept is held to its own absolute rounding steps.)
      const double allowed = 1e-9 * size + 4.0 * std::numeric_limits<double>::denorm_min();
      EXPECT_NEAR(moved.intercept, intercept, allowed) << base.name << ", " << t.name;
    }
  }
}

// ---- The literal sheets against sums in long double.

struct Reference {
  long double r, slope, intercept, pairedT, unpairedT, welchDf;
};

// Two passes about the mean in long double, the Deming slope in its rationalised form (the
// plain one cancels when one variable is far wider than the other), Welch-Satterthwaite df.
Reference referenceOf(const Sheet& s, long double lambda = 1.0L) {
  const std::size_t n = s.x.size();
  const long double count = static_cast<long double>(n);
  long double mx = 0, my = 0, md = 0;
  for (std::size_t i = 0; i < n; ++i) {
    mx += s.x[i];
    my += s.y[i];
    md += static_cast<long double>(s.x[i]) - s.y[i];
  }
  mx /= count;
  my /= count;
  md /= count;
  long double sxx = 0, syy = 0, sxy = 0, sdd = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const long double dx = s.x[i] - mx, dy = s.y[i] - my;
    const long double dd = static_cast<long double>(s.x[i]) - s.y[i] - md;
    sxx += dx * dx;
    syy += dy * dy;
    sxy += dx * dy;
    sdd += dd * dd;
  }
  Reference ref;
  ref.r = sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0L;
  const long double u = sxx - lambda * syy;
  const long double root = std::sqrt(u * u + 4 * lambda * sxy * sxy);
  ref.slope = u > 0 ? 2 * sxy / (root + u) : (root - u) / (2 * lambda * sxy);
  ref.intercept = my - mx * ref.slope;
  // Differences without spread take the sd 1e-10 (of data of ordinary size).
  bool equalDifferences = true;
  for (std::size_t i = 0; i < n; ++i)
    equalDifferences = equalDifferences && s.x[i] - s.y[i] == s.x[0] - s.y[0];
  ref.pairedT = equalDifferences ? (static_cast<long double>(s.x[0]) - s.y[0]) / 1e-10L
                                 : md / std::sqrt(sdd / (count - 1) / count);
  const long double shareX = sxx / (count - 1) / count, shareY = syy / (count - 1) / count;
  ref.unpairedT = (mx - my) / std::sqrt(shareX + shareY);
  ref.welchDf = (shareX + shareY) * (shareX + shareY) /
                (shareX * shareX / (count - 1) + shareY * shareY / (count - 1));
  return ref;
}

Sheet readingsOnOffset() {
  Sheet s = binaryReadings(700);
  for (double& v : s.x) v += 999999.0;
  for (double& v : s.y) v += 999999.0;
  return s;
}

// Celsius readings of a bath and the same in Kelvin, as a logger stores them.
Sheet kelvinAgainstCelsius() {
  Sheet s;
  for (int i = 0; i < 12; ++i) {
    const double celsius = 25.0 + 0.01 * ((i * 7) % 12);
    s.x.push_back(celsius + 273.15);
    s.y.push_back(celsius);
  }
  return s;
}

Sheet equalDifferences() {
  Sheet s{{303.525, 304.196875, 305.509375, 301.665625, 302.571875, 302.415625, 304.8375}, {}};
  for (const double x : s.x) s.y.push_back(x - 0.1);
  return s;
}

struct LiteralCase {
  const char* name;
  Sheet data;
};

const std::vector<LiteralCase>& literalCases() {
  static const std::vector<LiteralCase> cases = {
      {"0/1 readings stored as 999999/1000000", readingsOnOffset()},
      {"3e7 + 0 1 2 3 against 3e7 + 0 2 1 3", {{3e7, 3e7 + 1, 3e7 + 2, 3e7 + 3},
                                               {3e7, 3e7 + 2, 3e7 + 1, 3e7 + 3}}},
      {"Kelvin against Celsius", kelvinAgainstCelsius()},
      {"one value of -1.15e78",
       {{1, 2, 3, 4, 5, 6, 7, -1.15e78}, {2.1, 3.9, 6.2, 8.1, 9.8, 12.2, 13.9, 0.5}}},
      {"values near 6.1e-92",
       {{6.1e-92, 7.3e-92, 5.2e-92, 8.8e-92, 6.6e-92}, {5.9e-92, 7.9e-92, 4.4e-92, 9.1e-92, 6.0e-92}}},
      {"subnormal values",
       {{3e-315, 5e-315, 4e-315, 9e-315, 7e-315}, {2e-315, 6e-315, 4.5e-315, 8e-315, 7.5e-315}}},
      {"values near 1e200",
       {{1.3e200, 2.9e200, 2.2e200, 4.1e200, 3.3e200}, {1.1e200, 3.2e200, 2.0e200, 4.4e200, 3.0e200}}},
      // Differences all equal (x - y is the same double in every row), while the means of
      // seven values round so that vx + vy - 2·cov keeps a noise of 2e-16: without spread.
      {"equal differences, noise in vx + vy - 2 cov", equalDifferences()},
      {"values near -1e-200 on an offset",
       {{-1e-195 + 1.3e-200, -1e-195 + 2.9e-200, -1e-195 + 2.2e-200, -1e-195 + 4.1e-200},
        {-1e-195 + 1.1e-200, -1e-195 + 3.2e-200, -1e-195 + 2.0e-200, -1e-195 + 4.4e-200}}},
  };
  return cases;
}

bool closeRelative(long double reference, double actual, long double tolerance) {
  return std::fabs(static_cast<long double>(actual) - reference) <=
         tolerance * std::fabs(reference) + std::numeric_limits<double>::denorm_min();
}

TEST(PairStatisticsScale, LiteralSheetsAgreeWithLongDoubleSums) {
  for (const LiteralCase& c : literalCases()) {
    const PairResult r = statisticsOf(c.data);
    const Reference ref = referenceOf(c.data);
    // r carries its -1e-10 offset; the limits of the t statistics' own rounding are about
    // n·u, far below 1e-9.
    EXPECT_NEAR(r.pearsonR, static_cast<double>(ref.r) - 1e-10, 1e-12) << c.name;
    EXPECT_TRUE(closeRelative(ref.slope, r.slope, 1e-9L)) << c.name << ": " << r.slope;
    EXPECT_TRUE(closeRelative(ref.intercept, r.intercept, 1e-9L))
        << c.name << ": " << r.intercept;
    EXPECT_TRUE(closeRelative(ref.pairedT, r.pairedT, 1e-9L)) << c.name << ": " << r.pairedT;
    EXPECT_TRUE(closeRelative(ref.unpairedT, r.unpairedT, 1e-9L))
        << c.name << ": " << r.unpairedT;
    const double welchP = studentTwoTailedP(static_cast<double>(ref.unpairedT),
                                            static_cast<double>(ref.welchDf));
    EXPECT_TRUE(closeRelative(welchP, r.unpairedP, 1e-7L)) << c.name << ": " << r.unpairedP;
    EXPECT_LE(r.pearsonR, 1.0) << c.name;
  }
}

// Readings stored on offsets: r and p as the same readings at unit scale print them.
TEST(PairStatisticsScale, ReadingsOnOffsetsKeepTheirCorrelation) {
  const PairResult onOffset = statisticsOf(literalCases()[0].data);
  const PairResult atUnit = statisticsOf(binaryReadings(700));
  EXPECT_EQ(printed("% 0.4f", onOffset.pearsonR), printed("% 0.4f", atUnit.pearsonR));
  EXPECT_EQ(printed("%0.3G", onOffset.pearsonP), printed("%0.3G", atUnit.pearsonP));
  EXPECT_GT(atUnit.pearsonR, 0.5) << "the fixture has a clear relation";

  const PairResult four = statisticsOf(literalCases()[1].data);
  EXPECT_EQ(printed("% 0.4f", four.pearsonR), " 0.8000");
  EXPECT_EQ(printed("%0.3G", four.pearsonP), "0.2");
  EXPECT_NEAR(four.slope, 1.0, 1e-12) << "equal spreads, lambda 1: the orthogonal line";
  EXPECT_NEAR(four.intercept, 0.0, 1e-6);

  // One-pass sums would give r = 1.0000000061 here, and p the root of a negative number.
  const PairResult kelvin = statisticsOf(kelvinAgainstCelsius());
  EXPECT_EQ(printed("% 0.4f", kelvin.pearsonR), " 1.0000");
  EXPECT_LT(kelvin.pearsonR, 1.0);
  EXPECT_LT(kelvin.pearsonP, 1e-20);
  EXPECT_LE(kelvin.pearsonHigh, 1.0);
  EXPECT_NEAR(kelvin.slope, 1.0, 1e-9);
  EXPECT_NEAR(kelvin.intercept, -273.15, 1e-6);
}

// Exact linear relations computed in doubles on offsets, as unit conversions give them: r
// stays within [-1, 1], its p and limits have values, and the relation is seen as perfect.
TEST(PairStatisticsScale, LinearRelationsOnOffsetsKeepRWithinOne) {
  for (const double offset : {0.0, 300.0, 1e3, 1e6, 0x1p30, 1e9 + 0.5}) {
    for (const double slope : {1.0, 2.5, -1.0, 1e-3, 1.8}) {
      for (const int n : {4, 12, 50}) {
        Sheet s;
        for (int i = 0; i < n; ++i) {
          const double x = offset + 0.1 * i + 0.013 * ((i * 7) % 5);
          s.x.push_back(x);
          s.y.push_back(32.0 + slope * x);
        }
        const PairResult r = statisticsOf(s);
        const std::string where = "offset " + std::to_string(offset) + ", slope " +
                                  std::to_string(slope) + ", n " + std::to_string(n);
        EXPECT_LE(std::fabs(r.pearsonR), 1.0) << where;
        EXPECT_GT(std::fabs(r.pearsonR), 1.0 - 1e-9) << where;
        EXPECT_LT(r.pearsonP, 1e-9) << where;
        for (const double limit : {r.pearsonLow, r.pearsonHigh}) {
          EXPECT_FALSE(std::isnan(limit)) << where;
          EXPECT_LE(std::fabs(limit), 1.0) << where;
        }
        EXPECT_NEAR(r.slope, slope, 1e-6 * std::fabs(slope)) << where;
      }
    }
  }
}

}  // namespace
