// The control panel KNOPPEN as a dialog template: every button, option control, edit field,
// label, frame and dividing line with its id, text, place and size in dialog units.
#pragma once

#include "platform/dialog_template.h"

// The command buttons: each ends the panel with its id, which the main window carries out.
namespace CommandId {
inline constexpr int kPrint = 5;
inline constexpr int kAbout = 7;
inline constexpr int kSelect = 100;
inline constexpr int kLoad = 101;
inline constexpr int kCalculate = 102;
inline constexpr int kEditor = 110;
inline constexpr int kQuit = 114;
inline constexpr int kCalcAll = 123;
inline constexpr int kShoestrap = 130;
inline constexpr int kAgreement = 150;  // the Bland-Altman graph of the first selected pair
inline constexpr int kBiasGraph = 158;  // the bias graph of the first selected pair
inline constexpr int kReport = 160;
// Commands of the main window's menus only.
inline constexpr int kSaveResultsAs = 170;
inline constexpr int kViewResults = 171;
inline constexpr int kViewData = 172;
inline constexpr int kHelpReadme = 173;
inline constexpr int kRecentFile = 180;  // with the file of the entry
}  // namespace CommandId

// The option controls: the panel applies these itself and stays open.
namespace PanelId {
inline constexpr int kXAxisLog = 103;
inline constexpr int kYAxisLog = 104;
inline constexpr int kIterations = 105;
inline constexpr int kRandomize = 107;
inline constexpr int kRegressionLine = 109;
inline constexpr int kConfidenceBands = 111;
inline constexpr int kIdentityLine = 112;
inline constexpr int kMaxPSpearman = 115;
inline constexpr int kXZeroForced = 116;
inline constexpr int kYZeroForced = 117;
inline constexpr int kTicksIn = 118;
inline constexpr int kTicksOut = 119;
inline constexpr int kSwitchAxes = 120;
inline constexpr int kPicOutput = 121;
inline constexpr int kEditorName = 122;
inline constexpr int kMaxX = 124;
inline constexpr int kMaxY = 125;
inline constexpr int kMaxP = 126;
inline constexpr int kNoGraph = 127;
inline constexpr int kVarianceRatio = 128;
inline constexpr int kAutoSave = 129;
inline constexpr int kNumGraph = 132;
inline constexpr int kXDataLog = 133;
inline constexpr int kPaired = 140;
inline constexpr int kNonPaired = 141;
inline constexpr int kRegressionMode = 142;
inline constexpr int kYDataLog = 144;
// Method comparison, in the row the panel grew by.
inline constexpr int kPassingBablokLine = 151;
inline constexpr int kDecisionLevels = 152;
// The study's options, in the rows below the agreement row.
inline constexpr int kStudyConfidence = 153;
inline constexpr int kBootstrap = 154;
inline constexpr int kAllowableBias = 155;
inline constexpr int kOutlierTest = 156;
inline constexpr int kExcludeOutliers = 157;
}  // namespace PanelId

// The KNOPPEN template; built once, the same object on every call.
const DialogTemplate& knoppenDialog();
