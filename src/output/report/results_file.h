// The results text file "RESCORR.TMP": header, legend and headings for the test mode, one
// fixed-width row per reported pair, or the placeholder "Nothing calculated".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_settings.h"
#include "core/calendar_date.h"
#include "core/safe_output.h"
#include "stats/pair_result.h"
#include "worksheet/worksheet.h"

inline constexpr const char* kResultsFileName = "RESCORR.TMP";

// What the program tells the user when the results file cannot be created.
inline constexpr const char* kResultsOpenFailedText = "Can not open outputfile";

// The results file of one run, open from openResultsFile to closeResultsFile. Its bytes go
// to a temporary file that takes the file's place only when the run closes it complete.
struct ResultsFile {
  // Shared by copies of the program's state (a copy taken for a printout writes no file).
  std::shared_ptr<SafeOutput> output = std::make_shared<SafeOutput>();
  bool open = false;
  // False: the lines are made as usual but go to echo alone (no file is written).
  bool toFile = true;
  // Set when the run stopped because another of its outputs failed: closing then drops the
  // file instead of putting a cut-off table in place of the earlier one.
  bool cutOff = false;
  // Receives every line as written, line end included (a table shown while it is made).
  std::function<void(std::string_view)> echo;
  // Told of every row written, with what it was made from.
  std::function<void(const Worksheet&, const PairResult&, const AnalysisSettings&, int16_t a,
                     int16_t b)>
      rowWritten;
  // Set together, for a threaded Calc All: what rowWritten does, in two steps. rowPrepared
  // makes on any thread, from the row and the kept pairs its statistics were made from, the
  // text the row adds elsewhere (a record of the batch's table); preparedRowWritten then
  // takes the texts on the writing thread in the order of the rows.
  std::function<std::string(const Worksheet&, const PairResult&, const AnalysisSettings&,
                            int16_t a, int16_t b, std::span<const double> keptX,
                            std::span<const double> keptY)>
      rowPrepared;
  std::function<void(std::string_view)> preparedRowWritten;
  // Why the last open or close failed.
  OutputFailure failure;
  // How many times openResultsFile has opened a file (or, without toFile, the table) here.
  int created = 0;
};

// Creates the file anew and writes the header (the date today, the version), the legend and
// the two heading lines of settings.testMode; the file stays open for rows. An open file is
// dropped first. False, with the reason ("<file>: <why>") and nothing open, when the file
// cannot be created.
bool openResultsFile(ResultsFile& results, const AnalysisSettings& settings,
                     const CalendarDate& today, const std::string& path, std::string& reason);

// The legend lines of the file for the test mode: the two that every mode has, then the
// mode's own.
std::vector<std::string> resultsLegendLines(TestMode testMode);

// Whether a pair's row belongs in the results: its statistics were computed and the p the
// settings choose (Spearman's or Pearson's) is at most maxP.
bool resultRowIsListed(const AnalysisSettings& settings, const PairResult& result);

// Writes the row of the pair of selection entries a and b for settings.testMode. Does
// nothing when the file is not open; a write error is kept for closeResultsFile.
void writeResultRow(ResultsFile& results, const Worksheet& sheet, const PairResult& result,
                    const AnalysisSettings& settings, int16_t a, int16_t b);

// The same in two steps, for rows formatted away from the file (on other threads): appends
// to rows the line writeResultRow writes, CR LF included; then writes such a line as
// writeResultRow writes its own, with what it was made from.
void appendResultRow(std::string& rows, const Worksheet& sheet, const PairResult& result,
                     const AnalysisSettings& settings, int16_t a, int16_t b);
void writeFormattedRow(ResultsFile& results, std::string_view line, const Worksheet& sheet,
                       const PairResult& result, const AnalysisSettings& settings, int16_t a,
                       int16_t b);
// The line alone, for a row whose rowWritten work was prepared (rowPrepared).
void writeFormattedRow(ResultsFile& results, std::string_view line);

// Completes the file: it replaces the earlier one only when every byte was written and the
// file closed without error, and not at all after cutOff. False, with results.failure, when
// it did not; the earlier file is then as it was. Closing a file that is not open does
// nothing and succeeds.
bool closeResultsFile(ResultsFile& results);

// Drops the run's file, leaving the earlier one as it was.
void abandonResultsFile(ResultsFile& results);

// Replaces the file's content by "Nothing calculated" with no line end. False, with the
// reason ("<file>: <why>"), when the file cannot be written; the earlier content then stays.
bool writeNothingCalculated(const std::string& path, std::string& reason);
