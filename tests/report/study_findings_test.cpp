// The findings of a pair in sentences: each verdict at its boundaries (an interval whose limit
// is the value itself contains it; a limit that does not exist decides nothing), the line the
// study chose, and the bias at the decision levels.
#include "report/study_findings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

IntervalEstimate interval(double estimate, double low, double high) {
  IntervalEstimate e;
  e.estimate = estimate;
  e.low = low;
  e.high = high;
  return e;
}

TEST(StudyFindings, AnIntervalContainsItsOwnLimitsAndDecidesNothingWithoutThem) {
  struct Case {
    IntervalEstimate e;
    double value;
    IntervalVerdict verdict;
  } cases[] = {
      {interval(0.1, -0.2, 0.3), 0.0, IntervalVerdict::kContains},
      {interval(0.1, 0.0, 0.3), 0.0, IntervalVerdict::kContains},     // low is the value
      {interval(-0.1, -0.3, 0.0), 0.0, IntervalVerdict::kContains},   // high is the value
      {interval(0.2, 1e-300, 0.3), 0.0, IntervalVerdict::kExcludes},  // just above
      {interval(0.9, 0.8, 0.99), 1.0, IntervalVerdict::kExcludes},
      {interval(1.0, kNaN, 1.2), 1.0, IntervalVerdict::kUnknown},
      {interval(1.0, 0.9, std::numeric_limits<double>::infinity()), 1.0, IntervalVerdict::kUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(intervalAgainst(c.e, c.value), c.verdict) << c.e.low << " " << c.e.high;
}

AgreementResult result() {
  AgreementResult r;
  r.n = 40;
  r.deming.slope = interval(1.047, 1.015, 1.08);
  r.deming.intercept = interval(-0.01192, -0.2031, 0.1793);
  r.passingBablok.slope = interval(1.0, 0.95, 1.0);
  r.passingBablok.intercept = interval(0.3, 0.1, 0.5);
  r.linearity.largestCusum = 5;
  r.linearity.criticalValue = 7.449;
  r.deming.bias = {{5, interval(0.2255, 0.1522, 0.2988)}, {10, interval(kNaN, kNaN, kNaN)}};
  return r;
}

TEST(StudyFindings, SentencesSayWhatTheFiguresShow) {
  const std::vector<std::string> deming = findingSentences(result(), PrimaryMethod::kDeming);
  const std::vector<std::string> expected = {
      "Constant bias: the intercept of the Deming line is -0.01192 (95 % CI -0.2031 to 0.1793); "
      "the interval contains 0, so no constant bias is shown.",
      "Proportional bias: the slope of the Deming line is 1.047 (95 % CI 1.015 to 1.08); the "
      "interval does not contain 1, so a proportional bias is shown.",
      "Linearity: the CUSUM test does not reject linearity at 5 % (largest |cusum| 5, critical "
      "7.449).",
      "Bias at 5: 0.2255 (95 % CI 0.1522 to 0.2988) by the Deming line.",
      "Bias at 10: it does not exist, as the Deming line does not.",
  };
  EXPECT_EQ(deming, expected);

  AgreementResult r = result();
  r.linearity.linearityRejected = true;
  r.linearity.largestCusum = 9;
  const std::vector<std::string> pb = findingSentences(r, PrimaryMethod::kPassingBablok);
  ASSERT_EQ(pb.size(), 5u);
  EXPECT_EQ(pb[0], "Constant bias: the intercept of the Passing-Bablok line is 0.3 (95 % CI 0.1 to "
                   "0.5); the interval does not contain 0, so a constant bias is shown.");
  EXPECT_EQ(pb[1], "Proportional bias: the slope of the Passing-Bablok line is 1 (95 % CI 0.95 to "
                   "1); the interval contains 1, so no proportional bias is shown.");
  EXPECT_EQ(pb[2], "Linearity: the CUSUM test rejects linearity at 5 % (largest |cusum| 9, "
                   "critical 7.449): a straight line may not describe how the methods relate.");

  r.passingBablok.slope.high = kNaN;
  EXPECT_EQ(findingSentences(r, PrimaryMethod::kPassingBablok)[1],
            "Proportional bias: the slope of the Passing-Bablok line is 1; without its 95 % "
            "limits the data say nothing either way.");
  r.n = kFewestAgreementPoints - 1;
  EXPECT_TRUE(findingSentences(r, PrimaryMethod::kDeming).empty());
}

TEST(StudyFindings, AberrantResultsAndVerdictsAtTheirBoundaries) {
  AgreementResult r = result();
  r.outliers.defined = true;
  r.outliers.method = OutlierMethod::GeneralizedEsd;
  r.outliers.outliers = {1, 3};
  const std::vector<std::string> names = {"row 2", "row 3 (P002)", "row 4", "row 5"};
  // Allowed 0.3 at level 5: the interval 0.1522..0.2988 lies within; the verdict is the line's.
  LevelAcceptance at5;
  at5.level = 5;
  at5.allowed = 0.3;
  at5.demingVerdict = BiasVerdict::Acceptable;
  r.acceptance = {at5};
  std::vector<std::string> s = findingSentences(r, PrimaryMethod::kDeming, names);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[3], "Aberrant results: the generalized ESD test flags row 3 (P002) and row 5.");
  EXPECT_EQ(s[4], "Bias at 5: 0.2255 (95 % CI 0.1522 to 0.2988) by the Deming line. Against the "
                  "allowable bias of \u00B10.3, the Deming line's bias is acceptable: its "
                  "interval lies within the bounds.");
  EXPECT_EQ(primaryVerdict(r, PrimaryMethod::kDeming, 0), "acceptable");
  EXPECT_EQ(primaryVerdict(r, PrimaryMethod::kDeming, 1), "") << "no acceptance at level 10";
  struct Case {
    BiasVerdict verdict;
    const char* ends;
  } cases[] = {
      {BiasVerdict::NotAcceptable, "is not acceptable: its interval lies outside the bounds."},
      {BiasVerdict::NotShown, "is shown neither acceptable nor not acceptable: its interval "
                              "reaches across a bound."},
      {BiasVerdict::None, "has no interval to judge."},
  };
  for (const Case& c : cases) {
    r.acceptance[0].passingBablokVerdict = c.verdict;
    s = findingSentences(r, PrimaryMethod::kPassingBablok, names);
    const std::string& line = s[4];
    EXPECT_NE(line.find("the Passing-Bablok line's bias"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - std::strlen(c.ends)), c.ends) << line;
  }
  r.outliers.outliers.clear();
  r.outliers.method = OutlierMethod::FourE;
  EXPECT_EQ(findingSentences(r, PrimaryMethod::kDeming, names)[3],
            "Aberrant results: the 4E screen flags none.");
}

TEST(StudyFindings, IntervalTextShowsWhatExists) {
  EXPECT_EQ(intervalText(interval(1.047, 1.015, 1.08)), "1.047 (1.015 to 1.08)");
  EXPECT_EQ(intervalText(interval(1.047, kNaN, 1.08)), "1.047");
  EXPECT_EQ(intervalText(interval(kNaN, kNaN, kNaN)), "-");
}

}  // namespace
