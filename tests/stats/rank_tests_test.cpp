#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "stats/location_tests.h"
#include "stats/rank_tests.h"
#include "stats/ranking.h"
#include "worksheet/worksheet.h"

// Expected values: worked by hand from the definitions, or made by make_references.py
// (rank_tests_reference_data.ipp, mpmath: the rank sums from the pooled mid-ranks, exact p).

namespace {

#include "rank_tests_reference_data.ipp"

constexpr double E = kEmptyCell;

std::unique_ptr<double[]> refuseFirst(std::size_t count, int arrayNumber) {
  return arrayNumber == 1 ? nullptr : obtainWorkArray(count, arrayNumber);
}

std::unique_ptr<double[]> refuseSecond(std::size_t count, int arrayNumber) {
  return arrayNumber == 2 ? nullptr : obtainWorkArray(count, arrayNumber);
}

struct SpearmanCase {
  const char* name;
  std::vector<double> x, y;
  double r, rTolerance;
  double p, pTolerance;
};

std::vector<double> ramp(int n, double first, double step) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(first + step * i);
  return v;
}

const SpearmanCase kSpearmanCases[] = {
    // rs = 10 / sqrt(100 + 1e-10): 1 up to the 1e-10 term, t about 1.2e5 on 3 df.
    {"monotone", {1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}, 1.0, 1e-12, 0.0, 1e-12},
    // 9 / (2 sqrt(22.5 + 1e-10)); p of the t test of rs on 2 df.
    {"tied x", {1, 2, 2, 3}, {1, 2, 3, 4}, 9.0 / (2.0 * std::sqrt(22.5 + 1e-10)), 1e-15,
     kSpearmanTiedX_p, 2e-7},
    {"constant x", {7, 7, 7, 7, 7}, {1, 2, 3, 4, 5}, 0.0, 0.0, 1.0, 0.0},
    {"reversed, unsorted input", {4, 1, 3, 5, 2}, {2, 5, 3, 1, 4}, -1.0, 1e-12, 0.0, 1e-12},
    // d = 2 without ties: 1 - 6·2/(125 - 5) = 0.9; p of t = 0.9 sqrt(3 / 0.19).
    {"one swap", {1, 2, 3, 4, 5}, {1, 3, 2, 4, 5}, 0.9, 1e-12, kSpearmanOneSwap_p, 2e-7},
    // rs = -e / sqrt(e^2 + 1e-10) rounds to -1 exactly from e above 1000: t = -inf, p = 0.
    {"reversed, 30 values", ramp(30, 1, 1), ramp(30, 30, -1), -1.0, 0.0, 0.0, 0.0},
    // 4000 values: n^3 - n = 6.4e10 needs floating point.
    {"reversed, 4000 values", ramp(4000, 1, 1), ramp(4000, 4000, -1), -1.0, 0.0, 0.0, 0.0},
};

class SpearmanTest : public ::testing::TestWithParam<SpearmanCase> {};

TEST_P(SpearmanTest, TieCorrectedCoefficientAndP) {
  const SpearmanCase& c = GetParam();
  PairResult result;
  const int16_t n = static_cast<int16_t>(c.x.size());
  std::vector<double> scratchX(c.x.size());
  std::vector<double> scratchY(c.x.size());
  EXPECT_EQ(spearmanCorrelation(c.x, c.y, n, obtainWorkArray, scratchX, scratchY, result), 0);
  EXPECT_NEAR(result.spearmanR, c.r, c.rTolerance) << c.name;
  EXPECT_NEAR(result.spearmanP, c.p, c.pTolerance) << c.name;
  // Symmetric: exchanging the variables changes nothing.
  PairResult swapped;
  spearmanCorrelation(c.y, c.x, n, obtainWorkArray, scratchX, scratchY, swapped);
  EXPECT_EQ(swapped.spearmanR, result.spearmanR) << c.name;
  EXPECT_EQ(swapped.spearmanP, result.spearmanP) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpearmanTest, ::testing::ValuesIn(kSpearmanCases));

TEST(Spearman, ReportsWhichWorkArrayFailed) {
  const std::vector<double> x{1, 2, 3, 4};
  const std::vector<double> y{2, 1, 4, 3};
  for (const auto& [source, failed] :
       {std::pair{WorkArraySource{refuseFirst}, 1}, std::pair{WorkArraySource{refuseSecond}, 2}}) {
    PairResult result;
    result.spearmanP = 0.25;
    std::vector<double> scratch(4);
    EXPECT_EQ(spearmanCorrelation(x, y, 4, source, scratch, scratch, result), failed);
    EXPECT_EQ(result.spearmanR, kNotComputedMarker);
    EXPECT_EQ(result.spearmanP, 0.25) << "p is left as it was";
  }
}

TEST(Spearman, LeavesTheInputUntouched) {
  const std::vector<double> x{4, 1, 3, 2};
  const std::vector<double> y{1, 2, 3, 4};
  const std::vector<double> before = x;
  PairResult result;
  std::vector<double> scratchX(4);
  std::vector<double> scratchY(4);
  spearmanCorrelation(x, y, 4, obtainWorkArray, scratchX, scratchY, result);
  EXPECT_EQ(x, before);
}

struct WilcoxonCase {
  const char* name;
  std::vector<double> x, y;
  double z, p;
  double tolerance;
};

std::vector<double> zeros(int n) { return std::vector<double>(static_cast<std::size_t>(n), 0.0); }

// Differences 1 .. 4000 with the first thousand negative: T = 500500.
std::vector<double> signedRamp() {
  std::vector<double> d = ramp(4000, 1, 1);
  for (int i = 0; i < 1000; ++i) d[static_cast<std::size_t>(i)] = -d[static_cast<std::size_t>(i)];
  return d;
}

const WilcoxonCase kWilcoxonCases[] = {
    // Ranks 1..4, W- = 2, W+ = 8: z = (2 - 5)/sqrt(7.5).
    {"differences 1 -2 3 4", {1, 0, 3, 4}, {0, 2, 0, 0}, kWilcoxon1234_z, kWilcoxon1234_p, 2e-7},
    // Zero differences drop out: the same four non-zero differences remain.
    {"zeros dropped", {1, 5, 0, 3, 4, 6}, {0, 5, 2, 0, 0, 6}, kWilcoxon1234_z, kWilcoxon1234_p,
     2e-7},
    // Tied |d| at their mean rank: |d| 1, 1, 2, 2 -> ranks 1.5 1.5 3.5 3.5; W+ = 3.5 + 1.5.
    {"tied magnitudes", {1, -1, 2, -2}, {0, 0, 0, 0}, (5.0 - 5.0) / std::sqrt(7.5), 1.00000003,
     5e-9},
    {"every difference zero", {1, 2, 3}, {1, 2, 3}, 0.0, 1.00000003, 5e-9},
    {"one difference left", {1, 2, 3}, {1, 2, 4}, 0.0, 1.00000003, 5e-9},
    {"4000 differences", signedRamp(), zeros(4000), kWilcoxon4000_z, 0.0, 1e-12},
};

class WilcoxonTest : public ::testing::TestWithParam<WilcoxonCase> {};

TEST_P(WilcoxonTest, StatisticAndP) {
  const WilcoxonCase& c = GetParam();
  const std::size_t n = c.x.size();
  std::vector<uint64_t> keys(n);
  const KeySorter sorter;
  PairResult result;
  wilcoxonSignedRank(c.x, c.y, static_cast<int16_t>(n), keys, sorter, result);
  EXPECT_NEAR(result.wilcoxonZ, c.z, 1e-12 * std::max(1.0, std::fabs(c.z))) << c.name;
  EXPECT_NEAR(result.wilcoxonP, c.p, c.tolerance) << c.name;
  // The smaller rank sum makes z <= 0 whichever variable comes first.
  PairResult swapped;
  wilcoxonSignedRank(c.y, c.x, static_cast<int16_t>(n), keys, sorter, swapped);
  EXPECT_EQ(swapped.wilcoxonZ, result.wilcoxonZ) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, WilcoxonTest, ::testing::ValuesIn(kWilcoxonCases));

struct ColumnCase {
  const char* name;
  std::vector<double> columnX, columnY;  // rows 0 .. size-1; E marks an empty cell
  double mannWhitneyZ, mannWhitneyP;
  double unpairedT, unpairedP;
  int16_t nx, ny;
};

std::vector<double> interleavedY() { return ramp(4000, 2000.5, 1); }

const ColumnCase kColumnCases[] = {
    // RX = 6: z = (6.5 - 10.5)/sqrt(5.25); Welch t = -3 / sqrt(2/3) on 4 df.
    {"1 2 3 against 4 5 6", {1, 2, 3}, {4, 5, 6}, k123Against456_mannWhitneyZ,
     k123Against456_mannWhitneyP, k123Against456_welchT, k123Against456_welchP, 3, 3},
    // Rows with one number count in their own column only; empty cells anywhere are skipped.
    {"uneven rows", {E, 1, 2, E, 3}, {4, E, 5, 6, E}, k123Against456_mannWhitneyZ,
     k123Against456_mannWhitneyP, k123Against456_welchT, k123Against456_welchP, 3, 3},
    // Equal variances, 10 values each: Welch-Satterthwaite df = 18.
    {"ten against ten", ramp(10, 1, 1), ramp(10, 2, 1), kTenAgainstTen_mannWhitneyZ,
     kTenAgainstTen_mannWhitneyP, kTenAgainstTen_welchT, kTenAgainstTen_welchP, 10, 10},
    // Constant columns with equal means: no evidence (t 0, p 1), no 0/0. RX = 18.
    {"constant, equal", {5, 5, 5, 5}, {5, 5, 5, 5}, 0.5 / std::sqrt(16.0 * 9.0 / 12.0),
     kConstantEqual_mannWhitneyP, 0.0, 1.0, 4, 4},
    // Constant columns with different means: the limit of a vanishing error, t = -inf, p = 0.
    {"constant, different", {5, 5, 5, 5}, {6, 6, 6, 6},
     (10.5 - 18.0) / std::sqrt(16.0 * 9.0 / 12.0), kConstantDifferent_mannWhitneyP, -INFINITY,
     0.0, 4, 4},
    // 8000 pooled values: nX·nY·(N + 1) = 1.28e11 needs floating point.
    {"4000 against 4000", ramp(4000, 1, 1), interleavedY(), k4000Against4000_mannWhitneyZ,
     k4000Against4000_mannWhitneyP, 0.0, 0.0, 4000, 4000},
};

class ColumnTestsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnTestsTest, MannWhitneyAndWelch) {
  const ColumnCase& c = GetParam();
  const std::size_t rows = c.columnX.size();
  std::vector<double> workX(2 * rows);
  std::vector<double> workY(2 * rows);
  PairResult result;
  mannWhitney(c.columnX, c.columnY, static_cast<int16_t>(rows), workX, workY, result);
  EXPECT_NEAR(result.mannWhitneyZ, c.mannWhitneyZ, 1e-12 * std::max(1.0, std::fabs(c.mannWhitneyZ)))
      << c.name;
  // The fit of erfc is good to 1.2e-7 relative.
  EXPECT_NEAR(result.mannWhitneyP, c.mannWhitneyP, 1.2e-7 * c.mannWhitneyP + 1e-300) << c.name;
  unpairedTTest(c.columnX, c.columnY, static_cast<int16_t>(rows), workX, workY, result);
  EXPECT_EQ(result.unpairedNx, c.nx) << c.name;
  EXPECT_EQ(result.unpairedNy, c.ny) << c.name;
  if (std::isinf(c.unpairedT)) {
    EXPECT_EQ(result.unpairedT, c.unpairedT) << c.name;
  } else if (rows < 1000) {
    EXPECT_NEAR(result.unpairedT, c.unpairedT, 1e-12) << c.name;
  }
  EXPECT_NEAR(result.unpairedP, c.unpairedP, 2e-7) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnTestsTest, ::testing::ValuesIn(kColumnCases));

// The rank sum as the textbook forms it: pool both columns with group labels, sort the pool,
// rank it with ties at their mean rank, add the ranks of the x group.
double pooledRankSumByDefinition(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<std::pair<double, double>> pool;
  for (const double v : x) pool.emplace_back(v, 0.0);
  for (const double v : y) pool.emplace_back(v, 1.0);
  std::sort(pool.begin(), pool.end());
  std::vector<double> w;
  for (const auto& p : pool) w.push_back(p.first);
  rankWithTies(w);
  double sum = 0.0;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    if (pool[i].second == 0.0) sum += w[i];
  }
  return sum;
}

TEST(MannWhitney, RankSumAgreesWithThePooledRanking) {
  std::mt19937 random(5);
  for (const int rows : {4, 37, 600}) {
    std::uniform_int_distribution<int> pick(-15, 15);
    std::vector<double> columnX;
    std::vector<double> columnY;
    std::vector<double> numbersX;
    std::vector<double> numbersY;
    for (int r = 0; r < rows; ++r) {
      // Many ties within and across the columns, and some empty cells.
      const double x = r % 7 == 3 ? E : pick(random) * 0.5;
      const double y = r % 5 == 1 ? E : pick(random) * 0.5 + 1.0;
      columnX.push_back(x);
      columnY.push_back(y);
      if (x != E) numbersX.push_back(x);
      if (y != E) numbersY.push_back(y);
    }
    std::vector<double> workX(2 * static_cast<std::size_t>(rows));
    std::vector<double> workY(2 * static_cast<std::size_t>(rows));
    PairResult result;
    mannWhitney(columnX, columnY, static_cast<int16_t>(rows), workX, workY, result);
    const double nX = static_cast<double>(numbersX.size());
    const double nY = static_cast<double>(numbersY.size());
    const double expected = (pooledRankSumByDefinition(numbersX, numbersY) + 0.5 -
                             nX * (nX + nY + 1.0) / 2.0) /
                            std::sqrt(nX * nY * (nX + nY + 1.0) / 12.0);
    EXPECT_EQ(result.mannWhitneyZ, expected) << rows;
  }
}

TEST(MannWhitney, AtMostOneValueGivesNoEvidence) {
  std::vector<double> workX(6);
  std::vector<double> workY(6);
  PairResult result;
  mannWhitney(std::vector<double>{E, 2, E}, std::vector<double>{E, E, E}, 3, workX, workY, result);
  EXPECT_EQ(result.mannWhitneyZ, 0.0);
  EXPECT_NEAR(result.mannWhitneyP, 1.00000003, 5e-9);  // the fit of erfc at 0
}

}  // namespace
