#include "batch/pair_options.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/option_checks.h"
#include "core/number_text.h"
#include "core/safe_output.h"
#include "import/worksheet_reader.h"
#include "stats/pair_result_fields.h"
#include "worksheet/file_bytes.h"


void addPairOptions(CLI::App& command, PairOptions& options) {
  command.add_option("file", options.file, kWorksheetFileHelp)->required();
  command.add_option("x", options.xNumber, "x column, numbered from 1")->required();
  command.add_option("y", options.yNumber, "y column, numbered from 1")->required();
  addFilterOptions(command, options);
}

void addSheetOption(CLI::App& command, std::string& sheet) {
  command.add_option("--sheet", sheet,
                     "the sheet of an XLSX, ODS or XLS workbook, by name or 1-based number "
                     "(default: the first visible)");
}

void addFilterOptions(CLI::App& command, PairOptions& options) {
  addSheetOption(command, options.sheet);
  command.add_option("--max-x", options.maxX, "leave out points with a larger x (default 1E+06)")
      ->check(finiteNumber());
  command.add_option("--max-y", options.maxY, "leave out points with a larger y (default 1E+06)")
      ->check(finiteNumber());
  command.add_option("--variance-ratio", options.varianceRatio,
                     "error variance ratio VarX/VarY of the regression, 1e-10 to 1e10")
      ->check(varianceRatioRange());
  command.add_flag("--x-data-log", options.xDataLog, "replace x by its base-10 logarithm");
  command.add_flag("--y-data-log", options.yDataLog, "replace y by its base-10 logarithm");
  command.add_flag("--x-axis-log", options.xAxisLog, "logarithmic x axis: keep only x > 0");
  command.add_flag("--y-axis-log", options.yAxisLog, "logarithmic y axis: keep only y > 0");
}

void addGraphOptions(CLI::App& command, GraphOptions& options) {
  auto* on = command.add_flag("--regression-line", options.regressionLine,
                              "draw the regression line (the default)");
  command.add_flag("--no-regression-line", options.noRegressionLine, "leave the line out")
      ->excludes(on);
  auto* identity =
      command.add_flag("--identity-line", options.identityLine, "draw X=Y (the default)");
  command.add_flag("--no-identity-line", options.noIdentityLine, "leave X=Y out")
      ->excludes(identity);
  command.add_flag("--confidence-bands", options.confidenceBands, "draw the 95 % band");
  command.add_flag("--numbered-points", options.numberedPoints, "draw points as numbers");
  command.add_flag("--ticks-out", options.ticksOut, "ticks outside the frame");
  command.add_flag("--x-zero", options.xZero, "x range starts at 0 (linear axis)");
  command.add_flag("--y-zero", options.yZero, "y range starts at 0 (linear axis)");
  command.add_flag("--switch-axes", options.switchAxes, "exchange x and y");
}

void noteGivenLimits(const CLI::App& command, PairOptions& options) {
  options.given.maxX = command.count("--max-x") > 0;
  options.given.maxY = command.count("--max-y") > 0;
}

void applyPairOptions(const PairOptions& options, AnalysisSettings& settings) {
  settings.maxX = options.maxX;
  settings.maxY = options.maxY;
  settings.varianceRatio = options.varianceRatio;
  settings.xDataLog = options.xDataLog;
  settings.yDataLog = options.yDataLog;
  settings.xAxisLog = options.xAxisLog;
  settings.yAxisLog = options.yAxisLog;
}

void applyGraphOptions(const GraphOptions& options, AnalysisSettings& settings) {
  if (options.regressionLine) settings.regressionLine = 1;
  if (options.noRegressionLine) settings.regressionLine = 0;
  if (options.identityLine) settings.identityLine = 1;
  if (options.noIdentityLine) settings.identityLine = 0;
  settings.confidenceBands = options.confidenceBands;
  settings.numberedPoints = options.numberedPoints;
  settings.tickDirection = options.ticksOut ? TickDirection::Outside : TickDirection::Inside;
  settings.xZeroForced = options.xZero;
  settings.yZeroForced = options.yZero;
  settings.switchAxes = options.switchAxes;
}

bool loadWorksheet(const std::string& path, const std::string& sheetChoice, Worksheet& sheet,
                   FileDigest* digest) {
  std::string reason;
  ReadOptions options;
  options.sheet = sheetChoice;
  const auto parse = [&](const uint8_t* bytes, std::size_t size) {
    if (!readWorksheetBytes(bytes, size, options, sheet, reason)) return false;
    if (digest) {
      digest->size = size;
      digest->sha256 = sha256Hex(std::string_view(reinterpret_cast<const char*>(bytes), size));
    }
    return true;
  };
  // Whatever the run writes (graph files too) never replaces the file it read.
  protectFromOutput(path);
  if (path == "-") {
    FileBytes bytes;
    if (readStandardInputBytes(bytes, reason) && parse(bytes.data.get(), bytes.size))
      return true;
    printError("cannot read the worksheet on standard input: " + reason);
    return false;
  }
  releaseWorksheet(sheet);
  FileBytes bytes;
  if (readFileBytes(path, bytes, reason) && parse(bytes.data.get(), bytes.size)) return true;
  printError("cannot read " + path + ": " + reason);
  return false;
}

bool outputsSpareTheWorksheet(const std::string& worksheet,
                              const std::vector<NamedOutput>& outputs) {
  for (const NamedOutput& output : outputs) {
    if (!outputIsInput(output.path, worksheet)) continue;
    printError(std::string(output.option) + " " + output.path + " is the worksheet " +
               (worksheet == "-" ? std::string("on standard input") : worksheet) +
               ", which the command reads; writing it would destroy the data: give another name");
    return false;
  }
  return true;
}

bool loadWorksheetBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string reason;
  protectFromOutput(path);
  FileBytes file;
  const bool read =
      path == "-" ? readStandardInputBytes(file, reason) : readFileBytes(path, file, reason);
  if (read) {
    bytes.assign(file.data.get(), file.data.get() + file.size);
    return true;
  }
  printError(path == "-" ? "cannot read the worksheet on standard input: " + reason
                         : "cannot read " + path + ": " + reason);
  return false;
}

bool loadPairColumns(const PairOptions& options, Worksheet& sheet, int16_t& xColumn,
                     int16_t& yColumn, int& exitCode) {
  if (!loadWorksheet(options.file, options.sheet, sheet)) {
    exitCode = kExitUnusableInput;
    return false;
  }
  for (int number : {options.xNumber, options.yNumber}) {
    if (number < 1 || number > sheet.columnCount) {
      printError("column " + std::to_string(number) + " is not in the worksheet (columns 1 to " +
                 std::to_string(sheet.columnCount) + ")");
      exitCode = kExitBadArgument;
      return false;
    }
  }
  xColumn = static_cast<int16_t>(options.xNumber - 1);
  yColumn = static_cast<int16_t>(options.yNumber - 1);
  warnAboutTextCells(sheet, {options.xNumber, options.yNumber});
  return true;
}

void warnAboutLeftOutRows(const Worksheet& sheet, const AnalysisSettings& settings,
                          const LimitsGiven& given, int16_t xColumn, int16_t yColumn) {
  const LeftOutRows counts = countLeftOutRows(sheet, settings, xColumn, yColumn);
  for (const std::string& line : leftOutWarnings(counts, settings, given))
    printWarning("columns " + std::to_string(xColumn + 1) + " and " + std::to_string(yColumn + 1) +
                 ": " + line);
}

bool loadAndExtractPair(const PairOptions& options, LoadedPair& pair, int& exitCode) {
  if (!loadPairColumns(options, pair.sheet, pair.xColumn, pair.yColumn, exitCode)) return false;
  applyPairOptions(options, pair.settings);
  warnAboutLeftOutRows(pair.sheet, pair.settings, options.given, pair.xColumn, pair.yColumn);
  extractPair(pair.sheet, pair.sample, pair.perturbation, pair.settings, pair.xColumn,
              pair.yColumn);
  return true;
}

void addJsonOutOption(CLI::App& command, std::string& out) {
  command.add_option("--out", out, "write the JSON to this file (- : standard output)")
      ->default_str("-");
}

int writeCommandOutput(const std::string& out, const std::string& text) {
  OutputFailure failure;
  if (writeFileSafely(out, text, failure)) return kExitSuccess;
  printError(outputFailureText(failure));
  return kExitOutputFailed;
}

bool enoughPoints(int xColumn, int yColumn, int pointCount, const char* what) {
  if (pointCount >= 4) return true;
  printError("columns " + std::to_string(xColumn + 1) + " and " + std::to_string(yColumn + 1) +
             " have " + std::to_string(pointCount) + " usable pairs; " + what +
             " takes at least 4");
  return false;
}

bool parseColumnList(const std::string& text, const Worksheet& sheet, std::vector<int>& columns) {
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    int number = 0;
    if (!wholeInteger(item, number) || number < 1 || number > sheet.columnCount) {
      printError("--columns: " + item + " is not a column of 1 to " +
                 std::to_string(sheet.columnCount));
      return false;
    }
    columns.push_back(number);
  }
  std::sort(columns.begin(), columns.end());
  columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
  return true;
}

bool applyDecisionLevels(const std::vector<double>& levels, AnalysisSettings& settings) {
  std::string text;
  for (double level : levels) text += (text.empty() ? "" : ",") + shortestNumberText(level);
  if (text.size() >= sizeof settings.decisionLevels) {
    printError("--decision-levels: " + text + " is longer than the " +
               std::to_string(sizeof settings.decisionLevels - 1) +
               " characters of the panel's field");
    return false;
  }
  std::snprintf(settings.decisionLevels, sizeof settings.decisionLevels, "%s", text.c_str());
  return true;
}
