#include "stats/pair_result_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace {

TEST(PairResultFields, ShortestNumberTextReadsBackToTheSameDouble) {
  const double values[] = {0.1, 1.0 / 3.0, -2.5e-300, 4.9406564584124654e-324,
                           std::numeric_limits<double>::max(), 414.69999999999993, 1e21, 58};
  for (double v : values) {
    const std::string text = shortestNumberText(v);
    SCOPED_TRACE(text);
    const double back = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);
  }
  EXPECT_EQ(shortestNumberText(58), "58");
  EXPECT_EQ(shortestNumberText(0.1), "0.1");
  EXPECT_EQ(shortestNumberText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(shortestNumberText(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(shortestNumberText(std::nan("")), "nan");
}

TEST(PairResultFields, EveryDoubleOfThePairResultOnceUnderItsOwnName) {
  std::set<std::string> names;
  const auto fields = pairResultFields();
  for (const PairField& field : fields) names.insert(field.name);
  for (size_t i = 0; i < fields.size(); ++i)
    for (size_t k = i + 1; k < fields.size(); ++k)
      EXPECT_NE(fields[i].member, fields[k].member) << fields[i].name << " " << fields[k].name;
  // PairResult holds 28 doubles, the two 16-bit counts and the terms of the line's band.
  EXPECT_EQ(fields.size(), 28u);
  EXPECT_EQ(names.size(), 28u);
  EXPECT_EQ(sizeof(PairResult), 28 * sizeof(double) + 8 + sizeof(LineBand))
      << "a new field needs its name here";
}

}  // namespace
