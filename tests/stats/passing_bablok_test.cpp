#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <csignal>
#include <fstream>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

#include "agreement_reference.h"
#include "stats/agreement/exact_distributions.h"
#include "stats/agreement/passing_bablok.h"
#include "stats/agreement/pairwise_slopes.h"

namespace {

// The Passing-Bablok line exactly as defined, from every angle listed and sorted: the reference
// that the counting selection must equal bit for bit.
PassingBablok allPairsPassingBablok(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  long long s = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const double product = (x[j] - x[i]) * (y[j] - y[i]);
      s += product > 0 ? 1 : (product < 0 ? -1 : 0);
    }
  const bool tauPositive = s > 0;
  const double halfPi = std::numbers::pi / 2, quarterPi = std::numbers::pi / 4;
  // Every slope, a vertical pair as ±infinity, sorted; the angles in the same order.
  std::vector<double> slopes;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      if (x[i] != x[j])
        slopes.push_back((y[j] - y[i]) / (x[j] - x[i]));
      else if (y[i] != y[j])
        slopes.push_back(tauPositive ? HUGE_VAL : -HUGE_VAL);
    }
  std::sort(slopes.begin(), slopes.end());
  std::vector<double> angles;
  for (const double s : slopes)
    angles.push_back(std::isinf(s) ? std::copysign(halfPi, s) : std::atan(s));
  const auto count = [&](auto keep) {
    return static_cast<long long>(std::count_if(angles.begin(), angles.end(), keep));
  };
  const long long big = static_cast<long long>(angles.size());
  PassingBablok out;
  out.angleCount = big;
  // With every x equal there is no line.
  if (std::all_of(slopes.begin(), slopes.end(), [](double v) { return std::isinf(v); }))
    return out;
  const long long k =
      tauPositive ? count([&](double a) { return a <= -quarterPi; }) +
                        count([&](double a) { return a < -quarterPi; })
                  : -(count([&](double a) { return a >= quarterPi; }) +
                      count([&](double a) { return a > quarterPi; }));
  // An odd doubled rank takes the slope itself, an even one the tangent of the mean angle (the
  // slope where the two are equal).
  const auto pick = [&](long long m) {
    if (m % 2 != 0) {
      const long long r = (m + 1) / 2;
      return r >= 1 && r <= big ? slopes[r - 1] : NAN;
    }
    const long long r = m / 2;
    if (r < 1 || r + 1 > big) return static_cast<double>(NAN);
    if (slopes[r - 1] == slopes[r]) return slopes[r];
    return std::tan((angles[r - 1] + angles[r]) / 2.0);
  };
  const double nd = static_cast<double>(n);
  out.offset = k;
  out.tauPositive = tauPositive;
  out.rankSpread = std::llround(normalQuantile(0.975) *
                                std::sqrt(nd * (nd - 1) * (2 * nd + 5) / 18.0));
  out.slope = {pick(big + k), pick(big - out.rankSpread + k), pick(big + out.rankSpread + k)};
  out.intercept = {medianIntercept(x, y, out.slope.estimate), medianIntercept(x, y, out.slope.high),
                   medianIntercept(x, y, out.slope.low)};
  out.defined = std::isfinite(out.slope.estimate) && std::isfinite(out.intercept.estimate);
  return out;
}

void expectSameBits(double a, double b, const char* what) {
  // NaN is unequal even to itself, so a reference b without a value is tested apart: a must then
  // be NaN too.
  if (std::isnan(b))
    EXPECT_TRUE(std::isnan(a)) << what;
  else
    EXPECT_EQ(a, b) << what;
}

void expectEqualLines(const PassingBablok& a, const PassingBablok& b) {
  EXPECT_EQ(a.angleCount, b.angleCount);
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.rankSpread, b.rankSpread);
  EXPECT_EQ(a.tauPositive, b.tauPositive);
  EXPECT_EQ(a.defined, b.defined);
  expectSameBits(a.slope.estimate, b.slope.estimate, "slope");
  expectSameBits(a.slope.low, b.slope.low, "slope low");
  expectSameBits(a.slope.high, b.slope.high, "slope high");
  expectSameBits(a.intercept.estimate, b.intercept.estimate, "intercept");
  expectSameBits(a.intercept.low, b.intercept.low, "intercept low");
  expectSameBits(a.intercept.high, b.intercept.high, "intercept high");
}

struct ReferenceCase {
  const char* name;
  // Only pointers are kept, so the data sets must outlive the running tests.
  const std::vector<double>* x;
  const std::vector<double>* y;
  PassingBablokCounts counts;
  Expected slope, intercept;
};

const ReferenceCase kReferenceCases[] = {
    {"six points", &kSixX, &kSixY, kPbSix_counts, kPbSix_slope, kPbSix_intercept},
    {"ties in x: +pi/2", &kTiesX, &kTiesY, kPbTies_counts, kPbTies_slope, kPbTies_intercept},
    {"one slope of -1: odd offset", &kMinusOneX, &kMinusOneY, kPbMinusOne_counts,
     kPbMinusOne_slope, kPbMinusOne_intercept},
    {"falling, ties in x: -pi/2", &kFallingX, &kFallingY, kPbFalling_counts, kPbFalling_slope,
     kPbFalling_intercept},
    {"tau 0: -pi/2, limit outside", &kFlatX, &kFlatY, kPbFlat_counts, kPbFlat_slope,
     kPbFlat_intercept},
    {"lab", &kLabX, &kLabY, kPbLab_counts, kPbLab_slope, kPbLab_intercept},
    // Every x equal: no line (tan(pi/2) = 1.633e16 before).
    {"every x equal: no line", &kAllXEqualX, &kAllXEqualY, kPbAllXEqual_counts,
     kPbAllXEqual_slope, kPbAllXEqual_intercept},
    // Vertical pairs at the median and the lower limit: slope and limit unbounded, no
    // intercept built on them.
    {"vertical pairs at the median", &kMostlyTiedX, &kMostlyTiedY, kPbMostlyTied_counts,
     kPbMostlyTied_slope, kPbMostlyTied_intercept},
    // Points on y = 2x + 1: the median slope itself, 2 (1.9999999999999996 before).
    {"points on a line", &kOnLineX, &kOnLineY, kPbOnLine_counts, kPbOnLine_slope,
     kPbOnLine_intercept},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReferenceCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class PassingBablokReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(PassingBablokReference, MatchesTheDefinition) {
  const ReferenceCase& c = GetParam();
  const PassingBablok r = passingBablok(*c.x, *c.y);
  EXPECT_EQ(r.angleCount, c.counts.angles);
  EXPECT_EQ(r.offset, c.counts.offset);
  EXPECT_EQ(r.rankSpread, c.counts.rankSpread);
  EXPECT_EQ(r.tauPositive, c.counts.tauPositive);
  std::vector<Figure> figures;
  EXPECT_EQ(r.defined, std::isfinite(c.slope.estimate) && std::isfinite(c.intercept.estimate));
  addInterval(figures, "slope", r.slope, c.slope, 1e-9, "mpmath: every angle sorted");
  addInterval(figures, "intercept", r.intercept, c.intercept, 1e-9, "mpmath: every angle sorted");
  expectFigures(figures);
  expectEqualLines(r, allPairsPassingBablok(*c.x, *c.y));
}

INSTANTIATE_TEST_SUITE_P(Sets, PassingBablokReference, testing::ValuesIn(kReferenceCases));

TEST(PassingBablok, PublishedExample) {
  // Passing & Bablok's six points: slope 1.05, intercept 0.125 (published to these digits).
  const PassingBablok r = passingBablok(kSixX, kSixY);
  EXPECT_NEAR(r.slope.estimate, 1.05, 1e-6);
  EXPECT_NEAR(r.intercept.estimate, 0.125, 1e-6);
}

// Sheets whose slopes a counting selection finds hard: rounded readings with many equal
// slopes and ties in x, exact lines, falling data, values on a large offset.
std::vector<std::pair<std::vector<double>, std::vector<double>>> hardSheets() {
  // The fixed seed makes every call return the same sheets. All sheets draw from this one
  // generator, so inserting or reordering one changes the data of those after it.
  std::mt19937_64 g(20260101);
  std::vector<std::pair<std::vector<double>, std::vector<double>>> sheets;
  const auto add = [&](int n, auto point) {
    std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) point(i, x[i], y[i]);
    sheets.emplace_back(std::move(x), std::move(y));
  };
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> level(1.0, 100.0);
  add(1000, [&](int, double& x, double& y) {
    const double t = level(g);
    x = t * (1 + 0.03 * noise(g));
    y = 0.5 + 1.02 * t * (1 + 0.03 * noise(g));
  });
  add(1000, [&](int, double& x, double& y) {  // integers: ties everywhere, slopes exactly 1
    const double t = std::round(level(g));
    x = t;
    y = std::round(t + 3 * noise(g));
  });
  add(600, [&](int, double& x, double& y) {  // ten x values, -0 among the y
    const double t = std::round(level(g) / 10);
    x = t;
    // std::round keeps the sign of what it rounds to zero: t = 5 with noise -0.3 gives -0.0, which
    // must compare equal to +0.0.
    y = std::round(t - 5 + noise(g));
  });
  add(500, [&](int i, double& x, double& y) {  // one line: every slope equal
    x = i;
    y = 1.1 * i;
  });
  add(700, [&](int, double& x, double& y) {  // falling: tau < 0
    const double t = level(g);
    x = t;
    y = -0.7 * t + 5 * noise(g);
  });
  add(800, [&](int, double& x, double& y) {  // a large offset
    const double t = level(g);
    // Doubles near 1e6 are about 1.2e-10 apart, so the differences of these coordinates carry far
    // more rounding than those of the bare levels.
    x = 1e6 + t;
    y = 1e6 + t + 0.5 * noise(g);
  });
  add(300, [&](int, double& x, double& y) {  // slopes of exactly -1 and +1 in number
    x = std::round(level(g) / 4);
    y = std::round(25 - x + 2 * noise(g));
  });
  return sheets;
}

TEST(PassingBablok, CountingSelectionEqualsAllPairs) {
  int sheet = 0;
  for (const auto& [x, y] : hardSheets()) {
    SCOPED_TRACE(testing::Message() << "sheet " << sheet++ << ", n " << x.size());
    expectEqualLines(passingBablok(x, y), allPairsPassingBablok(x, y));
  }
}

// One workspace carried from sheet to sheet (larger and smaller, in both orders, and a sheet
// far beyond the listing limit) must give every sheet the line a fresh workspace gives it.
TEST(PassingBablok, ReusedWorkspaceGivesTheLineOfAFreshOne) {
  auto sheets = hardSheets();
  std::mt19937_64 g(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<double> bigX(4095), bigY(4095);
  for (std::size_t i = 0; i < bigX.size(); ++i) {
    // Levels rise geometrically from about 2 to about 199; rounding to hundredths then makes ties
    // among the crowded low values.
    const double t = 2.0 * std::exp(4.6 * (static_cast<double>(i) + 0.5) / 4095.0);
    bigX[i] = std::round(100.0 * t * (1.0 + 0.04 * noise(g))) / 100.0;
    bigY[i] = std::round(100.0 * (0.2 + 1.03 * t) * (1.0 + 0.04 * noise(g))) / 100.0;
  }
  // Placed between the sheets of 600 and 500 points, so the workspace has to grow sharply and then
  // serve a much smaller sheet.
  sheets.insert(sheets.begin() + 3, {bigX, bigY});
  sheets.push_back({{1, 2, 3, 4, 5, 6}, {2, 1.2, 4.1, 3.5, 6.3, 3}});
  std::vector<std::pair<std::vector<double>, std::vector<double>>> order = sheets;
  // The reversed copy is read from sheets, not from order, because a vector must not be given its
  // own elements as an insert range.
  order.insert(order.end(), sheets.rbegin(), sheets.rend());
  PairwiseSlopes workspace;
  int sheet = 0;
  for (const auto& [x, y] : order) {
    SCOPED_TRACE(testing::Message() << "sheet " << sheet++ << ", n " << x.size());
    PairwiseSlopes fresh;
    expectEqualLines(passingBablok(x, y, workspace), passingBablok(x, y, fresh));
  }
}

TEST(PairwiseSlopes, EveryRankAndCountEqualsTheSortedSlopes) {
  std::mt19937_64 g(7);
  for (const auto& [x, y] : hardSheets()) {
    std::vector<double> all;
    for (std::size_t i = 0; i < x.size(); ++i)
      for (std::size_t j = i + 1; j < x.size(); ++j)
        if (x[i] != x[j]) all.push_back(pairSlope(x[i], y[i], x[j], y[j]));
    std::sort(all.begin(), all.end());
    PairwiseSlopes slopes = preparePairwiseSlopes(x, y);
    ASSERT_EQ(slopes.finitePairs, static_cast<long long>(all.size()));
    for (int k = 0; k < 12; ++k) {
      // Ranks start at 1, hence the index rank - 1 into the sorted list.
      const auto rank = static_cast<int64_t>(1 + g() % all.size());
      ASSERT_EQ(selectSlope(slopes, rank), all[static_cast<std::size_t>(rank - 1)]) << rank;
      // Even k takes a slope that occurs, so equal is at least 1; odd k moves to the neighbouring
      // double towards 9, where a count that is off by one rounding step would show.
      const double v = k % 2 == 0 ? all[g() % all.size()] : std::nextafter(all[g() % all.size()], 9.0);
      const SlopeCount c = countSlopes(slopes, v);
      // For slopes 1, 2, 2, 3 and v = 2, less is 1 and atMost is 3, so equal must be 2.
      const auto less = std::lower_bound(all.begin(), all.end(), v) - all.begin();
      const auto atMost = std::upper_bound(all.begin(), all.end(), v) - all.begin();
      ASSERT_EQ(c.less, less) << v;
      ASSERT_EQ(c.equal, atMost - less) << v;
    }
    // This holds the slopes at or below 0, so the size less it is the number above 0. Zero slopes
    // support neither side, and a draw gives false, as with S = 0 in the reference.
    const auto positive = std::upper_bound(all.begin(), all.end(), 0.0) - all.begin();
    const auto negative = std::lower_bound(all.begin(), all.end(), 0.0) - all.begin();
    EXPECT_EQ(slopesMostlyPositive(slopes),
              static_cast<long long>(all.size()) - positive > negative);
  }
}

// Beyond 16384 points the inversions are counted with a Fenwick tree instead of the bitset;
// both must give the counts of the slopes themselves.
TEST(PairwiseSlopes, CountsOnALargeSheetEqualTheSlopes) {
  std::mt19937_64 g(5);
  std::normal_distribution<double> noise(0.0, 1.0);
  const std::size_t n = 16500;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = std::round(1000.0 * std::exp(noise(g))) / 10.0;
    y[i] = std::round(10.0 * (x[i] * (1.0 + 0.05 * noise(g)) + 1.0)) / 10.0;
  }
  // The fourth value lies just above 1: a slope of exactly 1 must be equal to the third and less
  // than the fourth.
  const double values[] = {-1.0, 0.5, 1.0, 1.0 + 0x1p-40, 3.0};
  int64_t less[5] = {}, equal[5] = {};
  // With about 136 million pairs, the slopes are tallied as they come instead of being stored and
  // sorted.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      if (x[i] == x[j]) continue;
      const double slope = pairSlope(x[i], y[i], x[j], y[j]);
      for (int k = 0; k < 5; ++k) {
        less[k] += slope < values[k];
        equal[k] += slope == values[k];
      }
    }
  PairwiseSlopes slopes = preparePairwiseSlopes(x, y);
  for (int k = 0; k < 5; ++k) {
    const SlopeCount c = countSlopes(slopes, values[k]);
    EXPECT_EQ(c.less, less[k]) << values[k];
    EXPECT_EQ(c.equal, equal[k]) << values[k];
  }
}

TEST(PairwiseSlopes, CountsPairsOfEqualXApart) {
  const std::vector<double> x = {1, 1, 1, 2, 2, 3}, y = {5, 5, 6, 1, 1, 0};
  const PairwiseSlopes s = preparePairwiseSlopes(x, y);
  EXPECT_EQ(s.coincidentPairs, 2);  // (1,5) twice, (2,1) twice
  EXPECT_EQ(s.verticalPairs, 2);    // (1,5)-(1,6) twice
  EXPECT_EQ(s.finitePairs, 11);     // 15 pairs less the 4 of equal x
}

TEST(PassingBablok, NothingWithoutAngles) {
  // Three coincident points form pairs but no angle, so there is no rank to pick and the slope is
  // NaN.
  const std::vector<double> x = {2, 2, 2}, y = {1, 1, 1};
  const PassingBablok r = passingBablok(x, y);
  EXPECT_EQ(r.angleCount, 0);
  EXPECT_TRUE(std::isnan(r.slope.estimate));
}

// With no room for a listing every bracket is selected by passes over the pairs: each rank,
// and the line, must still be those of all slopes sorted.
TEST(PairwiseSlopes, SelectionByPassesEqualsTheSortedSlopes) {
  std::mt19937_64 g(17);
  for (const auto& [x, y] : hardSheets()) {
    std::vector<double> all;
    for (std::size_t i = 0; i < x.size(); ++i)
      for (std::size_t j = i + 1; j < x.size(); ++j)
        if (x[i] != x[j]) all.push_back(pairSlope(x[i], y[i], x[j], y[j]));
    std::sort(all.begin(), all.end());
    PairwiseSlopes slopes;
    slopes.listingRoomPerPoint = 0;
    preparePairwiseSlopes(x, y, slopes);
    for (int k = 0; k < 6; ++k) {
      const auto rank = static_cast<int64_t>(1 + g() % all.size());
      // The rank, then its neighbour from the same bracket.
      for (const int64_t r : {rank, std::min<int64_t>(rank + 1, static_cast<int64_t>(all.size()))})
        ASSERT_EQ(selectSlope(slopes, r), all[static_cast<std::size_t>(r - 1)]) << r;
    }
    EXPECT_EQ(slopes.largestListing, 0u);
    PairwiseSlopes unlisted;
    unlisted.listingRoomPerPoint = 0;
    expectEqualLines(passingBablok(x, y, unlisted), allPairsPassingBablok(x, y));
  }
}

// Sheets whose slopes lie below the smallest double or in the subnormals, where the counts by
// key order cannot part the slopes: the line must be found (or given up) in bounded time and
// memory. Each runs in a child process under a limit of address space and of time.
struct ExtremeSheet {
  const char* name;
  double xScale, yScale;
  bool integers, signs;
};

void PrintTo(const ExtremeSheet& sheet, std::ostream* out) { *out << sheet.name; }

class PassingBablokExtremes : public testing::TestWithParam<ExtremeSheet> {};

// The child's exit codes.
constexpr int kBoundsHeld = 0, kListingTooLarge = 2, kTooManyCounts = 3;

int boundedPassingBablok(const ExtremeSheet& sheet) {
  std::mt19937_64 g(23);
  std::normal_distribution<double> noise(0.0, 1.0);
  const std::size_t n = 500;
  std::vector<double> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = sheet.signs ? noise(g) : 10.0 + 2.0 * noise(g);
    double u = t + 0.5 * noise(g), v = t + 0.5 * noise(g);
    if (sheet.integers) {
      u = std::round(u);
      v = std::round(v);
    }
    x[i] = sheet.xScale * u;
    y[i] = sheet.yScale * v;
  }
  PairwiseSlopes workspace;
  const PassingBablok line = passingBablok(x, y, workspace);
  (void)line;
  if (workspace.largestListing > listingRoom(workspace)) return kListingTooLarge;
  // Each search counts at most some thousands of values.
  if (workspace.counts.size() > 20000) return kTooManyCounts;
  return kBoundsHeld;
}

TEST_P(PassingBablokExtremes, EndsInBoundedTimeAndMemory) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                      (rlim_t{512} << 20);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    alarm(60);
    _exit(boundedPassingBablok(GetParam()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status)
                                 << " (SIGALRM: out of time; SIGABRT: out of memory)";
  EXPECT_EQ(WEXITSTATUS(status), kBoundsHeld)
      << "2: a listing beyond its room, 3: too many counts, else out of memory";
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PassingBablokExtremes,
    testing::Values(ExtremeSheet{"slopesUnderflow", 1e300, 1e-300, false, false},
                    ExtremeSheet{"subnormalY", 1e300, 5e-320, false, false},
                    ExtremeSheet{"subnormalSlopes", 1e150, 1e-160, false, false},
                    ExtremeSheet{"integersUnderflow", 1e300, 1e-300, true, false},
                    ExtremeSheet{"signedUnderflow", 1e300, 1e-300, false, true},
                    ExtremeSheet{"signedSubnormalSlopes", 1e150, 1e-160, false, true}),
    [](const testing::TestParamInfo<ExtremeSheet>& row) { return row.param.name; });

}  // namespace

namespace {

// The median of y − slope·x by a full sort: the mean of the two middle values for an even count.
double sortedMedianIntercept(const std::vector<double>& x, const std::vector<double>& y,
                             double slope) {
  std::vector<double> v(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) v[i] = y[i] - slope * x[i];
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

struct InterceptCase {
  const char* name;
  int n;
  double slope;
  // The i-th point of the sheet, from a generator of the case's own.
  void (*point)(int i, std::mt19937_64& g, double& x, double& y);
};

class MedianInterceptCases : public testing::TestWithParam<InterceptCase> {};

}  // namespace

// The median of y − b·x is one value, however it is found: selection among the values of a few
// buckets must give the sort's value bit for bit, for odd and even counts, ties, a far point,
// values all equal and a middle at zero.
TEST_P(MedianInterceptCases, EqualsTheMedianOfTheSortedValues) {
  const InterceptCase& c = GetParam();
  std::mt19937_64 g(977);
  std::vector<double> x(static_cast<std::size_t>(c.n)), y(x.size());
  for (int i = 0; i < c.n; ++i) c.point(i, g, x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
  const double expected = sortedMedianIntercept(x, y, c.slope);
  std::vector<double> work;
  const double got = medianIntercept(x, y, c.slope, work);
  if (expected == 0.0) {
    EXPECT_EQ(got, 0.0);
  } else {
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << got << " against " << expected;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, MedianInterceptCases,
    testing::Values(
        InterceptCase{"spread_odd", 4095, 1.03,
                      [](int, std::mt19937_64& g, double& x, double& y) {
                        std::normal_distribution<double> e(0.0, 1.0);
                        x = 50.0 + 10.0 * e(g);
                        y = 2.0 + 1.03 * x + e(g);
                      }},
        InterceptCase{"spread_even", 4096, 0.97,
                      [](int, std::mt19937_64& g, double& x, double& y) {
                        std::normal_distribution<double> e(0.0, 1.0);
                        x = 50.0 + 10.0 * e(g);
                        y = -3.0 + x + 0.1 * e(g);
                      }},
        InterceptCase{"integer_ties_even", 2000, 1.0,
                      [](int, std::mt19937_64& g, double& x, double& y) {
                        x = static_cast<double>(g() % 20);
                        y = x + static_cast<double>(g() % 5);
                      }},
        InterceptCase{"middle_pair_apart_even", 1000, 0.0,
                      [](int i, std::mt19937_64&, double& x, double& y) {
                        x = i;
                        y = i < 500 ? 1.0 + i * 1e-3 : 7.0 + i;
                      }},
        InterceptCase{"one_far_point", 999, 2.0,
                      [](int i, std::mt19937_64& g, double& x, double& y) {
                        std::normal_distribution<double> e(0.0, 1.0);
                        x = 10.0 + e(g);
                        y = i == 0 ? 1e250 : 2.0 * x + 5.0 + 1e-6 * e(g);
                      }},
        InterceptCase{"all_equal", 800, 2.0,
                      [](int i, std::mt19937_64&, double& x, double& y) {
                        x = i;
                        y = 2.0 * i + 3.0;
                      }},
        InterceptCase{"middle_at_zero", 1001, 1.0,
                      [](int i, std::mt19937_64&, double& x, double& y) {
                        x = i;
                        y = i + (i % 3 == 0 ? 0.0 : (i % 3 == 1 ? 1.0 : -1.0));
                      }},
        InterceptCase{"beyond_the_doubles", 600, 1.0,
                      [](int i, std::mt19937_64&, double& x, double& y) {
                        x = 0.0;
                        y = (i % 2 == 0 ? 1.0 : -1.0) * 1.5e308 * (1.0 - i * 1e-6);
                      }},
        InterceptCase{"few_points", 101, 0.5,
                      [](int, std::mt19937_64& g, double& x, double& y) {
                        x = static_cast<double>(g() % 1000);
                        y = static_cast<double>(g() % 1000);
                      }}),
    [](const testing::TestParamInfo<InterceptCase>& info) { return std::string(info.param.name); });

namespace {

struct KeyOrderCase {
  const char* name;
  int n;
  std::vector<double> values;  // the values counted at
  void (*point)(int i, std::mt19937_64& g, double& x, double& y);
};

class KeyOrderCases : public testing::TestWithParam<KeyOrderCase> {};

}  // namespace

// The counts at a value come from the order of the keys y − v·x: whether the keys spread over
// their range, crowd around one value with a far point beside them, crowd within the steps of a
// float, or are all equal, the counts must be those of the slopes themselves.
TEST_P(KeyOrderCases, CountsEqualTheSlopes) {
  const KeyOrderCase& c = GetParam();
  std::mt19937_64 g(31);
  std::vector<double> x(static_cast<std::size_t>(c.n)), y(x.size());
  for (int i = 0; i < c.n; ++i) c.point(i, g, x[static_cast<std::size_t>(i)], y[static_cast<std::size_t>(i)]);
  std::vector<double> all;
  for (std::size_t i = 0; i < x.size(); ++i)
    for (std::size_t j = i + 1; j < x.size(); ++j)
      if (x[i] != x[j]) all.push_back(pairSlope(x[i], y[i], x[j], y[j]));
  std::sort(all.begin(), all.end());
  PairwiseSlopes slopes = preparePairwiseSlopes(x, y);
  std::vector<double> values = c.values;
  // And at slopes themselves, and just above them.
  for (int k = 0; k < 6; ++k) {
    const double s = all[g() % all.size()];
    values.push_back(s);
    values.push_back(std::nextafter(s, HUGE_VAL));
  }
  for (const double v : values) {
    const SlopeCount count = countSlopes(slopes, v);
    const auto less = std::lower_bound(all.begin(), all.end(), v) - all.begin();
    const auto atMost = std::upper_bound(all.begin(), all.end(), v) - all.begin();
    EXPECT_EQ(count.less, less) << v;
    EXPECT_EQ(count.equal, atMost - less) << v;
  }
  for (int k = 0; k < 6; ++k) {
    const auto rank = static_cast<int64_t>(1 + g() % all.size());
    EXPECT_EQ(selectSlope(slopes, rank), all[static_cast<std::size_t>(rank - 1)]) << rank;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, KeyOrderCases,
    testing::Values(
        KeyOrderCase{"spread", 900, {-2.0, 0.0, 0.9, 1.0, 1.1, 3.0},
                     [](int, std::mt19937_64& g, double& x, double& y) {
                       std::normal_distribution<double> e(0.0, 1.0);
                       x = 20.0 + 5.0 * e(g);
                       y = 1.0 + x + 2.0 * e(g);
                     }},
        KeyOrderCase{"crowded_with_a_far_point", 900, {0.0, 0.5, 1.0, 2.0},
                     [](int i, std::mt19937_64& g, double& x, double& y) {
                       std::normal_distribution<double> e(0.0, 1.0);
                       x = 1000.0 + 1e-3 * e(g);
                       y = i == 7 ? 1e9 : x + 1e-3 * e(g);
                     }},
        KeyOrderCase{"within_float_steps", 900, {0.0, 1.0, 1.0 + 0x1p-30},
                     [](int i, std::mt19937_64& g, double& x, double& y) {
                       x = 1.0 + static_cast<double>(i) * 0x1p-36;
                       y = 1.0 + static_cast<double>(g() % 4096) * 0x1p-44;
                     }},
        KeyOrderCase{"on_one_line", 700, {2.0, 1.5, 2.5},
                     [](int i, std::mt19937_64&, double& x, double& y) {
                       x = i;
                       y = 2.0 * i + 1.0;
                     }},
        KeyOrderCase{"signed_zeros_and_ties", 800, {-1.0, 0.0, 1.0},
                     [](int, std::mt19937_64& g, double& x, double& y) {
                       x = static_cast<double>(g() % 40) - 20.0;
                       const double t = static_cast<double>(g() % 7) - 3.0;
                       y = t == 0.0 && g() % 2 == 0 ? -0.0 : t;
                     }}),
    [](const testing::TestParamInfo<KeyOrderCase>& info) { return std::string(info.param.name); });
