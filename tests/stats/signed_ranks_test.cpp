// The Wilcoxon test on packed keys against the test formed on sorted pairs of arrays (sort the
// magnitudes carrying the differences, rank, sum the negative ranks), bit for bit.
#include "stats/signed_ranks.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "random_columns.h"
#include "stats/kernels/key_sort.h"
#include "stats/probability.h"
#include "stats/rank_tests.h"
#include "stats/ranking.h"
#include "stats/kernels/sorting.h"

namespace {

uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

PairResult byKeys(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<uint64_t> keys;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (x[i] - y[i] != 0.0) keys.push_back(signedRankKey(x[i] - y[i]));
  KeySorter().sort(keys);
  PairResult result;
  wilcoxonFromSortedKeys(keys, result);
  return result;
}

// The test as it was formed on two arrays: the differences carried along while their
// magnitudes are sorted, the magnitudes ranked, the negative ranks summed.
PairResult bySortedPairs(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> d, magnitude;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i] - y[i] == 0.0) continue;
    d.push_back(x[i] - y[i]);
    magnitude.push_back(std::fabs(x[i] - y[i]));
  }
  PairResult result;
  result.wilcoxonZ = 0.0;
  if (d.size() > 1) {
    std::vector<double> scratchA(d.size()), scratchB(d.size());
    sortPairs(magnitude, d, scratchA, scratchB);
    rankWithTies(magnitude);
    double negative = 0.0, positive = 0.0;
    for (std::size_t i = 0; i < d.size(); ++i) (d[i] < 0.0 ? negative : positive) += magnitude[i];
    const double smaller = positive <= negative ? positive : negative;
    const double m = static_cast<double>(d.size());
    result.wilcoxonZ =
        (smaller - m * (m + 1.0) / 4.0) / std::sqrt(m * (m + 1.0) * (2.0 * m + 1.0) / 24.0);
  }
  result.wilcoxonP = normalTwoTailedP(result.wilcoxonZ);
  return result;
}

// The test as the statistics run it.
PairResult asRun(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<uint64_t> keys(x.size());
  PairResult result;
  wilcoxonSignedRank(x, y, static_cast<int16_t>(x.size()), keys, KeySorter(), result);
  return result;
}

TEST(SignedRanks, HandWorkedDifferences) {
  // Differences 1, -2, 3, 4: ranks 1, 2, 3, 4, W- = 2, W+ = 8; z = (2 - 5)/sqrt(7.5).
  // Differences 1, -1, 2, -2, 2: |d| ranks 1.5, 1.5, 4, 4, 4, W- = 5.5, W+ = 9.5.
  // Every pair equal: no difference, z = 0 and p = erfc(0) = 1.00000003.
  struct Case {
    std::vector<double> x, y;
    double twiceNegative, z;
  } cases[] = {
      {{1, 0, 3, 4}, {0, 2, 0, 0}, 4, (2 - 5) / std::sqrt(7.5)},
      {{1, 0, 2, 0, 2}, {0, 1, 0, 2, 0}, 11, (5.5 - 7.5) / std::sqrt(13.75)},
      {{3, 3, 3, 3}, {3, 3, 3, 3}, 0, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> keys;
    for (std::size_t i = 0; i < c.x.size(); ++i)
      if (c.x[i] != c.y[i]) keys.push_back(signedRankKey(c.x[i] - c.y[i]));
    KeySorter().sort(keys);
    EXPECT_EQ(twiceNegativeRankSum(keys), c.twiceNegative);
    const PairResult r = byKeys(c.x, c.y);
    EXPECT_NEAR(r.wilcoxonZ, c.z, 1e-15);
    if (keys.empty()) {
      EXPECT_EQ(r.wilcoxonP, complementaryError(0.0));
      EXPECT_NEAR(r.wilcoxonP, 1.00000003, 1e-9);
    }
  }
}

TEST(SignedRanks, SameBitsAsTheSortedPairsOnGeneratedColumns) {
  const CellKind kinds[] = {CellKind::Measured, CellKind::FewLevels,    CellKind::Constant,
                            CellKind::WithNaN,  CellKind::WithInfinity, CellKind::Wide};
  for (const std::size_t rows : {2u, 3u, 40u, 33u, 1000u, 4095u}) {
    ColumnGenerator generate(static_cast<unsigned>(rows), rows);
    for (const CellKind kindX : kinds) {
      for (const CellKind kindY : kinds) {
        const std::vector<double> a = generate.column(kindX, 0.02);
        const std::vector<double> b = generate.column(kindY, 0.02);
        std::vector<double> x, y;
        for (std::size_t r = 0; r < rows; ++r) {
          if (a[r] == kEmptyCell || b[r] == kEmptyCell) continue;
          x.push_back(a[r]);
          y.push_back(b[r]);
        }
        const PairResult expected = bySortedPairs(x, y);
        const PairResult got = byKeys(x, y);
        EXPECT_EQ(bitsOf(asRun(x, y).wilcoxonZ), bitsOf(got.wilcoxonZ));
        EXPECT_EQ(bitsOf(got.wilcoxonZ), bitsOf(expected.wilcoxonZ))
            << rows << " rows, " << cellKindName(kindX) << " / " << cellKindName(kindY) << ": "
            << got.wilcoxonZ << " against " << expected.wilcoxonZ;
        EXPECT_EQ(bitsOf(got.wilcoxonP), bitsOf(expected.wilcoxonP));
      }
    }
  }
}

TEST(SignedRanks, NaNDifferencesRankLastEachOnItsOwnAndAreNeverNegative) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // x - y: -1, NaN, -1, -NaN, 2: |d| ranks 1.5, 1.5, 3 and the NaNs 4 and 5.
  const std::vector<double> x{0, nan, 0, -nan, 2}, y{1, 0, 1, 0, 0};
  std::vector<uint64_t> keys;
  for (std::size_t i = 0; i < x.size(); ++i) keys.push_back(signedRankKey(x[i] - y[i]));
  KeySorter().sort(keys);
  EXPECT_EQ(twiceNegativeRankSum(keys), 6);
  const PairResult expected = bySortedPairs(x, y);
  EXPECT_EQ(bitsOf(byKeys(x, y).wilcoxonZ), bitsOf(expected.wilcoxonZ));
}

}  // namespace
