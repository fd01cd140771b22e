#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "stats_worksheet.h"

// Every field of PairResult, bit for bit, for pairs of generated columns that reach each path
// of the extraction and of the five tests. The expected bits live in the data file beside this
// test (pair_statistics_lock_data.txt), one row per case; they were recorded from the
// implementation that sorted every sample on its own (columns included) and ranked it in a
// separate scan, so any change to how sorting, ranking or summing is organised must reproduce
// them exactly. The values depend on the C library's log10, exp and log, which the recording
// and the check share on one system. scripts/make-lock-table.sh rewrites the file from the
// implementation (VELMORA_WRITE_LOCK_TABLE=1); a failing case also prints its new row.

namespace {

enum class Shape {
  kMeasured,      // skewed positive values rounded to 0.01, as instruments report them
  kIntegers,      // small whole numbers: long runs of ties
  kWideExponent,  // magnitudes from 2^-60 to 2^60 of both signs, with +0 and -0
};

struct LockCase {
  const char* name;
  int rows = 0;
  Shape shape = Shape::kMeasured;
  double emptyShare = 0.0;               // each cell independently empty
  double negativeShare = 0.0;            // each value independently negated
  double equalShare = 0.0;               // y copies x (a dropped Wilcoxon difference)
  double outlierShare = 0.0;             // each value independently multiplied by 1e7
  bool numbersBelowLastDataRow = false;  // cells after lastDataRow hold numbers
  int deletedPoint = -1;                 // a point deletion after the extraction
  double maxX = 1000000.0;
  double maxY = 1000000.0;
  int16_t xAxisLog = 0, yAxisLog = 0, xDataLog = 0, yDataLog = 0;
  double varianceRatio = 1.0;
  double perturbPercent = 0.0;  // > 0: a resampling iteration with this spread
};

// The 28 doubles of a PairResult in the order of resultBits, then unpairedNx and unpairedNy.
using ResultBits = std::array<uint64_t, 30>;

// 64-bit linear congruential generator: reproducible without library distributions.
struct CaseRandom {
  uint64_t state;
  double uniform() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) * 0x1p-53;
  }
  bool chance(double share) { return uniform() < share; }
  double centred() { return uniform() + uniform() + uniform() + uniform() - 2.0; }
};

double shapedValue(Shape shape, CaseRandom& random) {
  switch (shape) {
    case Shape::kMeasured: {
      const double g = 2.0 + random.centred();
      return std::round(g * g * 400.0) / 100.0;
    }
    case Shape::kIntegers:
      return std::floor(random.uniform() * 12.0);
    case Shape::kWideExponent: {
      if (random.chance(0.05)) return random.chance(0.5) ? 0.0 : -0.0;
      const int exponent = static_cast<int>(random.uniform() * 121.0) - 60;
      return std::ldexp(1.0 + std::floor(random.uniform() * 64.0) / 64.0, exponent);
    }
  }
  return 0.0;
}

double cellValue(const LockCase& c, double value, CaseRandom& random) {
  if (random.chance(c.negativeShare)) value = -value;
  if (random.chance(c.outlierShare)) value *= 1e7;
  if (random.chance(c.emptyShare)) value = kEmptyCell;
  return value;
}

PairResult computeCase(const LockCase& c) {
  Worksheet sheet = makeStatsWorksheet(c.rows, 2);
  CaseRandom random{static_cast<uint64_t>(c.rows) * 7919u + 17u};
  for (std::size_t r = 0; r < static_cast<std::size_t>(c.rows); ++r) {
    const double x = shapedValue(c.shape, random);
    double y = shapedValue(c.shape, random);
    if (c.shape == Shape::kMeasured) y = std::round((x * 0.8 + y * 0.4) * 100.0) / 100.0;
    if (random.chance(c.equalShare)) y = x;
    sheet.values[0][r] = cellValue(c, x, random);
    sheet.values[1][r] = cellValue(c, y, random);
  }
  sheet.lastDataRow = static_cast<int16_t>(c.numbersBelowLastDataRow ? c.rows - 9 : c.rows - 1);
  AnalysisSettings settings;
  settings.maxX = c.maxX;
  settings.maxY = c.maxY;
  settings.xAxisLog = c.xAxisLog;
  settings.yAxisLog = c.yAxisLog;
  settings.xDataLog = c.xDataLog;
  settings.yDataLog = c.yDataLog;
  settings.varianceRatio = c.varianceRatio;
  settings.randomizePercent = c.perturbPercent;
  Perturbation perturbation;
  perturbation.bootstrapActive = c.perturbPercent > 0.0 ? 1 : 0;
  perturbation.deviateHistogram.assign(105, 0.0);
  PairSample sample;
  extractPair(sheet, sample, perturbation, settings, 0, 1);
  if (c.deletedPoint >= 0) {
    for (int k = c.deletedPoint; k + 1 < sample.pointCount; ++k) {
      sample.pointX[static_cast<std::size_t>(k)] = sample.pointX[static_cast<std::size_t>(k) + 1];
      sample.pointY[static_cast<std::size_t>(k)] = sample.pointY[static_cast<std::size_t>(k) + 1];
    }
    --sample.pointCount;
  }
  PairResult result;
  computePairStatistics(sheet, sample, settings, result, 0, 1);
  return result;
}

ResultBits resultBits(const PairResult& r) {
  const double fields[] = {
      r.sumX,         r.sumY,          r.nPairs,    r.varX,       r.pearsonR,  r.pearsonP,
      r.pearsonLow,   r.pearsonHigh,   r.slope,     r.intercept,  r.slopeLow,  r.slopeHigh,
      r.interceptLow, r.interceptHigh, r.tCritical, r.residualSd, r.spearmanR, r.spearmanP,
      r.spearmanLow,  r.spearmanHigh,  r.pairedT,   r.pairedP,    r.wilcoxonZ, r.wilcoxonP,
      r.mannWhitneyZ, r.mannWhitneyP,  r.unpairedT, r.unpairedP};
  ResultBits bits{};
  for (std::size_t i = 0; i < 28; ++i) bits[i] = std::bit_cast<uint64_t>(fields[i]);
  bits[28] = static_cast<uint64_t>(r.unpairedNx);
  bits[29] = static_cast<uint64_t>(r.unpairedNy);
  return bits;
}

const LockCase kLockCases[] = {
    {.name = "measured, every row kept",
     .rows = 400},
    {.name = "measured, 5000 full rows",
     .rows = 5000},
    {.name = "integers with long ties, 6000 rows",
     .rows = 6000,
     .shape = Shape::kIntegers},
    {.name = "empty cells in either column",
     .rows = 300,
     .emptyShare = 0.1},
    {.name = "negatives on linear axes",
     .rows = 350,
     .negativeShare = 0.3},
    {.name = "negatives dropped by log axes",
     .rows = 350,
     .negativeShare = 0.3,
     .xAxisLog = 1,
     .yAxisLog = 1},
    {.name = "range filters",
     .rows = 320,
     .outlierShare = 0.05,
     .maxX = 12.5,
     .maxY = 20.0},
    {.name = "data logarithms",
     .rows = 330,
     .emptyShare = 0.02,
     .xDataLog = 1,
     .yDataLog = 1},
    {.name = "x logarithm, every row kept",
     .rows = 300,
     .xDataLog = 1},
    {.name = "perturbed by 10 percent",
     .rows = 310,
     .perturbPercent = 10.0},
    {.name = "perturbed integers",
     .rows = 200,
     .shape = Shape::kIntegers,
     .perturbPercent = 25.0},
    {.name = "wide exponents, signed zeros",
     .rows = 500,
     .shape = Shape::kWideExponent,
     .negativeShare = 0.5},
    {.name = "wide exponents, 3000 rows",
     .rows = 3000,
     .shape = Shape::kWideExponent,
     .emptyShare = 0.01,
     .negativeShare = 0.2},
    {.name = "y mostly equals x",
     .rows = 260,
     .equalShare = 0.9},
    {.name = "y always equals x",
     .rows = 40,
     .shape = Shape::kIntegers,
     .equalShare = 1.0},
    {.name = "numbers after the last data row",
     .rows = 300,
     .numbersBelowLastDataRow = true},
    {.name = "a point deleted",
     .rows = 300,
     .deletedPoint = 17},
    {.name = "least-squares ratio",
     .rows = 280,
     .emptyShare = 0.05,
     .varianceRatio = 1e-10},
    {.name = "large ratio",
     .rows = 280,
     .negativeShare = 0.1,
     .varianceRatio = 1e10},
    {.name = "four rows",
     .rows = 4,
     .shape = Shape::kIntegers},
    {.name = "five rows, one empty",
     .rows = 5,
     .emptyShare = 0.2},
};

const std::string kTablePath =
    std::string(VELMORA_SOURCE_DIR) + "/tests/stats/pair_statistics_lock_data.txt";

// A row of the table: the case name, a colon, the 30 words in hexadecimal.
std::string tableRow(const std::string& name, const ResultBits& bits) {
  std::string row = name + ":";
  char word[24];
  for (const uint64_t b : bits) {
    std::snprintf(word, sizeof word, " 0x%016llx", static_cast<unsigned long long>(b));
    row += word;
  }
  return row;
}

// The rows of the table by case name; lines that start with '#' are comments. A row that
// cannot be read is kept under a name that no case has, so that the check of names shows it.
std::map<std::string, ResultBits> readLockTable(const std::string& path) {
  std::map<std::string, ResultBits> table;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t colon = line.rfind(':');
    ResultBits bits{};
    std::istringstream words(colon == std::string::npos ? "" : line.substr(colon + 1));
    std::size_t read = 0;
    while (read < bits.size() && words >> std::hex >> bits[read]) ++read;
    std::string rest;
    const bool whole = colon != std::string::npos && read == bits.size() && !(words >> rest);
    table[whole ? line.substr(0, colon) : "unreadable row: " + line] = bits;
  }
  return table;
}

// Writes the table anew from the implementation, keeping the file's comment lines.
bool writeLockTable(const std::string& path, std::span<const LockCase> cases) {
  std::string header;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line) && !line.empty() && line.front() == '#';)
    header += line + "\n";
  in.close();
  std::ofstream out(path, std::ios::trunc);
  out << header;
  for (const LockCase& c : cases) out << tableRow(c.name, resultBits(computeCase(c))) << "\n";
  return static_cast<bool>(out);
}

// The table as the data file holds it, written anew first when VELMORA_WRITE_LOCK_TABLE is 1.
const std::map<std::string, ResultBits>& lockTable() {
  static const std::map<std::string, ResultBits> table = [] {
    const char* write = std::getenv("VELMORA_WRITE_LOCK_TABLE");
    if (write != nullptr && std::string(write) == "1") {
      EXPECT_TRUE(writeLockTable(kTablePath, kLockCases)) << kTablePath;
    }
    return readLockTable(kTablePath);
  }();
  return table;
}

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class PairStatisticsLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(PairStatisticsLockTest, EveryFieldKeepsItsBits) {
  const LockCase& c = GetParam();
  const auto row = lockTable().find(c.name);
  ASSERT_NE(row, lockTable().end()) << c.name << " has no row in " << kTablePath;
  const ResultBits actual = resultBits(computeCase(c));
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i], row->second[i]) << c.name << ", field " << i;
  }
  if (actual != row->second) ADD_FAILURE() << "the row it gives now: " << tableRow(c.name, actual);
}

TEST(PairStatisticsLockTable, HoldsOneRowForEachCaseAndNoOther) {
  std::set<std::string> names;
  for (const LockCase& c : kLockCases) names.insert(c.name);
  std::set<std::string> rows;
  for (const auto& [name, bits] : lockTable()) rows.insert(name);
  EXPECT_EQ(rows, names) << kTablePath;
}

INSTANTIATE_TEST_SUITE_P(Pairs, PairStatisticsLockTest, ::testing::ValuesIn(kLockCases));

// One column of a Calc-All worksheet: its values drawn as the lock cases draw them.
struct SheetColumn {
  Shape shape;
  double emptyShare;
  double negativeShare;
};

constexpr int kSheetRows = 700;
const SheetColumn kSheetColumns[] = {
    {Shape::kMeasured, 0.02, 0.0},      {Shape::kMeasured, 0.0, 0.0},
    {Shape::kIntegers, 0.05, 0.0},      {Shape::kWideExponent, 0.0, 0.5},
    {Shape::kMeasured, 0.3, 0.1},       {Shape::kIntegers, 0.0, 0.0},
    {Shape::kWideExponent, 0.01, 0.2},
};
constexpr int kSheetColumnCount = static_cast<int>(std::size(kSheetColumns));

Worksheet calcAllWorksheet() {
  Worksheet sheet = makeStatsWorksheet(kSheetRows, kSheetColumnCount);
  CaseRandom random{4242};
  LockCase draw;
  for (std::size_t c = 0; c < std::size(kSheetColumns); ++c) {
    draw.emptyShare = kSheetColumns[c].emptyShare;
    draw.negativeShare = kSheetColumns[c].negativeShare;
    for (std::size_t r = 0; r < static_cast<std::size_t>(kSheetRows); ++r) {
      sheet.values[c][r] = cellValue(draw, shapedValue(kSheetColumns[c].shape, random), random);
    }
  }
  // A NaN cell, which ranks apart from every value, and a long run of cells equal across two
  // columns.
  sheet.values[4][123] = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t r = 200; r < 260; ++r) sheet.values[5][r] = sheet.values[2][r] = 7.0;
  sheet.lastDataRow = static_cast<int16_t>(kSheetRows - 1);
  return sheet;
}

// The pair (a, b) of sheet on a worksheet of its own that holds only those two columns, so
// that nothing made for other pairs can reach it.
ResultBits pairAlone(const Worksheet& sheet, const AnalysisSettings& settings,
                                   int a, int b) {
  Worksheet alone = makeStatsWorksheet(sheet.rowCount, 2);
  alone.values[0] = sheet.values[static_cast<std::size_t>(a)];
  alone.values[1] = sheet.values[static_cast<std::size_t>(b)];
  alone.lastDataRow = sheet.lastDataRow;
  Perturbation perturbation;
  PairSample sample;
  PairResult result;
  extractPair(alone, sample, perturbation, settings, 0, 1);
  computePairStatistics(alone, sample, settings, result, 0, 1);
  return resultBits(result);
}

// The pair (a, b) of sheet with the summaries that earlier pairs of the sheet made.
ResultBits pairInSheet(const Worksheet& sheet, ColumnSummaries& summaries,
                       const AnalysisSettings& settings, int a, int b) {
  Perturbation perturbation;
  PairSample sample;
  PairResult result;
  StatisticsWorkspace workspace;
  extractPair(sheet, sample, perturbation, settings, static_cast<int16_t>(a),
              static_cast<int16_t>(b));
  computePairStatistics(sheet, sample, settings, result, static_cast<int16_t>(a),
                        static_cast<int16_t>(b), summaries, workspace);
  return resultBits(result);
}

// Every pair a < b in order on one worksheet, as Calc All runs them, so that each column
// serves several pairs from what was made for the first: each pair keeps the bits it has
// alone, with and without a range filter.
TEST(PairStatisticsCalcAll, ReusedColumnsGiveEveryPairItsOwnBits) {
  const Worksheet sheet = calcAllWorksheet();
  ColumnSummaries summaries;
  for (const double maxX : {1000000.0, 12.5}) {
    AnalysisSettings settings;
    settings.maxX = maxX;
    for (int a = 0; a < kSheetColumnCount; ++a) {
      for (int b = a + 1; b < kSheetColumnCount; ++b) {
        EXPECT_EQ(pairInSheet(sheet, summaries, settings, a, b),
                  pairAlone(sheet, settings, a, b))
            << "pair " << a << ", " << b << ", maxX " << maxX;
      }
    }
  }
}

// A worksheet built by hand may change its cells between two pairs: what was made from the
// old cells is not used for the new ones.
TEST(PairStatisticsCalcAll, ChangedCellsAreSeenByTheNextPair) {
  Worksheet sheet = calcAllWorksheet();
  ColumnSummaries summaries;
  const AnalysisSettings settings;
  const ResultBits before = pairInSheet(sheet, summaries, settings, 1, 2);
  sheet.values[2][40] += 3.0;
  const ResultBits after = pairInSheet(sheet, summaries, settings, 1, 2);
  EXPECT_EQ(after, pairAlone(sheet, settings, 1, 2));
  EXPECT_NE(after[26], before[26]) << "unpairedT follows the changed mean";
  const ResultBits full = pairInSheet(sheet, summaries, settings, 2, 6);
  std::vector<double>& column = sheet.values[6];
  *std::find_if(column.begin(), column.end(), [](double v) { return v != kEmptyCell; }) =
      kEmptyCell;
  const ResultBits emptied = pairInSheet(sheet, summaries, settings, 2, 6);
  EXPECT_EQ(emptied, pairAlone(sheet, settings, 2, 6));
  EXPECT_EQ(emptied[29], full[29] - 1) << "unpairedNy counts one cell less";
}

// A pair taken again with the same summaries (as every iteration of a resampling run takes
// its pair) gets the two-sample results of the first time without computing them: a mark
// left in the kept results shows that they were taken. A summary made anew, another pair or
// the pair the other way round computes them afresh.
TEST(PairStatisticsCalcAll, TwoSampleResultsOfAPairTakenAgainAreComputedOnce) {
  Worksheet sheet = calcAllWorksheet();
  ColumnSummaries summaries;
  const AnalysisSettings settings;
  const ResultBits first = pairInSheet(sheet, summaries, settings, 1, 2);
  ASSERT_TRUE(summaries.lastPair.valid);
  constexpr double kMark = 12345.0;
  summaries.lastPair.mannWhitneyZ = kMark;
  PairResult result;
  auto run = [&](int a, int b) {
    Perturbation perturbation;
    PairSample sample;
    StatisticsWorkspace workspace;
    extractPair(sheet, sample, perturbation, settings, static_cast<int16_t>(a),
                static_cast<int16_t>(b));
    computePairStatistics(sheet, sample, settings, result, static_cast<int16_t>(a),
                          static_cast<int16_t>(b), summaries, workspace);
  };
  run(1, 2);
  EXPECT_EQ(result.mannWhitneyZ, kMark) << "taken from the first time";
  run(2, 1);
  EXPECT_NE(result.mannWhitneyZ, kMark);
  summaries.lastPair.mannWhitneyZ = kMark;
  sheet.values[2][40] += 3.0;
  run(2, 1);
  EXPECT_NE(result.mannWhitneyZ, kMark) << "a changed column is summarized anew";
  sheet.values[2][40] -= 3.0;
  EXPECT_EQ(pairInSheet(sheet, summaries, settings, 1, 2), first);
}

// The rank correlation of every pair of the Calc-All worksheet, its pairs ranked once by
// sorting them and once in the columns' cached order: the bits agree wherever the kept pairs
// are found as rows of the columns (a range filter or a point deletion only leaves rows out;
// NaN cells), and pairs whose values extraction transformed or perturbed are never found so.
TEST(PairStatisticsCalcAll, ColumnOrderRanksThePairsAsTheSortsDo) {
  struct Variant {
    const char* name;
    double maxX;
    int16_t xDataLog;
    double perturbPercent;
    bool deletePoint;
    bool foundAsRows;  // expectation: the reason the path is or is not taken
  };
  const Variant variants[] = {
      {"every row", 1000000.0, 0, 0.0, false, true},
      {"range filter", 12.5, 0, 0.0, false, true},
      {"a deleted point", 1000000.0, 0, 0.0, true, true},
      {"x data logarithm", 1000000.0, 1, 0.0, false, false},
      {"perturbed", 1000000.0, 0, 10.0, false, false},
  };
  Worksheet sheet = calcAllWorksheet();
  // NaNs of one column are equal keys that still rank apart, in the order the ranking meets
  // them: several of them in a y column must not take their ranks in row order.
  for (std::size_t r = 10; r < 100; r += 10) {
    sheet.values[6][r] = std::numeric_limits<double>::quiet_NaN();
  }
  const std::size_t rows = static_cast<std::size_t>(sheet.rowCount);
  std::vector<double> workX(2 * rows), workY(2 * rows);
  for (const Variant& v : variants) {
    AnalysisSettings settings;
    settings.maxX = v.maxX;
    settings.xDataLog = v.xDataLog;
    settings.randomizePercent = v.perturbPercent;
    Perturbation perturbation;
    perturbation.bootstrapActive = v.perturbPercent > 0.0 ? 1 : 0;
    for (int a = 0; a < kSheetColumnCount; ++a) {
      for (int b = a + 1; b < kSheetColumnCount; ++b) {
        PairSample sample;
        extractPair(sheet, sample, perturbation, settings, static_cast<int16_t>(a),
                    static_cast<int16_t>(b));
        if (v.deletePoint && sample.pointCount > 0) {
          const auto middle = static_cast<std::ptrdiff_t>(sample.pointCount / 2);
          sample.pointX.erase(sample.pointX.begin() + middle);
          sample.pointY.erase(sample.pointY.begin() + middle);
          sample.pointX.push_back(kEmptyCell);
          sample.pointY.push_back(kEmptyCell);
          --sample.pointCount;
        }
        if (sample.pointCount < 4) continue;
        ColumnSummary summaryX, summaryY;
        ASSERT_TRUE(refreshColumnSummary(sheet.values[static_cast<std::size_t>(a)],
                                         sheet.rowCount, summaryX));
        ASSERT_TRUE(refreshColumnSummary(sheet.values[static_cast<std::size_t>(b)],
                                         sheet.rowCount, summaryY));
        std::vector<double> rowRanksX(rows), rowRanksY(rows);
        const bool foundAsRows =
            markKeptRows(sheet.values[static_cast<std::size_t>(a)],
                         sheet.values[static_cast<std::size_t>(b)], sheet.rowCount,
                         sample.pointX, sample.pointY, sample.pointCount, rowRanksX);
        EXPECT_EQ(foundAsRows, v.foundAsRows) << v.name << ", pair " << a << ", " << b;
        if (!foundAsRows) continue;
        PairResult sorted, ordered;
        spearmanCorrelation(sample.pointX, sample.pointY, sample.pointCount, obtainWorkArray,
                            workX, workY, sorted);
        const KeptRows kept{&summaryX, &summaryY, rowRanksX, rowRanksY};
        spearmanCorrelation(sample.pointX, sample.pointY, sample.pointCount, obtainWorkArray,
                            workX, workY, ordered, &kept);
        EXPECT_EQ(std::bit_cast<uint64_t>(ordered.spearmanR),
                  std::bit_cast<uint64_t>(sorted.spearmanR))
            << v.name << ", pair " << a << ", " << b;
        EXPECT_EQ(std::bit_cast<uint64_t>(ordered.spearmanP),
                  std::bit_cast<uint64_t>(sorted.spearmanP))
            << v.name << ", pair " << a << ", " << b;
      }
    }
  }
}

}  // namespace
