#include "app/preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/limits.h"
#include "stats/pair_result_fields.h"

namespace {

struct KeptNumber {
  const char* key;
  double AnalysisSettings::*field;
};

constexpr KeptNumber kNumbers[] = {
    {"panel/varianceRatio", &AnalysisSettings::varianceRatio},
    {"panel/maxX", &AnalysisSettings::maxX},
    {"panel/maxY", &AnalysisSettings::maxY},
    {"panel/maxP", &AnalysisSettings::maxP},
};

struct KeptFlag {
  const char* key;
  int16_t AnalysisSettings::*field;
};

constexpr KeptFlag kFlags[] = {
    {"panel/xAxisLog", &AnalysisSettings::xAxisLog},
    {"panel/yAxisLog", &AnalysisSettings::yAxisLog},
    {"panel/xDataLog", &AnalysisSettings::xDataLog},
    {"panel/yDataLog", &AnalysisSettings::yDataLog},
    {"panel/percentDifferences", &AnalysisSettings::percentDifferences},
    {"panel/passingBablokLine", &AnalysisSettings::passingBablokLine},
};

constexpr const char* kModeKey = "panel/mode";
constexpr const char* kDecisionLevelsKey = "panel/decisionLevels";
constexpr const char* kGraphFormatKey = "graph/format";
constexpr const char* kRecentKey = "recent/files";

// The whole text is one finite number.
bool readNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

void loadPreferences(WindowSystem& ws, AnalysisSettings& settings, KeptPreferences& kept) {
  std::string text;
  for (const KeptNumber& n : kNumbers) {
    double value = 0;
    if (ws.readPreference(n.key, text) && readNumber(text, value)) settings.*n.field = value;
  }
  // The panel never leaves a ratio of 0 or below.
  if (settings.varianceRatio <= 0.0) settings.varianceRatio = kSmallestVarianceRatio;
  for (const KeptFlag& f : kFlags)
    if (ws.readPreference(f.key, text) && (text == "0" || text == "1"))
      settings.*f.field = static_cast<int16_t>(text == "1");
  if (ws.readPreference(kModeKey, text) && text.size() == 1 && text[0] >= '0' && text[0] <= '2')
    settings.testMode = static_cast<TestMode>(text[0] - '0');
  if (ws.readPreference(kDecisionLevelsKey, text) &&
      text.size() < sizeof settings.decisionLevels) {
    std::memcpy(settings.decisionLevels, text.c_str(), text.size() + 1);
  }
  if (ws.readPreference(kGraphFormatKey, text)) kept.graphFormat = text;
  if (ws.readPreference(kRecentKey, text)) {
    kept.recentFiles = lines(text);
    if (kept.recentFiles.size() > kMostRecentFiles) kept.recentFiles.resize(kMostRecentFiles);
  }
}

void storePreferences(WindowSystem& ws, const AnalysisSettings& settings,
                      const KeptPreferences& kept) {
  for (const KeptNumber& n : kNumbers) ws.writePreference(n.key, shortestNumberText(settings.*n.field));
  for (const KeptFlag& f : kFlags) ws.writePreference(f.key, settings.*f.field ? "1" : "0");
  ws.writePreference(kModeKey, std::to_string(static_cast<int>(settings.testMode)));
  ws.writePreference(kDecisionLevelsKey, settings.decisionLevels);
  ws.writePreference(kGraphFormatKey, kept.graphFormat);
  std::string recent;
  for (const std::string& file : kept.recentFiles) {
    if (!recent.empty()) recent += '\n';
    recent += file;
  }
  ws.writePreference(kRecentKey, recent);
}

void rememberRecentFile(KeptPreferences& kept, const std::string& path) {
  if (path.empty() || path.find('\n') != std::string::npos) return;
  std::erase(kept.recentFiles, path);
  kept.recentFiles.insert(kept.recentFiles.begin(), path);
  if (kept.recentFiles.size() > kMostRecentFiles) kept.recentFiles.resize(kMostRecentFiles);
}
