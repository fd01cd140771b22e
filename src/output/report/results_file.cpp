#include "report/results_file.h"

#include <algorithm>
#include <cstdio>

#include "core/program_identity.h"
#include "report/calc_all_columns.h"

namespace {

// The lines that follow the header for one test mode: legend, then the two headings.
struct ModeText {
  const char* legend[2];  // nullptr when the mode has no legend line there
  bool blankAfterLegend;
  const char* headings[2];
};

const ModeText& modeText(TestMode testMode) {
  static const ModeText paired{
      {"T-test for paired samples, two tailed significance",
       "Wilcoxon matched pairs signed rank test, tie corrected, two tailed significance"},
      false,
      {"                  Pearson          Spearman                                       "
       "Paired Ttest        Wilcoxon",
       "          n      R        P       R         P        X-axis   <->   Y-axis          "
       "T        P        Z         P"}};
  static const ModeText nonPaired{
      {"T-test for unpaired samples, two tailed significance",
       "Mann-Whitney U rank sum test, tie corrected, two tailed significance"},
      true,
      {"                  Pearson          Spearman                                       "
       "Unpaired Ttest     Mann-Whitney",
       "          n      R        P       R         P        X-axis   <->   Y-axis          "
       "T         P      Z          P     nx    ny"}};
  static const ModeText regression{
      {nullptr, nullptr},
      false,
      {"                  Pearson          Spearman                                       "
       "slope    intercept",
       "          n      R        P       R         P        X-axis   <->   Y-axis          "
       "a         b"}};
  switch (testMode) {
    case TestMode::Paired: return paired;
    case TestMode::NonPaired: return nonPaired;
    case TestMode::Regression: break;
  }
  return regression;
}

// Appends text and a line end with every "\n" as CR LF, as a text-mode stream of the
// original platform wrote it.
void appendLine(std::string& out, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '\n') out.push_back('\r');
    out.push_back(*c);
  }
  out += "\r\n";
}

void writeText(ResultsFile& results, std::string_view line) {
  if (results.toFile) results.output->write(line);
  if (results.echo) results.echo(line);
}

void writeLine(ResultsFile& results, const std::string& text) {
  std::string line;
  appendLine(line, text.c_str());
  writeText(results, line);
}

// MM/DD/YY: the year's last two digits.
std::string dateText(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", date.month, date.day,
                ((date.year - 1900) % 100 + 100) % 100);
  return text;
}

}  // namespace

bool openResultsFile(ResultsFile& results, const AnalysisSettings& settings,
                     const CalendarDate& today, const std::string& path, std::string& reason) {
  abandonResultsFile(results);
  results.cutOff = false;
  if (results.toFile && !results.output->open(path, results.failure)) {
    reason = results.failure.text();
    return false;
  }
  results.open = true;
  ++results.created;
  char header[256];
  std::snprintf(header, sizeof header,
                "Printed: %s\nVersion: %s, Program:ZELPO.EXE for Windows, Orvandel",
                dateText(today).c_str(), kVersionText);
  writeLine(results, header);
  for (const std::string& legend : resultsLegendLines(settings.testMode))
    writeLine(results, legend);

  const ModeText& mode = modeText(settings.testMode);
  if (mode.blankAfterLegend) writeLine(results, "");
  for (const char* heading : mode.headings) writeLine(results, heading);
  return true;
}

std::vector<std::string> resultsLegendLines(TestMode testMode) {
  std::vector<std::string> lines = {"Pearson correlation, R and significance",
                                    "Spearman rank correlation, R and tie corrected significance"};
  for (const char* legend : modeText(testMode).legend)
    if (legend) lines.emplace_back(legend);
  return lines;
}

void appendResultRow(std::string& rows, const Worksheet& sheet, const PairResult& result,
                     const AnalysisSettings& settings, int16_t a, int16_t b) {
  const int16_t columnA = sheet.selection[static_cast<size_t>(a)];
  const int16_t columnB = sheet.selection[static_cast<size_t>(b)];
  const std::string nameA = shownColumnName(sheet, columnA);
  const std::string nameB = shownColumnName(sheet, columnB);

  // Every %f field of a double is at most 317 characters, so the row always fits.
  char row[4096];
  size_t used = 0;
  for (const CalcAllColumn& column : calcAllColumns(settings.testMode)) {
    char* at = row + used;
    const size_t room = sizeof row - used;
    int written = 0;
    switch (column.cell) {
      case CalcAllCell::kPair:
        written = std::snprintf(at, room, column.format, columnA + 1, columnB + 1);
        break;
      case CalcAllCell::kNumber:
        written = std::snprintf(at, room, column.format, result.*column.number);
        break;
      case CalcAllCell::kCount:
        written = std::snprintf(at, room, column.format, result.*column.count);
        break;
      case CalcAllCell::kXName:
        written = std::snprintf(at, room, column.format, nameA.c_str());
        break;
      case CalcAllCell::kYName:
        written = std::snprintf(at, room, column.format, nameB.c_str());
        break;
    }
    used = std::min(used + static_cast<size_t>(std::max(written, 0)), sizeof row - 1);
  }
  appendLine(rows, row);
}

void writeFormattedRow(ResultsFile& results, std::string_view line, const Worksheet& sheet,
                       const PairResult& result, const AnalysisSettings& settings, int16_t a,
                       int16_t b) {
  if (!results.open) return;
  writeText(results, line);
  if (results.rowWritten) results.rowWritten(sheet, result, settings, a, b);
}

void writeFormattedRow(ResultsFile& results, std::string_view line) {
  if (results.open) writeText(results, line);
}

void writeResultRow(ResultsFile& results, const Worksheet& sheet, const PairResult& result,
                    const AnalysisSettings& settings, int16_t a, int16_t b) {
  if (!results.open) return;
  std::string line;
  appendResultRow(line, sheet, result, settings, a, b);
  writeFormattedRow(results, line, sheet, result, settings, a, b);
}

bool closeResultsFile(ResultsFile& results) {
  if (!results.open) return true;
  results.open = false;
  if (results.cutOff) {
    results.output->abandon();
    // Without a file there is nothing to keep or drop: the output that failed said so.
    if (!results.toFile) return true;
    results.failure = {results.output->path(), "the run stopped before its end", 0, true};
    return false;
  }
  return !results.toFile || results.output->commit(results.failure);
}

void abandonResultsFile(ResultsFile& results) {
  results.output->abandon();
  results.open = false;
}

bool writeNothingCalculated(const std::string& path, std::string& reason) {
  OutputFailure failure;
  if (writeFileSafely(path, "Nothing calculated", failure)) return true;
  reason = failure.text();
  return false;
}

bool resultRowIsListed(const AnalysisSettings& settings, const PairResult& result) {
  const double p = settings.maxPUsesSpearman ? result.spearmanP : result.pearsonP;
  return pairStatisticsComputed(result) && p <= settings.maxP;
}
