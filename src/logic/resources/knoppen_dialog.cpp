#include "resources/knoppen_dialog.h"

namespace {

using Kind = ControlKind;
namespace Style = ControlStyle;

// A file name typed into the panel: upper case, scrolling, 39 characters (40 bytes with NUL).
constexpr uint32_t kNameField = Style::kUpperCase | Style::kAutoHScroll | Style::kTabStop;
constexpr int kNameLimit = 39;
// The decision levels field holds what settings.decisionLevels does, less its NUL; the
// allowable bias field what settings.allowableBias does.
constexpr int kDecisionLevelsLimit = 63;
constexpr int kAllowableBiasLimit = 63;

DialogTemplate buildKnoppen() {
  DialogTemplate d;
  d.name = "KNOPPEN";
  d.className = "bordlg";
  d.caption = "Stat Kalvet Orvandel";
  d.x = 185;
  d.y = 41;
  d.width = 211;
  // Grown below the original 237 units: one row for the method-comparison controls, two for
  // the study's, one for the Report button.
  d.height = 310;
  // A worksheet dropped on the panel is loaded as Load does.
  d.acceptsDroppedFiles = true;
  // The main window's menus and the Results and Data windows work beside it.
  d.ownerStaysInUse = true;
  d.controls = {
      // Decoration first, so that it lies beneath the controls it surrounds.
      {1105, Kind::GroupFrame, "", 5, 75, 125, 156, 0},
      {-1, Kind::GroupFrame, "Statistics Output", 7, 78, 60, 61, 0},
      {-1, Kind::GroupFrame, "Graph", 68, 78, 57, 61, 0},
      {106, Kind::GroupFrame, "Line Drawing", 70, 144, 55, 40, 0},
      {113, Kind::GroupFrame, "", 70, 186, 55, 25, 0},
      {108, Kind::GroupFrame, "", 135, 69, 73, 156, 0},
      {-1, Kind::GroupFrame, "", 135, 3, 73, 67, Style::kRaised},
      {-1, Kind::Divider, "", 132, 99, 72, 1, 0},
      {-1, Kind::Divider, "", 132, 153, 72, 1, 0},
      {-1, Kind::Divider, "", 135, 204, 72, 1, 0},

      // Command buttons: each ends the panel with its id.
      {CommandId::kQuit, Kind::PushButton, "&Quit", 12, 6, 45, 10, Style::kTabStop},
      {CommandId::kAbout, Kind::PushButton, "&About", 78, 6, 45, 10, Style::kTabStop},
      {CommandId::kLoad, Kind::PushButton, "&Load", 12, 24, 45, 10, Style::kTabStop},
      {CommandId::kSelect, Kind::PushButton, "&Select", 78, 24, 45, 10, Style::kTabStop},
      {CommandId::kEditor, Kind::PushButton, "&Editor", 12, 42, 45, 10, Style::kTabStop},
      {CommandId::kPrint, Kind::PushButton, "&Print", 78, 42, 45, 10, Style::kTabStop},
      {CommandId::kCalculate, Kind::PushButton, "&Calculate", 12, 60, 45, 10, Style::kTabStop},
      {CommandId::kCalcAll, Kind::PushButton, "&0 Calc All", 78, 60, 45, 10, Style::kTabStop},
      {CommandId::kShoestrap, Kind::PushButton, "&Shoestrap", 141, 6, 56, 10, Style::kTabStop},

      // Option controls.
      {PanelId::kPaired, Kind::RadioButton, "Paired", 10, 93, 48, 10, Style::kTabStop},
      {PanelId::kNonPaired, Kind::RadioButton, "NonPaired", 10, 108, 50, 10, 0},
      {PanelId::kRegressionMode, Kind::RadioButton, "Regression", 10, 124, 53, 10, 0},
      {PanelId::kXZeroForced, Kind::CheckBox, "&X Zeroforced", 9, 144, 60, 10, Style::kTabStop},
      {PanelId::kYZeroForced, Kind::CheckBox, "&Y Zeroforced", 9, 154, 60, 10, Style::kTabStop},
      {PanelId::kXAxisLog, Kind::CheckBox, "&1 X_axis Log", 9, 167, 60, 10, Style::kTabStop},
      {PanelId::kYAxisLog, Kind::CheckBox, "&2 Y_axis Log", 9, 177, 60, 10, Style::kTabStop},
      {PanelId::kXDataLog, Kind::CheckBox, "&3 X_data Log", 9, 192, 60, 10, Style::kTabStop},
      {PanelId::kYDataLog, Kind::CheckBox, "&4 Y_data Log", 9, 203, 60, 9, Style::kTabStop},
      {PanelId::kAutoSave, Kind::CheckBox, "Au&toSave", 71, 91, 49, 10, Style::kTabStop},
      {PanelId::kNoGraph, Kind::CheckBox, "&No Graph", 71, 104, 50, 10, Style::kTabStop},
      {PanelId::kNumGraph, Kind::CheckBox, "Nu&m Graph", 71, 116, 50, 10, Style::kTabStop},
      {PanelId::kSwitchAxes, Kind::CheckBox, "&8 Switch ax", 71, 128, 50, 10, Style::kTabStop},
      {PanelId::kRegressionLine, Kind::CheckBox, "Re&gression", 75, 155, 45, 10, Style::kTabStop},
      {PanelId::kConfidenceBands, Kind::CheckBox, "95% pr&ob", 75, 164, 45, 10, Style::kTabStop},
      {PanelId::kIdentityLine, Kind::CheckBox, "X&=Y", 75, 173, 45, 10, Style::kTabStop},
      {PanelId::kTicksIn, Kind::RadioButton, "&5 Ticksin", 74, 188, 50, 10, Style::kTabStop},
      {PanelId::kTicksOut, Kind::RadioButton, "&6 Ticksout", 74, 198, 50, 10, 0},
      {PanelId::kMaxPSpearman, Kind::CheckBox, "&9 Max  P Spear", 68, 215, 60, 10, Style::kTabStop},

      // Numeric fields with their labels; these do not scroll.
      {-1, Kind::StaticText, "No of iterations", 138, 21, 60, 8, 0},
      {PanelId::kIterations, Kind::Edit, "", 139, 30, 60, 12, Style::kTabStop},
      {-1, Kind::StaticText, "% randomizing", 141, 45, 60, 8, 0},
      {PanelId::kRandomize, Kind::Edit, "", 139, 54, 60, 12, Style::kTabStop},
      {-1, Kind::StaticText, "VarX /VarY", 138, 72, 60, 8, 0},
      {PanelId::kVarianceRatio, Kind::Edit, "", 138, 84, 60, 12, Style::kTabStop},
      {-1, Kind::StaticText, "Max X-axis", 138, 102, 60, 8, 0},
      {PanelId::kMaxX, Kind::Edit, "", 138, 114, 60, 12, Style::kTabStop},
      {-1, Kind::StaticText, "Max Y-axis", 138, 129, 60, 8, 0},
      {PanelId::kMaxY, Kind::Edit, "", 139, 138, 60, 12, Style::kTabStop},
      {-1, Kind::StaticText, "Pic output file(s)", 140, 156, 60, 8, 0},
      {PanelId::kPicOutput, Kind::Edit, "", 139, 168, 60, 12, kNameField, kNameLimit},
      {-1, Kind::StaticText, "Editor Name", 141, 180, 60, 8, 0},
      {PanelId::kEditorName, Kind::Edit, "", 139, 190, 60, 12, kNameField, kNameLimit},
      {-1, Kind::StaticText, "Max p limit", 140, 207, 60, 8, 0},
      {PanelId::kMaxP, Kind::Edit, "", 139, 216, 60, 12, Style::kTabStop},

      // Method comparison, in the row below the original panel.
      {CommandId::kAgreement, Kind::PushButton, "Agreement", 12, 240, 45, 10, Style::kTabStop},
      {PanelId::kPassingBablokLine, Kind::CheckBox, "Passing-Bablok", 62, 240, 66, 10,
       Style::kTabStop},
      {-1, Kind::StaticText, "Decision levels", 138, 232, 60, 8, 0},
      {PanelId::kDecisionLevels, Kind::Edit, "", 139, 241, 60, 12,
       Style::kAutoHScroll | Style::kTabStop, kDecisionLevelsLimit},

      // The study's controls, below the agreement row: the bias graph, the outlier test and
      // the analyses without the flagged pairs; the confidence level, the bootstrap's
      // resamples and the allowable bias at each decision level.
      {CommandId::kBiasGraph, Kind::PushButton, "Bias", 12, 258, 45, 10, Style::kTabStop},
      {PanelId::kOutlierTest, Kind::CheckBox, "Outliers", 62, 258, 36, 10, Style::kTabStop},
      {PanelId::kExcludeOutliers, Kind::CheckBox, "Exclude", 100, 258, 34, 10, Style::kTabStop},
      {-1, Kind::StaticText, "Confidence", 12, 270, 40, 8, 0},
      {PanelId::kStudyConfidence, Kind::Edit, "", 12, 279, 40, 12, Style::kTabStop},
      {-1, Kind::StaticText, "Bootstrap", 62, 270, 40, 8, 0},
      {PanelId::kBootstrap, Kind::Edit, "", 62, 279, 40, 12, Style::kTabStop},
      {-1, Kind::StaticText, "Allowable bias", 138, 270, 60, 8, 0},
      {PanelId::kAllowableBias, Kind::Edit, "", 139, 279, 60, 12,
       Style::kAutoHScroll | Style::kTabStop, kAllowableBiasLimit},

      // The study report of the selected columns, in a row of its own below.
      {CommandId::kReport, Kind::PushButton, "&Report", 12, 296, 45, 10, Style::kTabStop},
  };
  return d;
}

}  // namespace

const DialogTemplate& knoppenDialog() {
  static const DialogTemplate dialog = buildKnoppen();
  return dialog;
}
