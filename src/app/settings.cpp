#include "app/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "resources/knoppen_dialog.h"

void resetAnalysisSettings(AnalysisSettings& settings) { settings = AnalysisSettings{}; }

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

// A tiny ratio instead of the default keeps the regression defined for a ratio typed as 0.
constexpr double kSmallestRatio = 1e-10;

constexpr int16_t kFewestIterations = 21;
constexpr int16_t kMostIterations = 2500;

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

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipDigits(std::string_view text, size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// The leading number of a text as the C library's strtod reads a decimal number: blanks,
// an optional sign, digits with an optional decimal point, an optional exponent; reading
// stops at the first character that does not fit and a text without a leading number
// gives 0. Hexadecimal, "inf" and "nan" are not numbers here. Conversion is independent
// of the process locale, which a Qt program takes from the environment.
double readDecimal(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const size_t start = at;
  size_t end = skipDigits(text, start);
  bool anyDigit = end > start;
  if (end < text.size() && text[end] == '.') {
    const size_t fractionEnd = skipDigits(text, end + 1);
    anyDigit = anyDigit || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!anyDigit) return 0.0;
  bool negativeExponent = false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    size_t exponent = end + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
      negativeExponent = text[exponent++] == '-';
    const size_t exponentEnd = skipDigits(text, exponent);
    if (exponentEnd > exponent) end = exponentEnd;
    else negativeExponent = false;  // a bare 'e' is not part of the number
  }
  double value = 0.0;
  const auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, value);
  // Twenty characters hold too few digits to leave the double range except through the
  // exponent, so its sign tells overflow (HUGE_VAL, as strtod) from underflow (0).
  if (error == std::errc::result_out_of_range) value = negativeExponent ? 0.0 : HUGE_VAL;
  return negative ? -value : value;
}

// The leading integer of a text as atol reads it (blanks, optional sign, decimal digits;
// none gives 0), brought into the iteration range: above the maximum becomes the maximum,
// then below the minimum becomes the minimum. The magnitude saturates while it is read so
// that twenty digits cannot overflow.
int16_t readIterations(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long magnitude = 0;
  for (; at < text.size() && isDigit(text[at]); ++at)
    if (magnitude <= kMostIterations) magnitude = magnitude * 10 + (text[at] - '0');
  long value = negative ? -magnitude : magnitude;
  if (value > kMostIterations) value = kMostIterations;
  if (value < kFewestIterations) value = kFewestIterations;
  return static_cast<int16_t>(value);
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
  dialog.checkRadioButton(kPaired, kRegressionMode, kPaired + settings.testMode);
  dialog.checkRadioButton(kTicksIn, kTicksOut, settings.tickDirection != 0 ? kTicksOut : kTicksIn);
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
}

// No number field takes a value that is not finite: a text beyond the double range (1e400,
// which the conversion makes infinite) gives the field's fallback 0 like a text without a
// number.
double readNumberField(DialogControls& dialog, int id) {
  const double value = readDecimal(dialog.itemText(id, kNumberFieldBytes));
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
      settings.testMode = static_cast<int16_t>(id - kPaired);
      return true;
    case kTicksIn:
    case kTicksOut:
      dialog.checkRadioButton(kTicksIn, kTicksOut, id);
      settings.tickDirection = id == kTicksOut ? 2 : 0;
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
      if (settings.varianceRatio <= 0.0) settings.varianceRatio = kSmallestRatio;
      return true;
    case kPicOutput:
      copyName(dialog.itemText(id, kNameFieldBytes), settings.picOutputName,
               sizeof settings.picOutputName);
      return true;
    case kEditorName:
      copyName(dialog.itemText(id, kNameFieldBytes), settings.editorName,
               sizeof settings.editorName);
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
  }
  return 0;
}
