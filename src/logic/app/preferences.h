// The options of the panel and the recent files, kept between runs of the program in the
// window system's store of preferences (the settings file keeps only the editor and the count).
#pragma once

#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "platform/window_system.h"

// The most recent files the File menu lists.
inline constexpr std::size_t kMostRecentFiles = 8;

// What is kept besides the panel's options.
struct KeptPreferences {
  std::vector<std::string> recentFiles;  // most recent first
  std::string graphFormat;               // the last format a graph was saved as: png ... pic
};

// Reads the kept options into settings (each one that is missing or unreadable keeps the
// value settings has) and the rest into kept: the variance ratio, Max X and Y, the four
// logarithm flags, the mode, Max p, the decision levels, percentage differences, the
// Passing-Bablok line, the graph format and the recent files.
void loadPreferences(WindowSystem& ws, AnalysisSettings& settings, KeptPreferences& kept);

// Writes them all.
void storePreferences(WindowSystem& ws, const AnalysisSettings& settings,
                      const KeptPreferences& kept);

// Puts path first in the list, once, and cuts it to kMostRecentFiles.
void rememberRecentFile(KeptPreferences& kept, const std::string& path);
