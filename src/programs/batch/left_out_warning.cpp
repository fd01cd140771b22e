#include "batch/left_out_warning.h"

#include <cstdio>

namespace {

std::string limitText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6G", value);
  return text;
}

std::string logarithmOptions(bool axis, bool data, const char* axisOption,
                             const char* dataOption) {
  if (axis && data) return std::string(axisOption) + " and " + dataOption;
  return axis ? axisOption : dataOption;
}

}  // namespace

std::vector<std::string> leftOutWarnings(const LeftOutRows& counts,
                                         const AnalysisSettings& settings,
                                         const LimitsGiven& given, int pairs) {
  std::vector<std::string> lines;
  const std::string of = " of " + std::to_string(counts.rows) +
                         (pairs > 1 ? " rows of the " + std::to_string(pairs) + " pairs"
                                    : std::string(" rows"));
  auto add = [&](int32_t count, const std::string& why) {
    if (count > 0) lines.push_back(std::to_string(count) + of + " left out " + why);
  };
  auto limit = [&](const char* option, double value, bool wasGiven) {
    std::string why = std::string("by ") + option + " " + limitText(value);
    if (!wasGiven) why += std::string(" (the default); give ") + option + " to change it";
    return why;
  };
  add(counts.notNumbers, "as non-numbers (a cell of the pair is empty or holds text)");
  add(counts.aboveMaxX, limit("--max-x", settings.maxX, given.maxX));
  add(counts.aboveMaxY, limit("--max-y", settings.maxY, given.maxY));
  add(counts.xNotPositive,
      "by " + logarithmOptions(settings.xAxisLog, settings.xDataLog, "--x-axis-log",
                               "--x-data-log") +
          ": x is not above 0");
  add(counts.yNotPositive,
      "by " + logarithmOptions(settings.yAxisLog, settings.yDataLog, "--y-axis-log",
                               "--y-data-log") +
          ": y is not above 0");
  return lines;
}
