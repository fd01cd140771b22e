// velmora-batch shoestrap on values near the end of the double range: an iteration whose
// perturbation pushes a value beyond it has no statistics and is left out, with a line that
// says how many and why; every row printed holds numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_directory.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

struct RangeCase {
  const char* name;
  const char* cells;     // the CSV's rows after its header
  bool someLeftOut;      // the perturbation of 10 % reaches beyond 1.8e308 at times
};

const RangeCase kRangeCases[] = {
    {"x and y near 1.5e308 (rows printed -nan)",
     "1.5e308,1.4e308\n1.4e308,1.5e308\n1.6e308,1.45e308\n1.55e308,1.62e308\n"
     "1.45e308,1.5e308\n",
     true},
    {"x and y near 1e306: every iteration stays in range",
     "1.5e306,1.4e306\n1.4e306,1.5e306\n1.6e306,1.45e306\n1.55e306,1.62e306\n"
     "1.45e306,1.5e306\n",
     false},
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

class ShoestrapRangeTest : public ::testing::TestWithParam<RangeCase> {
 protected:
  void SetUp() override { dir = freshTestDirectory("vshr"); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(ShoestrapRangeTest, LeavesOutIterationsBeyondTheDoubleRange) {
  const RangeCase& c = GetParam();
  std::ofstream(dir / "NEAR.CSV") << "x,y\n" << c.cells;
  const BatchRun r = runBatch(
      "shoestrap NEAR.CSV 1 2 --max-x 1.7976931348623157e308 --max-y 1.7976931348623157e308 "
      "--iterations 200 --randomize 10 --results -",
      dir);
  ASSERT_EQ(r.exitCode, 0) << c.name << "\n" << r.err;
  EXPECT_EQ(lower(r.out).find("nan"), std::string::npos) << c.name << "\n" << r.out;
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = r.out.find("\n( 1, 2)", at)) != std::string::npos; ++at) ++rows;
  const std::size_t reported = r.err.find("iterations left out");
  if (!c.someLeftOut) {
    EXPECT_EQ(rows, 200u) << c.name << ": a row for every iteration";
    EXPECT_EQ(reported, std::string::npos) << c.name << "\n" << r.err;
    return;
  }
  ASSERT_NE(reported, std::string::npos) << c.name << "\n" << r.err;
  // "N of 200 iterations left out: ..." and a row for each of the others.
  const std::size_t begin = r.err.rfind(": ", reported) + 2;
  const int leftOut = std::stoi(r.err.substr(begin));
  EXPECT_GT(leftOut, 0);
  EXPECT_LT(leftOut, 200);
  EXPECT_EQ(rows, static_cast<std::size_t>(200 - leftOut)) << c.name;
  EXPECT_NE(r.err.find("beyond the largest number a double holds"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Sheets, ShoestrapRangeTest, ::testing::ValuesIn(kRangeCases));

}  // namespace
