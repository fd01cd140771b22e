// The results text file "RESCORR.TMP": header, legend and headings for the test mode, one
// fixed-width row per reported pair, or the placeholder "Nothing calculated".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "core/calendar_date.h"
#include "stats/pair_result.h"
#include "worksheet/worksheet.h"

inline constexpr const char* kResultsFileName = "RESCORR.TMP";

// What the program tells the user when the results file cannot be created.
inline constexpr const char* kResultsOpenFailedText = "Can not open outputfile";

// The results file's own handle, open from openResultsFile to closeResultsFile.
struct ResultsFile {
  std::FILE* file = nullptr;
  int created = 0;  // how many times openResultsFile has created the file through this record
};

// Creates the file anew and writes the header (the date today, the version), the legend and
// the two heading lines of settings.testMode; the file stays open for rows. An open file is
// closed first. False, with the reason and nothing open, when the file cannot be created.
bool openResultsFile(ResultsFile& results, const AnalysisSettings& settings,
                     const CalendarDate& today, const std::string& path, std::string& reason);

// The legend lines of the file for the test mode: the two that every mode has, then the
// mode's own.
std::vector<std::string> resultsLegendLines(TestMode testMode);

// Writes the row of the pair of selection entries a and b for settings.testMode. Does
// nothing when the file is not open; write errors are not reported.
void writeResultRow(ResultsFile& results, const Worksheet& sheet, const PairResult& result,
                    const AnalysisSettings& settings, int16_t a, int16_t b);

// Closes the file if it is open; otherwise does nothing.
void closeResultsFile(ResultsFile& results);

// Replaces the file's content by "Nothing calculated" with no line end. False, with the
// reason, when the file cannot be created.
bool writeNothingCalculated(const std::string& path, std::string& reason);
