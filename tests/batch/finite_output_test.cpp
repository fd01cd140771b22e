// No command prints NaN for finite input: the results file of calc-all in all three modes,
// the JSON of pair and the legend and labels of plot, over columns that are degenerate
// (constant, all zero), tiny, huge, subnormal, tied, on large offsets or with one far value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t kRows = 12;

struct Column {
  const char* name;
  double (*value)(int row);  // row 1 .. kRows
};

double ordinary(int r) { return 3.5 + 0.7 * r + ((r * 7) % 5) * 0.3; }
double scattered(int r) { return 10.0 + ((r * 5) % 7); }

const Column kColumns[] = {
    {"'Ordinary", ordinary},
    {"'Scattered", scattered},
    {"'Tiny", [](int r) { return 1e-200 * ordinary(r); }},
    {"'Tiny2", [](int r) { return 1e-200 * scattered(r); }},
    {"'Huge", [](int r) { return 1e200 * ordinary(r); }},
    {"'Huge2", [](int r) { return 1e200 * scattered(r); }},
    {"'Subnormal", [](int r) { return 1e-315 * ordinary(r); }},
    {"'Near1e-92", [](int r) { return 1e-92 * scattered(r); }},
    {"'Constant", [](int) { return 5.0; }},
    {"'Constant2", [](int) { return 3.0; }},
    {"'Zeros", [](int) { return 0.0; }},
    {"'Tied", [](int r) { return static_cast<double>(r / 3); }},
    {"'Tied2", [](int r) { return static_cast<double>((r * 5) % 4); }},
    {"'Offset", [](int r) { return 999999.0 + (r * 7) % 2; }},
    {"'Offset2", [](int r) { return 999999.0 + (r * 3) % 2; }},
    {"'FarValue", [](int r) { return r == 7 ? -1.15e78 : ordinary(r); }},
    {"'Kelvin", [](int r) { return 25.0 + 0.01 * ((r * 7) % 12) + 273.15; }},
    {"'Celsius", [](int r) { return 25.0 + 0.01 * ((r * 7) % 12); }},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool mentionsNaN(const std::string& text) { return lower(text).find("nan") != std::string::npos; }

class FiniteOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vfin");
    Wk1Builder sheet;
    sheet.beginningOfFile().range(kColumnCount - 1, kRows);
    for (int16_t c = 0; c < kColumnCount; ++c) {
      sheet.labelCell(c, 0, kColumns[c].name);
      for (int16_t r = 1; r <= kRows; ++r) sheet.numberCell(c, r, kColumns[c].value(r));
    }
    ASSERT_TRUE(writeBytesToFile((dir / "EXTREME.WK1").string(), sheet.endOfFile().bytes));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun batch(const std::string& arguments) { return runBatch(arguments, dir); }

  fs::path dir;
};

// Every pair is reported: with --max-p 1 a row is left out only when its p is not at most 1,
// which a NaN p never is.
TEST_F(FiniteOutput, CalcAllWritesEveryPairWithoutNaNInEachMode) {
  const std::string everyColumn = [] {
    std::string list;
    for (int c = 1; c <= kColumnCount; ++c) list += (c > 1 ? "," : "") + std::to_string(c);
    return list;
  }();
  for (const char* mode : {"paired", "nonpaired", "regression"}) {
    for (const char* by : {"", " --spearman-p"}) {
      const BatchRun r = batch(std::string("calc-all EXTREME.WK1 --max-x 1e308 --max-y 1e308 ") +
                               "--max-p 1 --columns " + everyColumn + " --mode " + mode + by);
      ASSERT_EQ(r.exitCode, 0) << mode << "\n" << r.err;
      const std::string text = fileText(dir / "RESCORR.TMP");
      EXPECT_FALSE(mentionsNaN(text)) << mode << by << "\n" << text;
      std::size_t rows = 0;
      for (std::size_t at = 0; (at = text.find("\r\n(", at)) != std::string::npos; ++at) ++rows;
      EXPECT_EQ(rows, static_cast<std::size_t>(kColumnCount * (kColumnCount - 1) / 2))
          << mode << by;
    }
  }
}

TEST_F(FiniteOutput, PairJsonHasNoNaN) {
  for (int a = 1; a <= kColumnCount; ++a) {
    for (int b = a + 1; b <= kColumnCount; ++b) {
      const std::string arguments = "pair EXTREME.WK1 " + std::to_string(a) + " " +
                                    std::to_string(b) + " --max-x 1e308 --max-y 1e308";
      const BatchRun r = batch(arguments);
      ASSERT_EQ(r.exitCode, 0) << arguments << "\n" << r.err;
      EXPECT_FALSE(mentionsNaN(r.out)) << arguments << "\n" << r.out;
    }
  }
}

// The legend of a pair graph holds no NaN, nor do the tick labels; between columns of like
// size (the pairs of neighbours) nothing is infinite either. A slope between columns hundreds
// of decades apart in size is beyond the double range and shows as infinite.
TEST_F(FiniteOutput, PlotLegendHasNoNaNOrInfinity) {
  const std::regex text(">([^<]*)</text>");
  for (int a = 1; a <= kColumnCount; a += 2) {
    for (const int b : {a + 1, 1, 9}) {
      if (b == a || b > kColumnCount) continue;
      const std::string arguments = "plot EXTREME.WK1 " + std::to_string(a) + " " +
                                    std::to_string(b) +
                                    " --max-x 1e308 --max-y 1e308 --confidence-bands --out g.svg";
      const BatchRun r = batch(arguments);
      ASSERT_EQ(r.exitCode, 0) << arguments << "\n" << r.err;
      const std::string svg = fileText(dir / "g.svg");
      std::size_t texts = 0;
      for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
        const std::string shown = lower((*it)[1].str());
        ++texts;
        EXPECT_EQ(shown.find("nan"), std::string::npos) << arguments << ": " << shown;
        if (b == a + 1) {
          EXPECT_EQ(shown.find("inf"), std::string::npos) << arguments << ": " << shown;
        }
      }
      EXPECT_GT(texts, 20u) << arguments << ": titles, legend and labels";
    }
  }
}

}  // namespace
