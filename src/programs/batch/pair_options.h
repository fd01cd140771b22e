// Command-line options shared by the velmora-batch subcommands that analyse a pair: the
// worksheet, the two 1-based column numbers, the panel fields the engine reads, and the
// panel's graph options.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "batch/left_out_warning.h"
#include "core/analysis_settings.h"
#include "report/file_digest.h"
#include "stats/pair_extraction.h"
#include "worksheet/worksheet.h"

struct PairOptions {
  std::string file;   // the worksheet; "-" reads it from standard input
  std::string sheet;  // --sheet: a workbook's sheet by name or 1-based number; empty: the first
  int xNumber = 0, yNumber = 0;  // 1-based, as the selection list and the results file show
  double maxX = 1000000.0, maxY = 1000000.0, varianceRatio = 1.0;
  bool xDataLog = false, yDataLog = false, xAxisLog = false, yAxisLog = false;
  LimitsGiven given;             // which of --max-x and --max-y the command line gave
};

struct GraphOptions {
  bool regressionLine = false, noRegressionLine = false;
  bool identityLine = false, noIdentityLine = false;
  bool confidenceBands = false, numberedPoints = false, ticksOut = false;
  bool xZero = false, yZero = false, switchAxes = false;
};

// FILE X Y and --sheet, --max-x, --max-y, --variance-ratio, --x-data-log, --y-data-log,
// --x-axis-log, --y-axis-log. A value that is not a finite number, or a ratio the regression
// cannot take, is a usage error (exit code 2).
void addPairOptions(CLI::App& command, PairOptions& options);
// The same without the positional FILE X Y, for the commands that take more than one pair.
void addFilterOptions(CLI::App& command, PairOptions& options);
// --sheet NAME|N: which sheet of a workbook file is read.
void addSheetOption(CLI::App& command, std::string& sheet);

// What the FILE argument of every command says it takes.
inline constexpr const char* kWorksheetFileHelp =
    "worksheet file (.WK1, .CSV, .TSV, .TXT, .PRN, .XLSX, .ODS or .XLS; told by its content); - "
    "reads it "
    "from standard input";
// --regression-line, --no-regression-line, --identity-line, --no-identity-line,
// --confidence-bands, --numbered-points, --ticks-out, --x-zero, --y-zero, --switch-axes.
void addGraphOptions(CLI::App& command, GraphOptions& options);
// After parsing: notes which limits the command line gave.
void noteGivenLimits(const CLI::App& command, PairOptions& options);

// Writes the options into the panel's fields.
void applyPairOptions(const PairOptions& options, AnalysisSettings& settings);
// The same for the graph options; the regression line and X=Y stay as the settings have
// them unless an option turns them on or off.
void applyGraphOptions(const GraphOptions& options, AnalysisSettings& settings);

// Reads the worksheet file of a command line, of any format ("-": standard input), taking the
// sheet that sheetChoice names; on failure prints why to stderr (exit code 1). The bytes are
// read once: digest, when given, receives the size and SHA-256 of the bytes that were read.
bool loadWorksheet(const std::string& path, const std::string& sheetChoice, Worksheet& sheet,
                   FileDigest* digest = nullptr);

// The bytes of the worksheet file, or of standard input for "-"; false after telling why.
bool loadWorksheetBytes(const std::string& path, std::vector<uint8_t>& bytes);

// Reads the worksheet and turns the column numbers into column indices. On failure prints
// one line to stderr and gives the exit code: 1 for a file that cannot be read, 2 for a
// column the worksheet does not have.
bool loadPairColumns(const PairOptions& options, Worksheet& sheet, int16_t& xColumn,
                     int16_t& yColumn, int& exitCode);

// The column numbers of --columns (1-based, comma-separated), ascending and once each as the
// selection list gives them; false with a message for one the worksheet does not have.
bool parseColumnList(const std::string& text, const Worksheet& sheet, std::vector<int>& columns);

// The left-out warnings of one pair (x and y as the computation takes them), on stderr.
void warnAboutLeftOutRows(const Worksheet& sheet, const AnalysisSettings& settings,
                          const LimitsGiven& given, int16_t xColumn, int16_t yColumn);

// One pair as the single-pair commands take it: the worksheet, the column indices, the panel's
// fields from the options, and the kept pairs extracted as the pair run does.
struct LoadedPair {
  Worksheet sheet;
  int16_t xColumn = 0, yColumn = 0;
  AnalysisSettings settings;
  PairSample sample;
  Perturbation perturbation;
};

// loadPairColumns, then applyPairOptions, warnAboutLeftOutRows and extractPair. On failure
// gives loadPairColumns' message and exit code.
bool loadAndExtractPair(const PairOptions& options, LoadedPair& pair, int& exitCode);

// --out FILE: where a command writes its JSON ("-": standard output).
void addJsonOutOption(CLI::App& command, std::string& out);

// Writes text to out ("-": standard output) as writeFileSafely does; a failure is printed on
// stderr. Gives the command's exit code: success, or kExitOutputFailed.
int writeCommandOutput(const std::string& out, const std::string& text);

// An output option and the file it names.
struct NamedOutput {
  const char* option;  // "--results"
  std::string path;
};

// False, with a message naming the option, when one of the outputs is the worksheet file
// itself (the same device and inode, through whatever name or link; "-" as the worksheet:
// standard input when it is a file): writing it would destroy the data (exit code 2).
bool outputsSpareTheWorksheet(const std::string& worksheet,
                              const std::vector<NamedOutput>& outputs);

// When fewer than four rows were kept, says so on stderr and returns false (exit code 1).
bool enoughPoints(int xColumn, int yColumn, int pointCount, const char* what);

// Writes the levels into the settings' decision-levels field as the panel's field would hold
// them typed ("1,10,100"); false with a message when they do not fit its 63 characters.
bool applyDecisionLevels(const std::vector<double>& levels, AnalysisSettings& settings);
