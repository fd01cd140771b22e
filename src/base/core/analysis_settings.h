// The one record of user options. Every field starts at its default at each program start;
// the control panel changes them (and the resampling run testMode and noGraph).
#pragma once

#include <cstdint>

// Which tests the results table reports.
enum class TestMode : int16_t {
  Paired = 0,      // paired t-test and Wilcoxon
  NonPaired = 1,   // unpaired t-test and Mann-Whitney
  Regression = 2,  // slope and intercept
};

// Where a tick stands against its axis; the panel offers Inside and Outside.
enum class TickDirection : uint8_t {
  Inside = 0,
  Across = 1,
  Outside = 2,
};

struct AnalysisSettings {
  int16_t xAxisLog = 0;          // x axis logarithmic; a pair keeps only x > 0
  int16_t yAxisLog = 0;          // y axis logarithmic; a pair keeps only y > 0
  int16_t xDataLog = 0;          // x values replaced by log10 on extraction
  int16_t yDataLog = 0;          // y values replaced by log10 on extraction
  int16_t regressionLine = 1;    // draw the regression line
  int16_t confidenceBands = 0;   // draw the 95 % band of the line
  int16_t identityLine = 1;      // draw X=Y
  int16_t maxPUsesSpearman = 0;  // Calc All filters by the Spearman p
  int16_t xZeroForced = 0;       // x range starts at 0 (linear axis only)
  int16_t yZeroForced = 0;       // y range starts at 0 (linear axis only)
  int16_t noGraph = 0;           // pair runs show no graph (unless autoSave)
  int16_t numberedPoints = 0;    // points drawn as their sequence numbers
  int16_t autoSave = 0;          // PIC files named after the pair's columns
  int16_t switchAxes = 0;        // pairs run with x and y exchanged
  TickDirection tickDirection = TickDirection::Inside;
  TestMode testMode = TestMode::Regression;
  double maxX = 1000000.0;       // points with a larger x are left out
  double maxY = 1000000.0;       // points with a larger y are left out
  double maxP = 1.0;             // Calc All writes rows with p <= maxP
  double varianceRatio = 1.0;    // error variance ratio of the regression, > 0
  int16_t iterations = 200;      // resampling iterations, kFewestIterations..kMostIterations
  double randomizePercent = 10.0;
  char picOutputName[256] = {};  // PIC output path; empty: no PIC files
  char editorName[40] = "WRITE.EXE";
  // Method comparison (kept with the others, not in the settings file).
  int16_t passingBablokLine = 0;   // pair graphs also draw the Passing-Bablok line
  int16_t percentDifferences = 0;  // the Bland-Altman graph shows percentage differences
  char decisionLevels[64] = {};    // levels of the bias tables as typed, e.g. "1,10,100"
  char allowableBias[64] = {};     // allowable bias per level as typed, e.g. "0.3,5%,5%"
  double studyConfidence = 0.95;   // of the study's figures beyond the fixed 95 % ones
  int16_t outlierTest = 0;         // 0 none, 1 generalized ESD, 2 the 4E screen
  int16_t outlierRelative = 1;     // the ESD test on (y - x)/mean, else on y - x
  double outlierAlpha = 0.05;
  int16_t suspectedOutliers = 5;   // h of the ESD test
  int16_t excludeOutliers = 0;     // the analyses run without the flagged pairs
  int32_t bootstrapResamples = 0;  // 0: no bootstrap intervals
  uint64_t bootstrapSeed = 20270103;
};

// The ranges of the study's confidence level and bootstrap resamples the panel takes.
inline constexpr double kLowestStudyConfidence = 0.80;
inline constexpr double kHighestStudyConfidence = 0.999;
inline constexpr int32_t kFewestStudyResamples = 100;
inline constexpr int32_t kMostStudyResamples = 100000;

// Sets every field to its default.
inline void resetAnalysisSettings(AnalysisSettings& settings) { settings = AnalysisSettings{}; }
