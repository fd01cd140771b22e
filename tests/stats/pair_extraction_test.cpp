#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "stats/pair_extraction.h"
#include "support/polar_deviates.h"
#include "stats_worksheet.h"

namespace {

// The generator's deviates, made by make_references.py.
#include "pair_extraction_reference_data.ipp"

constexpr double E = kEmptyCell;

struct FilterCase {
  const char* name;
  double x, y;
  int16_t xAxisLog, yAxisLog, xDataLog, yDataLog;
  bool kept;
  double storedX, storedY;
};

// maxX = maxY = 50 in every case.
const FilterCase kFilterCases[] = {
    {"plain pair", 3.0, 4.0, 0, 0, 0, 0, true, 3.0, 4.0},
    {"x empty", E, 4.0, 0, 0, 0, 0, false, 0, 0},
    {"y empty", 3.0, E, 0, 0, 0, 0, false, 0, 0},
    {"x at its maximum passes", 50.0, 4.0, 0, 0, 0, 0, true, 50.0, 4.0},
    {"x just above its maximum", std::nextafter(50.0, 100.0), 4.0, 0, 0, 0, 0, false, 0, 0},
    {"y above its maximum", 3.0, 50.5, 0, 0, 0, 0, false, 0, 0},
    {"x zero on a log axis", 0.0, 4.0, 1, 0, 0, 0, false, 0, 0},
    {"y negative on a log axis", 3.0, -2.0, 0, 1, 0, 0, false, 0, 0},
    {"x zero on a linear axis", 0.0, 4.0, 0, 0, 0, 0, true, 0.0, 4.0},
    {"x negative on a linear axis", -7.0, 4.0, 0, 0, 0, 0, true, -7.0, 4.0},
    {"maximum tests the raw value", 100.0, 10.0, 0, 0, 1, 1, false, 0, 0},
    {"data logarithms", 10.0, 0.01, 0, 0, 1, 1, true, 1.0, -2.0},
    {"log of zero has no value: dropped", 0.0, 4.0, 0, 0, 1, 0, false, 0, 0},
    {"log of a negative y: dropped", 3.0, -1.0, 0, 0, 0, 1, false, 0, 0},
};

class ExtractionFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ExtractionFilterTest, KeepsOrDropsTheRow) {
  const FilterCase& c = GetParam();
  Worksheet sheet = makeStatsWorksheet(4, 2);
  fillColumn(sheet, 0, {1.0, c.x, 2.0});
  fillColumn(sheet, 1, {1.0, c.y, 2.0});
  AnalysisSettings settings;
  settings.maxX = 50.0;
  settings.maxY = 50.0;
  settings.xAxisLog = c.xAxisLog;
  settings.yAxisLog = c.yAxisLog;
  settings.xDataLog = c.xDataLog;
  settings.yDataLog = c.yDataLog;
  PairSample sample;
  Perturbation perturbation;
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  ASSERT_EQ(sample.pointCount, c.kept ? 3 : 2) << c.name;
  if (c.kept) {
    EXPECT_DOUBLE_EQ(sample.pointX[1], c.storedX) << c.name;
    EXPECT_DOUBLE_EQ(sample.pointY[1], c.storedY) << c.name;
  }
  // Without the resampling flag nothing is perturbed or counted.
  EXPECT_EQ(perturbation.withinOneCv + perturbation.outsideOneCv, 0.0);
  EXPECT_EQ(perturbation.uniformState, 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ExtractionFilterTest, ::testing::ValuesIn(kFilterCases));

TEST(ExtractPair, KeepsRowOrderAndMarksTheTail) {
  Worksheet sheet = makeStatsWorksheet(12, 2);
  // Row 0 is scanned like any other row.
  fillColumn(sheet, 0, {5.0, 1.0, E, 2.0, 3.0, E, E, E, E, 9.0}, 0);
  fillColumn(sheet, 1, {E, 1.5, 2.0, E, 3.5, E, E, E, E, 9.5}, 0);
  AnalysisSettings settings;
  PairSample sample;
  Perturbation perturbation;
  sample.pointX.assign(static_cast<std::size_t>(sheet.rowCount) + 1, 123.0);
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  ASSERT_EQ(sample.pointCount, 3);
  EXPECT_EQ(sample.pointX[0], 1.0);
  EXPECT_EQ(sample.pointX[1], 3.0);
  EXPECT_EQ(sample.pointX[2], 9.0);
  EXPECT_EQ(sample.pointY[2], 9.5);
  for (int i = 3; i <= sheet.lastDataRow; ++i) {
    EXPECT_EQ(sample.pointX[static_cast<std::size_t>(i)], kEmptyCell) << i;
    EXPECT_EQ(sample.pointY[static_cast<std::size_t>(i)], kEmptyCell) << i;
  }
  EXPECT_EQ(sample.pointX[10], 123.0) << "rows after lastDataRow are not scanned";
}

// Deviates from the generator's start, worked in single precision by make_references.py.
TEST(NextNormalDeviate, ReproducesTheSequenceFromTheFirstStart) {
  Perturbation perturbation;
  for (const float v : kFirstDeviates) EXPECT_EQ(nextNormalDeviate(perturbation), v);
}

TEST(NextNormalDeviate, SecondOfAPairDrawsNoUniforms) {
  Perturbation perturbation;
  nextNormalDeviate(perturbation);
  const uint32_t afterFirst = perturbation.uniformState;
  EXPECT_EQ(perturbation.haveSpareDeviate, 1);
  const float spare = perturbation.spareDeviate;
  EXPECT_EQ(nextNormalDeviate(perturbation), spare);
  EXPECT_EQ(perturbation.uniformState, afterFirst);
  EXPECT_EQ(perturbation.haveSpareDeviate, 0);
}

TEST(NextNormalDeviate, DrawsAgainWhenBothUniformsAreTheCentre) {
  // From this state the next two uniforms are both 16384: a = b = 0 and s = 0, which has no
  // logarithm; the deviate comes from the following accepted draw (make_references.py).
  Perturbation perturbation;
  perturbation.uniformState = kCentreState;
  const float v = nextNormalDeviate(perturbation);
  EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(v, kDeviateAfterCentre);
}

Perturbation spareOf(float v) {
  Perturbation perturbation;
  perturbation.deviateHistogram.assign(105, 0.0);
  perturbation.spareDeviate = v;
  perturbation.haveSpareDeviate = 1;
  return perturbation;
}

struct HistogramCase {
  float v;
  int bin;  // -1: not counted
  bool within;
};

const HistogramCase kHistogramCases[] = {
    {-5.0f, 0, false}, {-5.05f, 0, false}, {-5.2f, -1, false}, {4.95f, 99, false},
    {5.0f, -1, false}, {0.0f, 50, true},   {-0.05f, 49, true}, {1.0f, 60, false},
    {-0.999f, 40, true},
};

class PerturbationTest : public ::testing::TestWithParam<HistogramCase> {};

TEST_P(PerturbationTest, CountsTheDeviate) {
  const HistogramCase& c = GetParam();
  Perturbation perturbation = spareOf(c.v);
  perturbValue(1.0, 10, perturbation);
  double counted = 0.0;
  for (double bin : perturbation.deviateHistogram) counted += bin;
  if (c.bin < 0) {
    EXPECT_EQ(counted, 0.0) << c.v;
  } else {
    EXPECT_EQ(counted, 1.0) << c.v;
    EXPECT_EQ(perturbation.deviateHistogram[static_cast<std::size_t>(c.bin)], 1.0) << c.v;
  }
  EXPECT_EQ(perturbation.withinOneCv, c.within ? 1.0 : 0.0) << c.v;
  EXPECT_EQ(perturbation.outsideOneCv, c.within ? 0.0 : 1.0) << c.v;
}

INSTANTIATE_TEST_SUITE_P(Deviates, PerturbationTest, ::testing::ValuesIn(kHistogramCases));

TEST(Perturbation, ZeroPercentLeavesTheValueAndCountsOutside) {
  Perturbation perturbation = spareOf(0.5f);
  EXPECT_EQ(perturbValue(7.0, 0, perturbation), 7.0);
  EXPECT_EQ(perturbation.outsideOneCv, 1.0);
}

struct PercentCase {
  double randomizePercent;
  double expectedX;  // 20 perturbed with the deviate 1.5
};

// 10.9 acts as 10; values beyond 16 bits clamp to 32767 or -32768; NaN acts as 0.
const PercentCase kPercentCases[] = {
    {10.9, 23.0},
    {-3.5, 20.0 * (1.0 - 3 * 1.5 / 100.0)},
    {1e9, 20.0 * (1.0 + 32767 * 1.5 / 100.0)},
    {-1e9, 20.0 * (1.0 - 32768 * 1.5 / 100.0)},
    {std::numeric_limits<double>::quiet_NaN(), 20.0},
};

class PercentTruncationTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentTruncationTest, PerturbsAfterTheLogarithmWithTheTruncatedPercent) {
  const PercentCase& c = GetParam();
  Worksheet sheet = makeStatsWorksheet(3, 2);
  fillColumn(sheet, 0, {1e20});
  fillColumn(sheet, 1, {5.0});
  AnalysisSettings settings;
  settings.maxX = 1e30;
  settings.xDataLog = 1;  // the stored x is log10(1e20) = 20 before the perturbation
  settings.randomizePercent = c.randomizePercent;
  PairSample sample;
  Perturbation perturbation = spareOf(1.5f);
  perturbation.bootstrapActive = 1;
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  ASSERT_EQ(sample.pointCount, 1);
  EXPECT_NEAR(sample.pointX[0], c.expectedX, 1e-12 * std::fabs(c.expectedX));
  EXPECT_EQ(perturbation.withinOneCv + perturbation.outsideOneCv, 2.0) << "x and y";
}

INSTANTIATE_TEST_SUITE_P(Percents, PercentTruncationTest, ::testing::ValuesIn(kPercentCases));

TEST(ExtractPair, ConsumesTwoDeviatesPerKeptPair) {
  Worksheet sheet = makeStatsWorksheet(6, 2);
  fillColumn(sheet, 0, {1.0, 2.0, E, 4.0});
  fillColumn(sheet, 1, {1.0, 2.0, 3.0, 4.0});
  AnalysisSettings settings;
  PairSample sample;
  Perturbation perturbation;
  perturbation.bootstrapActive = 1;
  perturbation.deviateHistogram.assign(105, 0.0);
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  ASSERT_EQ(sample.pointCount, 3);
  EXPECT_EQ(perturbation.withinOneCv + perturbation.outsideOneCv, 6.0);
  // The first kept x is multiplied by 1 + 10 v / 100 with the first deviate of the run.
  EXPECT_DOUBLE_EQ(sample.pointX[0], 1.0 + 10.0 * static_cast<double>(kFirstDeviates[0]) / 100.0);
  EXPECT_DOUBLE_EQ(sample.pointY[0], 1.0 + 10.0 * static_cast<double>(-0.0668116882443428f) / 100.0);
}

// The deviates recomputed from their definition (support/polar_deviates): s = a^2 + b^2 at
// the wider precision, rounded once to a float.
TEST(NextNormalDeviate, FormsTheSquaredRadiusAtTheWiderPrecision) {
  const std::size_t count = 4000;
  const std::vector<float> wide = polarDeviates(count, true);
  const std::vector<float> narrow = polarDeviates(count, false);
  Perturbation perturbation;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(nextNormalDeviate(perturbation), wide[i]) << "deviate " << i;
    differing += wide[i] != narrow[i] ? 1 : 0;
  }
  // The rule matters: squaring in float moves a share of the deviates (the first at index 28).
  EXPECT_GT(differing, count / 40);
  EXPECT_NE(wide[28], narrow[28]);
}

// Each kept value is multiplied by 1 + p·v/100 with the next deviate, x before y.
TEST(ExtractPair, PerturbsWithTheDeviatesInTheirOrder) {
  const int rows = 40;
  Worksheet sheet = makeStatsWorksheet(rows + 2, 2);
  std::vector<double> x, y;
  for (int i = 0; i < rows; ++i) {
    x.push_back(10.0 + i);
    y.push_back(i % 7 == 3 ? E : 30.0 - 0.5 * i);
  }
  fillColumn(sheet, 0, x);
  fillColumn(sheet, 1, y);
  AnalysisSettings settings;
  settings.randomizePercent = 25.0;
  PairSample sample;
  Perturbation perturbation;
  perturbation.bootstrapActive = 1;
  perturbation.deviateHistogram.assign(105, 0.0);
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  const std::vector<float> v = polarDeviates(2 * rows, true);
  std::size_t k = 0;
  int16_t kept = 0;
  for (int i = 0; i < rows; ++i) {
    if (y[static_cast<std::size_t>(i)] == E) continue;
    const std::size_t at = static_cast<std::size_t>(kept++);
    EXPECT_EQ(sample.pointX[at], x[static_cast<std::size_t>(i)] * (1.0 + 25 * static_cast<double>(v[k++]) / 100.0)) << i;
    EXPECT_EQ(sample.pointY[at], y[static_cast<std::size_t>(i)] * (1.0 + 25 * static_cast<double>(v[k++]) / 100.0)) << i;
  }
  EXPECT_EQ(sample.pointCount, kept);
}

}  // namespace
