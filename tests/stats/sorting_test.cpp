// The stable numeric sort behind the rank tests, against std::sort and by hand.
#include "stats/kernels/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <span>
#include <utility>
#include <vector>

namespace {

TEST(SortPairs, SortsKeysAndCarriesTheirPartners) {
  std::mt19937 random(7);
  for (const int n : {2, 5, 32, 33, 300, 5000}) {
    std::uniform_int_distribution<int> pick(-40, 40);
    std::vector<std::pair<double, double>> pairs;
    for (int i = 0; i < n; ++i) {
      // Few distinct keys (many ties), both signs, fractional values, and signed zeros.
      const int k = pick(random);
      const double key = k == 0 ? (i % 2 ? -0.0 : 0.0) : k * 0.37;
      pairs.emplace_back(key, i);
    }
    std::vector<double> a;
    std::vector<double> b;
    for (const auto& p : pairs) {
      a.push_back(p.first);
      b.push_back(p.second);
    }
    // An entry beyond the n keys and their partners, which the sort must leave alone.
    a.push_back(-7.0);
    b.push_back(-7.0);
    std::vector<double> scratchA(static_cast<std::size_t>(n));
    std::vector<double> scratchB(static_cast<std::size_t>(n));
    sortPairs(std::span(a).first(static_cast<std::size_t>(n)), b, scratchA, scratchB);
    EXPECT_TRUE(std::is_sorted(a.begin(), a.end() - 1)) << n;
    std::vector<std::pair<double, double>> after;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) after.emplace_back(a[i], b[i]);
    const auto byPartner = [](const auto& l, const auto& r) { return l.second < r.second; };
    std::sort(after.begin(), after.end(), byPartner);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(after[static_cast<std::size_t>(i)].first, pairs[static_cast<std::size_t>(i)].first)
          << "pair " << i << " of " << n;
    }
    EXPECT_EQ(a.back(), -7.0) << "only the n keys are used";
    EXPECT_EQ(b.back(), -7.0) << "only the n partners are used";
  }
}

TEST(SortValues, HandlesWideSpreadsClustersAndTies) {
  // One outlier beside a cluster of values a few ulps apart, long runs of equal values, and a
  // spread over the whole exponent range: each needs several distribution passes.
  std::mt19937 random(11);
  std::vector<double> values;
  for (int i = 0; i < 2000; ++i) {
    values.push_back(1.0 + std::ldexp(static_cast<double>(random() % 64), -52));
  }
  for (int i = 0; i < 1000; ++i) values.push_back(42.0);
  for (int i = 0; i < 1000; ++i) {
    const double mantissa = 1.0 + static_cast<double>(random() % 1000) / 1000.0;
    values.push_back(std::ldexp(mantissa, static_cast<int>(random() % 2000) - 1000));
  }
  values.push_back(-1e300);
  std::shuffle(values.begin(), values.end(), random);
  std::vector<double> a = values;
  std::vector<double> scratch(values.size());
  sortValues(a, scratch);
  std::sort(values.begin(), values.end());
  EXPECT_EQ(a, values);
}

TEST(SortPairs, OrdersLargeMagnitudesAndNegatives) {
  std::vector<double> a{1e300, -1e-300, -5.0, 3.0, -1e300, 1e-300, 0.5};
  std::vector<double> b{1, 2, 3, 4, 5, 6, 7};
  std::vector<double> scratchA(7);
  std::vector<double> scratchB(7);
  sortPairs(a, b, scratchA, scratchB);
  EXPECT_EQ(a, (std::vector<double>{-1e300, -5.0, -1e-300, 1e-300, 0.5, 3.0, 1e300}));
  EXPECT_EQ(b, (std::vector<double>{5, 3, 2, 6, 7, 4, 1}));
}

}  // namespace
