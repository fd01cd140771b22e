// The results text file "RESCORR.TMP": header, legend and headings for the test mode, one
// fixed-width row per reported pair, or the placeholder "Nothing calculated".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/window_system.h"
#include "stats/pair_result.h"
#include "worksheet/worksheet.h"

inline constexpr const char* kResultsFileName = "RESCORR.TMP";

// The results file's own handle, open from openResultsFile to closeResultsFile.
struct ResultsFile {
  std::FILE* file = nullptr;
  int created = 0;  // how many times openResultsFile has created the file through this record
};

// Creates the file anew and writes the header (today's date, the version), the legend and
// the two heading lines of settings.testMode; the file stays open for rows. When it cannot
// be created, shows "Can not open outputfile" and returns false. An open file is closed first.
bool openResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner,
                     const AnalysisSettings& settings,
                     const std::string& path = kResultsFileName);

// The legend lines of the file for the test mode: the two that every mode has, then the
// mode's own.
std::vector<std::string> resultsLegendLines(int16_t testMode);

// Writes the row of the pair of selection entries a and b for settings.testMode. Does
// nothing when the file is not open; write errors are not reported.
void writeResultRow(ResultsFile& results, const Worksheet& sheet, const PairResult& result,
                    const AnalysisSettings& settings, int16_t a, int16_t b);

// Closes the file if it is open; otherwise does nothing.
void closeResultsFile(ResultsFile& results);

// Replaces the file's content by "Nothing calculated" with no line end. When the file cannot
// be created, shows "Can not open outputfile" with the given title and returns false.
bool writeNothingCalculated(WindowSystem& windows, WindowHandle owner, const std::string& title,
                            const std::string& path = kResultsFileName);
