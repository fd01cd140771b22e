// The validators of velmora-batch's numeric options, called directly: what each takes and
// the message of what it refuses (worked by hand: the panel's values in %.6G).
#include "batch/option_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

struct CheckCase {
  const char* validator;
  std::string text;
  std::string refusal;  // empty: taken
};

CLI::Validator validatorNamed(const std::string& name) {
  if (name == "finite") return finiteNumber();
  if (name == "ratio") return varianceRatioRange();
  if (name == "iterations") return iterationRange();
  return randomizeRange();
}

const CheckCase kCheckCases[] = {
    {"finite", "1.5", ""},
    {"finite", "-2e300", ""},
    {"finite", " 7", ""},  // strtod passes leading blanks
    {"finite", "1e-400", ""},  // below the doubles: 0, which is finite
    {"finite", "nan", "nan is not a finite number"},
    {"finite", "inf", "inf is not a finite number"},
    {"finite", "1e400", "1e400 is not a finite number"},
    {"finite", "-1e400", "-1e400 is not a finite number"},
    {"finite", "7 ", "7  is not a finite number"},
    {"finite", "12abc", "12abc is not a finite number"},
    {"finite", "", " is not a finite number"},
    {"ratio", "1", ""},
    {"ratio", "1e-10", ""},
    {"ratio", "1e10", ""},
    {"ratio", "0", "0 is not above 0; the control panel would use 1E-10 instead: give that to run "
                   "with it"},
    {"ratio", "-2", "-2 is not above 0; the control panel would use 1E-10 instead: give that to "
                    "run with it"},
    {"ratio", "1e-11",
     "1e-11 is outside 1E-10 to 1E+10, where the regression would overflow; use 1E-10"},
    {"ratio", "2e10",
     "2e10 is outside 1E-10 to 1E+10, where the regression would overflow; use 1E+10"},
    {"ratio", "inf", "inf is not a finite number"},
    {"iterations", "21", ""},
    {"iterations", "2500", ""},
    {"iterations", "2.5e2", ""},
    {"iterations", "20", "20 is below 21; the control panel would use 21 instead"},
    {"iterations", "2501", "2501 is above 2500; the control panel would use 2500 instead"},
    {"iterations", "21.5", "21.5 is not a whole number"},
    {"iterations", "nan", "nan is not a whole number"},
    {"randomize", "10", ""},
    {"randomize", "-32768", ""},
    {"randomize", "32767", ""},
    {"randomize", "32768", "32768 is outside -32768 to 32767; the run would use 32767 instead"},
    {"randomize", "-40000",
     "-40000 is outside -32768 to 32767; the run would use -32768 instead"},
    {"randomize", "12.5", "12.5 is not a whole percentage; the run would use 12 instead"},
    {"randomize", "-12.5", "-12.5 is not a whole percentage; the run would use -12 instead"},
    {"randomize", "x", "x is not a finite number"},
};

class OptionCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(OptionCheckTest, TakesOrRefusesWithTheMessage) {
  const CheckCase& c = GetParam();
  std::string text = c.text;
  EXPECT_EQ(validatorNamed(c.validator)(text), c.refusal) << c.validator << " of '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(Values, OptionCheckTest, ::testing::ValuesIn(kCheckCases));

TEST(OptionChecks, RefusalOnTheCommandLineNamesTheOption) {
  CLI::App app;
  int iterations = 200;
  app.add_option("--iterations", iterations)->check(iterationRange());
  try {
    app.parse(std::vector<std::string>{"3000", "--iterations"});
    FAIL() << "3000 was taken";
  } catch (const CLI::ValidationError& error) {
    EXPECT_EQ(std::string(error.what()),
              "--iterations: 3000 is above 2500; the control panel would use 2500 instead");
  }
  EXPECT_EQ(iterations, 200);
}

}  // namespace
