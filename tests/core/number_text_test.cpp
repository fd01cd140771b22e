// The number readers against the C library conversions they follow (strtod, atol, stoi in
// the C locale): each expected value is what that conversion gives for the text, checked
// with glibc, except where a row says otherwise.
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(NumberText, LeadingDecimalReadsAsStrtod) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"12.5", 12.5},     {"  -3e2x", -300.0},  {"\t+.5", 0.5},   {"5.", 5.0},
      {".e5", 0.0},       {"1e", 1.0},          {"2E+", 2.0},     {"1e-400", 0.0},
      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"", 0.0},      {"abc", 0.0},
      {"7,5", 7.0},       {"- 3", 0.0},
      {"inf", 0.0},       {"0x10", 0.0},  // strtod reads these (inf, 16); the panel does not
  };
  for (const Case& c : cases) EXPECT_EQ(leadingDecimal(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NumberText, LeadingIntegerReadsAsAtolWithinTheLimits) {
  constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax32 = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* text;
    int64_t lowest, highest, expected;
  };
  const Case cases[] = {
      {"300x", 21, 2500, 300},  {"7.9", 21, 2500, 21},   {"-5", 21, 2500, 21},
      {"99999999999999999999", 21, 2500, 2500},           {"  +40", 21, 2500, 40},
      {"12,Programstarted", kMin32, kMax32, 12},          {"-2147483649", kMin32, kMax32, kMin32},
      {"2147483648", kMin32, kMax32, kMax32},             {"", kMin32, kMax32, 0},
      {"\n\v\f\r 8", kMin32, kMax32, 8},                  {"- 8", kMin32, kMax32, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(leadingInteger(c.text, c.lowest, c.highest), c.expected) << '"' << c.text << '"';
}

TEST(NumberText, WholeIntegerTakesOnlyATextThatIsOneNumber) {
  struct Case {
    const char* text;
    bool whole;
    int value;
  };
  const Case cases[] = {
      {"5", true, 5},       {" 12", true, 12},         {"+3", true, 3},
      {"-7", true, -7},     {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483649", false, 0},
      {"5 ", false, 0},     {"", false, 0},            {"-", false, 0},
      {"x", false, 0},      {"2,3", false, 0},         {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    int value = 0;
    EXPECT_EQ(wholeInteger(c.text, value), c.whole) << '"' << c.text << '"';
    if (c.whole) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

}  // namespace
