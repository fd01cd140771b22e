// Ranks with ties at their mean rank; expected values worked by hand.
#include "stats/ranking.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RankCase {
  const char* name;
  std::vector<double> sorted;
  std::vector<double> ranks;
  double tieSum;
};

const RankCase kRankCases[] = {
    {"no ties", {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
    {"pair tie inside", {1, 2, 2, 3}, {1, 2.5, 2.5, 4}, 6},
    {"all tied", {7, 7, 7, 7, 7}, {3, 3, 3, 3, 3}, 120},
    {"tie at the end", {1, 2, 5, 5}, {1, 2, 3.5, 3.5}, 6},
    {"tie at the start", {4, 4, 4, 9}, {2, 2, 2, 4}, 24},
    {"signed zeros tie", {-0.0, 0.0, 1}, {1.5, 1.5, 3}, 6},
    {"two elements", {3, 8}, {1, 2}, 0},
};

class RankWithTiesTest : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankWithTiesTest, GivesMeanRanksAndTieSum) {
  const RankCase& c = GetParam();
  std::vector<double> w = c.sorted;
  EXPECT_EQ(rankWithTies(w), c.tieSum) << c.name;
  EXPECT_EQ(w, c.ranks) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RankWithTiesTest, ::testing::ValuesIn(kRankCases));

}  // namespace
