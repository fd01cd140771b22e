#include "app/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/limits.h"
#include "core/number_text.h"
#include "resources/knoppen_dialog.h"

double randomizePercentInRange(double percent) {
  if (!std::isfinite(percent)) return 0.0;
  return std::clamp(percent, -32768.0, 32767.0);
}

namespace {

// Control ids of the panel that do not end it.
using namespace PanelId;

constexpr int kEnterKey = 13;

// Numeric fields are read as at most 20 characters; the name fields as at most 39
// characters plus the NUL, which is what editorName holds.
constexpr int kNumberFieldBytes = 21;
constexpr int kNameFieldBytes = 40;

struct FlagBox {
  int id;
  int16_t AnalysisSettings::*flag;
};

// The check boxes in the order in which the panel sets them when it opens.
constexpr FlagBox kFlagBoxes[] = {
    {kRegressionLine, &AnalysisSettings::regressionLine},
    {kConfidenceBands, &AnalysisSettings::confidenceBands},
    {kIdentityLine, &AnalysisSettings::identityLine},
    {kXAxisLog, &AnalysisSettings::xAxisLog},
    {kYAxisLog, &AnalysisSettings::yAxisLog},
    {kXDataLog, &AnalysisSettings::xDataLog},
    {kYDataLog, &AnalysisSettings::yDataLog},
    {kMaxPSpearman, &AnalysisSettings::maxPUsesSpearman},
    {kXZeroForced, &AnalysisSettings::xZeroForced},
    {kYZeroForced, &AnalysisSettings::yZeroForced},
    {kNoGraph, &AnalysisSettings::noGraph},
    {kAutoSave, &AnalysisSettings::autoSave},
    {kNumGraph, &AnalysisSettings::numberedPoints},
    {kSwitchAxes, &AnalysisSettings::switchAxes},
};

// The count a text stands for, as atol reads it, brought into the iteration range.
int16_t readIterations(std::string_view text) {
  return static_cast<int16_t>(leadingInteger(text, kFewestIterations, kMostIterations));
}

void copyName(const std::string& text, char* field, size_t fieldSize) {
  const size_t length = std::min(std::strlen(text.c_str()), fieldSize - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

void showNumber(DialogControls& dialog, int id, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  dialog.setItemText(id, text);
}

void showSettings(const AnalysisSettings& settings, DialogControls& dialog) {
  for (const FlagBox& box : kFlagBoxes) dialog.setCheck(box.id, settings.*box.flag);
  dialog.checkRadioButton(kPaired, kRegressionMode, kPaired + static_cast<int>(settings.testMode));
  dialog.checkRadioButton(kTicksIn, kTicksOut,
                          settings.tickDirection != TickDirection::Inside ? kTicksOut : kTicksIn);
  dialog.setItemText(kPicOutput, settings.picOutputName);
  dialog.setItemText(kEditorName, settings.editorName);
  showNumber(dialog, kRandomize, "%0.1f", settings.randomizePercent);
  char iterations[16];
  std::snprintf(iterations, sizeof iterations, "%d", settings.iterations);
  dialog.setItemText(kIterations, iterations);
  showNumber(dialog, kMaxX, "%6.6G", settings.maxX);
  showNumber(dialog, kMaxY, "%0.6G", settings.maxY);
  showNumber(dialog, kMaxP, "%0.6G", settings.maxP);
  showNumber(dialog, kVarianceRatio, "%0.6G", settings.varianceRatio);
  // The method-comparison controls, after everything the panel always showed.
  dialog.setCheck(kPassingBablokLine, settings.passingBablokLine);
  dialog.setItemText(kDecisionLevels, settings.decisionLevels);
  showNumber(dialog, kStudyConfidence, "%0.4G", settings.studyConfidence);
  char resamples[16];
  std::snprintf(resamples, sizeof resamples, "%d", static_cast<int>(settings.bootstrapResamples));
  dialog.setItemText(kBootstrap, resamples);
  dialog.setItemText(kAllowableBias, settings.allowableBias);
  dialog.setCheck(kOutlierTest, settings.outlierTest != 0 ? 1 : 0);
  dialog.setCheck(kExcludeOutliers, settings.excludeOutliers);
}

// No number field takes a value that is not finite: a text beyond the double range (1e400,
// which the conversion makes infinite) gives the field's fallback 0 like a text without a
// number.
double readNumberField(DialogControls& dialog, int id) {
  const double value = leadingDecimal(dialog.itemText(id, kNumberFieldBytes));
  return std::isfinite(value) ? value : 0.0;
}

// Flips the flag of a check box; false when the id is not one of the check boxes.
bool flipFlag(AnalysisSettings& settings, DialogControls& dialog, int id) {
  for (const FlagBox& box : kFlagBoxes) {
    if (box.id != id) continue;
    int16_t& flag = settings.*box.flag;
    flag = static_cast<int16_t>(1 - flag);
    if (id == kAutoSave && flag == 0) {
      settings.picOutputName[0] = '\0';
      dialog.setItemText(kPicOutput, "");
    }
    return true;
  }
  return false;
}

// Applies a notification of an option control; false when the id is none of them.
bool applyOption(AnalysisSettings& settings, DialogControls& dialog, int id) {
  switch (id) {
    case kPaired:
    case kNonPaired:
    case kRegressionMode:
      dialog.checkRadioButton(kPaired, kRegressionMode, id);
      settings.testMode = static_cast<TestMode>(id - kPaired);
      return true;
    case kTicksIn:
    case kTicksOut:
      dialog.checkRadioButton(kTicksIn, kTicksOut, id);
      settings.tickDirection = id == kTicksOut ? TickDirection::Outside : TickDirection::Inside;
      return true;
    case kIterations:
      settings.iterations = readIterations(dialog.itemText(id, kNumberFieldBytes));
      return true;
    case kRandomize:
      settings.randomizePercent = randomizePercentInRange(readNumberField(dialog, id));
      return true;
    case kMaxX:
      settings.maxX = readNumberField(dialog, id);
      return true;
    case kMaxY:
      settings.maxY = readNumberField(dialog, id);
      return true;
    case kMaxP:
      settings.maxP = readNumberField(dialog, id);
      return true;
    case kVarianceRatio:
      settings.varianceRatio = readNumberField(dialog, id);
      if (settings.varianceRatio <= 0.0) settings.varianceRatio = kSmallestVarianceRatio;
      return true;
    case kPicOutput:
      copyName(dialog.itemText(id, kNameFieldBytes), settings.picOutputName,
               sizeof settings.picOutputName);
      return true;
    case kEditorName:
      copyName(dialog.itemText(id, kNameFieldBytes), settings.editorName,
               sizeof settings.editorName);
      return true;
    case kPassingBablokLine:
      settings.passingBablokLine = static_cast<int16_t>(1 - settings.passingBablokLine);
      return true;
    case kDecisionLevels:
      copyName(dialog.itemText(id, sizeof settings.decisionLevels), settings.decisionLevels,
               sizeof settings.decisionLevels);
      return true;
    case kStudyConfidence: {
      // Outside 0.80 .. 0.999 the level stays as it was.
      const double level = readNumberField(dialog, id);
      if (level >= kLowestStudyConfidence && level <= kHighestStudyConfidence)
        settings.studyConfidence = level;
      return true;
    }
    case kBootstrap: {
      // 0 (no bootstrap) or 100 .. 100000 resamples; other counts leave none.
      const double count = readNumberField(dialog, id);
      settings.bootstrapResamples =
          count >= kFewestStudyResamples && count <= kMostStudyResamples ? static_cast<int32_t>(count) : 0;
      return true;
    }
    case kAllowableBias:
      copyName(dialog.itemText(id, sizeof settings.allowableBias), settings.allowableBias,
               sizeof settings.allowableBias);
      return true;
    case kOutlierTest:
      settings.outlierTest = static_cast<int16_t>(settings.outlierTest != 0 ? 0 : 1);
      return true;
    case kExcludeOutliers:
      settings.excludeOutliers = static_cast<int16_t>(1 - settings.excludeOutliers);
      return true;
    default:
      return flipFlag(settings, dialog, id);
  }
}

int handleCommand(AnalysisSettings& settings, DialogControls& dialog, int id) {
  if (applyOption(settings, dialog, id)) return 0;
  dialog.endDialog(id);
  return 1;
}

}  // namespace

int KNOPPENPROC(AnalysisSettings& settings, DialogControls& dialog, const DialogMessage& message) {
  switch (message.kind) {
    case DialogMessage::Kind::InitDialog:
      showSettings(settings, dialog);
      return 1;
    case DialogMessage::Kind::KeyDown:
      if (message.id == kEnterKey) return 0;
      return handleCommand(settings, dialog, message.id);
    case DialogMessage::Kind::Command:
      return handleCommand(settings, dialog, message.id);
    case DialogMessage::Kind::DropFile:
      return 0;
  }
  return 0;
}
