// The one record of user options and the control panel that edits it.
#pragma once

#include <cstdint>

#include "platform/window_system.h"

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
  int16_t tickDirection = 0;     // 0 ticks inside, 2 outside
  int16_t testMode = 2;          // 0 Paired, 1 NonPaired, 2 Regression
  double maxX = 1000000.0;       // points with a larger x are left out
  double maxY = 1000000.0;       // points with a larger y are left out
  double maxP = 1.0;             // Calc All writes rows with p <= maxP
  double varianceRatio = 1.0;    // error variance ratio of the regression, > 0
  int16_t iterations = 200;      // resampling iterations, 21..2500
  double randomizePercent = 10.0;
  char picOutputName[256] = {};  // PIC output path; empty: no PIC files
  char editorName[40] = "WRITE.EXE";
};

// Sets every field to its default.
void resetAnalysisSettings(AnalysisSettings& settings);

// The percentage of the resampling perturbation brought into what it may hold: a value that
// is not a finite number gives 0, the field's fallback; then, as the iteration count is
// clamped, it is held within -32768..32767, the 16-bit range to which the perturbation
// truncates it.
double randomizePercentInRange(double percent);

// The dialog procedure of the control panel KNOPPEN; callers bind the settings into a
// DialogProc. InitDialog fills the controls from the settings; every notification of an
// option control writes straight into the settings and keeps the panel open; any other id
// (the command buttons among them) ends the panel with that id. A key other than Enter
// counts as a notification whose id is the key code. Returns 1 for InitDialog and after
// ending the panel, 0 otherwise.
int KNOPPENPROC(AnalysisSettings& settings, DialogControls& dialog, const DialogMessage& message);
