#include "batch/option_checks.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "stats/agreement/agreement.h"

namespace {

// The text as one whole number that strtod reads; false for anything else, NaN and the
// infinities included, and for a value beyond the double range (ERANGE gives HUGE_VAL).
bool readFinite(const std::string& text, double& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  if (errno == ERANGE && std::fabs(value) > 1.0) return false;
  return std::isfinite(value);
}

std::string numberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6G", value);
  return text;
}

}  // namespace

CLI::Validator finiteNumber() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (readFinite(text, value)) return {};
        return text + " is not a finite number";
      },
      "FINITE", "finite number");
}

CLI::Option* addDecisionLevelsOption(CLI::App& command, std::vector<double>& levels,
                                     const std::string& description) {
  const CLI::Validator check(
      [](std::string& text) -> std::string {
        const DecisionLevelList list = parseDecisionLevels(text);
        if (list.good()) return {};
        return list.problem();
      },
      "LEVELS", "decision levels");
  return command
      .add_option_function<std::string>(
          "--decision-levels",
          [&levels](const std::string& text) { levels = parseDecisionLevels(text).levels; },
          description)
      ->check(check);
}

CLI::Validator varianceRatioRange() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (!readFinite(text, value)) return text + " is not a finite number";
        if (value <= 0.0)
          return text + " is not above 0; the control panel would use " +
                 numberText(kSmallestVarianceRatio) + " instead: give that to run with it";
        if (value < kSmallestVarianceRatio || value > kLargestVarianceRatio)
          return text + " is outside " + numberText(kSmallestVarianceRatio) + " to " +
                 numberText(kLargestVarianceRatio) +
                 ", where the regression would overflow; use " +
                 numberText(value < 1.0 ? kSmallestVarianceRatio : kLargestVarianceRatio);
        return {};
      },
      "RATIO in [1e-10, 1e10]", "variance ratio");
}

CLI::Validator iterationRange() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (!readFinite(text, value) || value != std::floor(value))
          return text + " is not a whole number";
        if (value < 21.0)
          return text + " is below 21; the control panel would use 21 instead";
        if (value > 2500.0)
          return text + " is above 2500; the control panel would use 2500 instead";
        return {};
      },
      "INT in [21, 2500]", "iterations");
}

CLI::Validator randomizeRange() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        double value = 0;
        if (!readFinite(text, value)) return text + " is not a finite number";
        if (value < -32768.0 || value > 32767.0)
          return text + " is outside -32768 to 32767; the run would use " +
                 std::string(value < 0 ? "-32768" : "32767") + " instead";
        if (value != std::trunc(value))
          return text + " is not a whole percentage; the run would use " +
                 numberText(std::trunc(value)) + " instead";
        return {};
      },
      "PERCENT, whole", "randomize");
}
