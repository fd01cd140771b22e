// The control panel's rules, driven through the scripted window system as a user would:
// clicks, typing (one notification per typed character) and keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "resources/knoppen_dialog.h"
#include "support/scripted_window_system.h"

namespace {

using namespace PanelId;
using CommandId::kQuit;

class ControlPanel : public ::testing::Test {
 protected:
  // Opens the panel, lets the script act on it and returns the id that ended it.
  int open(std::function<void(ScriptedDialog&)> script) {
    windows.dialogScripts.push_back(std::move(script));
    const int result = windows.runModalDialog(kNoWindow, knoppenDialog(), proc());
    EXPECT_TRUE(windows.scriptErrors.empty());
    return result;
  }

  // Opens the panel, applies the edit, quits; then reopens it to look at what it shows.
  ScriptedDialog reopenAfter(const std::function<void(ScriptedDialog&)>& edit) {
    open([&](ScriptedDialog& d) {
      edit(d);
      d.click(kQuit);
    });
    return shown();
  }

  // The panel as it shows the settings right after opening.
  ScriptedDialog shown() {
    ScriptedDialog d(knoppenDialog(), proc());
    EXPECT_EQ(d.send({DialogMessage::Kind::InitDialog, 0}), 1);
    return d;
  }

  DialogProc proc() {
    return [this](DialogControls& d, const DialogMessage& m) { return KNOPPENPROC(settings, d, m); };
  }

  AnalysisSettings settings;
  ScriptedWindowSystem windows;
};

TEST_F(ControlPanel, FirstOpeningShowsTheDefaults) {
  ScriptedDialog d = shown();
  struct Field {
    int id;
    const char* text;
  };
  // Expected texts: the default values through the panel's formats.
  const Field fields[] = {
      {kIterations, "200"},    {kRandomize, "10.0"},  {kVarianceRatio, "1"}, {kMaxX, " 1E+06"},
      {kMaxY, "1E+06"},  {kMaxP, "1"},     {kPicOutput, ""},  {kEditorName, "WRITE.EXE"},
  };
  for (const Field& f : fields) EXPECT_EQ(d.text(f.id), f.text) << "edit " << f.id;

  struct Mark {
    int id;
    int checked;
  };
  const Mark marks[] = {
      {kRegressionLine, 1}, {kIdentityLine, 1}, {kRegressionMode, 1}, {kTicksIn, 1},  // Regression, X=Y, Regression mode, Ticksin
      {kConfidenceBands, 0}, {kXAxisLog, 0}, {kYAxisLog, 0}, {kXDataLog, 0}, {kYDataLog, 0}, {kMaxPSpearman, 0}, {kXZeroForced, 0},
      {kYZeroForced, 0}, {kNoGraph, 0}, {kAutoSave, 0}, {kNumGraph, 0}, {kSwitchAxes, 0}, {kPaired, 0}, {kNonPaired, 0}, {kTicksOut, 0},
  };
  for (const Mark& m : marks) EXPECT_EQ(d.checkState(m.id), m.checked) << "control " << m.id;
}

TEST_F(ControlPanel, OpeningFormatsWhatTheRecordHolds) {
  settings.maxX = 1234567.8;
  settings.maxY = 0.000012345678;
  settings.maxP = 0.05;
  settings.varianceRatio = 1e-10;
  settings.randomizePercent = 12.36;
  settings.iterations = 2500;
  settings.testMode = TestMode::Paired;
  settings.tickDirection = TickDirection::Outside;
  std::strcpy(settings.picOutputName, "C:\\PICS\\RUN.PIC");
  ScriptedDialog d = shown();
  // "%6.6G", "%0.6G" and "%0.1f" as C printf renders them.
  EXPECT_EQ(d.text(kMaxX), "1.23457E+06");
  EXPECT_EQ(d.text(kMaxY), "1.23457E-05");
  EXPECT_EQ(d.text(kMaxP), "0.05");
  EXPECT_EQ(d.text(kVarianceRatio), "1E-10");
  EXPECT_EQ(d.text(kRandomize), "12.4");
  EXPECT_EQ(d.text(kIterations), "2500");
  EXPECT_EQ(d.text(kPicOutput), "C:\\PICS\\RUN.PIC");
  EXPECT_EQ(d.checkState(kPaired), 1);
  EXPECT_EQ(d.checkState(kRegressionMode), 0);
  EXPECT_EQ(d.checkState(kTicksOut), 1);
  EXPECT_EQ(d.checkState(kTicksIn), 0);
}

// Records the order in which the panel fills its controls when it opens.
class OrderRecordingControls : public DialogControls {
 public:
  void setCheck(int id, int checked) override {
    calls.push_back("check " + std::to_string(id) + "=" + std::to_string(checked));
  }
  void checkRadioButton(int firstId, int lastId, int checkId) override {
    calls.push_back("radio " + std::to_string(firstId) + ".." + std::to_string(lastId) + ":" +
                    std::to_string(checkId));
  }
  void setItemText(int id, const std::string& text) override {
    calls.push_back("text " + std::to_string(id) + "=" + text);
  }
  std::string itemText(int, int) override { return {}; }
  void addListLine(int, const std::string&) override {}
  bool isListLineSelected(int, int) override { return false; }
  void endDialog(int) override {}
  std::vector<std::string> calls;
};

TEST_F(ControlPanel, OpeningFillsTheControlsInItsOrder) {
  OrderRecordingControls controls;
  EXPECT_EQ(KNOPPENPROC(settings, controls, {DialogMessage::Kind::InitDialog, 0}), 1);
  const auto check = [](int id, int checked) {
    return "check " + std::to_string(id) + "=" + std::to_string(checked);
  };
  const auto radio = [](int first, int last, int checked) {
    return "radio " + std::to_string(first) + ".." + std::to_string(last) + ":" +
           std::to_string(checked);
  };
  const auto text = [](int id, const std::string& shown) {
    return "text " + std::to_string(id) + "=" + shown;
  };
  const std::vector<std::string> expected = {
      check(kRegressionLine, 1), check(kConfidenceBands, 0), check(kIdentityLine, 1),
      check(kXAxisLog, 0), check(kYAxisLog, 0), check(kXDataLog, 0), check(kYDataLog, 0),
      check(kMaxPSpearman, 0), check(kXZeroForced, 0), check(kYZeroForced, 0),
      check(kNoGraph, 0), check(kAutoSave, 0), check(kNumGraph, 0), check(kSwitchAxes, 0),
      radio(kPaired, kRegressionMode, kRegressionMode), radio(kTicksIn, kTicksOut, kTicksIn),
      text(kPicOutput, ""), text(kEditorName, "WRITE.EXE"),
      text(kRandomize, "10.0"), text(kIterations, "200"), text(kMaxX, " 1E+06"),
      text(kMaxY, "1E+06"), text(kMaxP, "1"), text(kVarianceRatio, "1"),
      // The method-comparison controls of the grown panel come after all of the above.
      check(kPassingBablokLine, 0), text(kDecisionLevels, ""),
      // Then the study's: confidence, bootstrap, allowable bias, the outlier boxes.
      text(kStudyConfidence, "0.95"), text(kBootstrap, "0"), text(kAllowableBias, ""),
      check(kOutlierTest, 0), check(kExcludeOutliers, 0),
  };
  EXPECT_EQ(controls.calls, expected);
}

TEST_F(ControlPanel, ProcedureReturnsOneOnlyForOpeningAndEnding) {
  ScriptedDialog d(knoppenDialog(), proc());
  EXPECT_EQ(d.send({DialogMessage::Kind::InitDialog, 0}), 1);
  EXPECT_EQ(d.send({DialogMessage::Kind::Command, kRegressionLine}), 0);
  EXPECT_EQ(d.send({DialogMessage::Kind::Command, kIterations}), 0);
  EXPECT_EQ(d.send({DialogMessage::Kind::KeyDown, 13}), 0);
  EXPECT_FALSE(d.ended());
  EXPECT_EQ(d.send({DialogMessage::Kind::Command, CommandId::kLoad}), 1);
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(d.result(), CommandId::kLoad);
}

TEST_F(ControlPanel, EveryPushButtonEndsThePanelWithItsId) {
  int buttons = 0;
  for (const ControlSpec& c : knoppenDialog().controls) {
    if (c.kind != ControlKind::PushButton) continue;
    ++buttons;
    EXPECT_EQ(open([&](ScriptedDialog& d) { d.click(c.id); }), c.id) << c.text;
  }
  EXPECT_EQ(buttons, 12);  // the nine of the original panel, Agreement, Bias and Report
}

TEST_F(ControlPanel, CheckBoxesFlipTheirFlagAndKeepThePanelOpen) {
  struct Box {
    int id;
    int16_t AnalysisSettings::*flag;
  };
  const Box boxes[] = {
      {kRegressionLine, &AnalysisSettings::regressionLine},  {kConfidenceBands, &AnalysisSettings::confidenceBands},
      {kIdentityLine, &AnalysisSettings::identityLine},    {kXAxisLog, &AnalysisSettings::xAxisLog},
      {kYAxisLog, &AnalysisSettings::yAxisLog},        {kXDataLog, &AnalysisSettings::xDataLog},
      {kYDataLog, &AnalysisSettings::yDataLog},        {kMaxPSpearman, &AnalysisSettings::maxPUsesSpearman},
      {kXZeroForced, &AnalysisSettings::xZeroForced},     {kYZeroForced, &AnalysisSettings::yZeroForced},
      {kNoGraph, &AnalysisSettings::noGraph},         {kAutoSave, &AnalysisSettings::autoSave},
      {kNumGraph, &AnalysisSettings::numberedPoints},  {kSwitchAxes, &AnalysisSettings::switchAxes},
      {kPassingBablokLine, &AnalysisSettings::passingBablokLine},
      {kOutlierTest, &AnalysisSettings::outlierTest},
      {kExcludeOutliers, &AnalysisSettings::excludeOutliers},
  };
  for (const Box& b : boxes) {
    const int16_t before = settings.*b.flag;
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) {
      panel.click(b.id);
      EXPECT_FALSE(panel.ended()) << b.id;
    });
    EXPECT_EQ(settings.*b.flag, 1 - before) << b.id;
    EXPECT_EQ(d.checkState(b.id), 1 - before) << b.id;
  }
  // Exactly the check boxes of the template, nothing more.
  int inTemplate = 0;
  for (const ControlSpec& c : knoppenDialog().controls) inTemplate += c.kind == ControlKind::CheckBox;
  EXPECT_EQ(inTemplate, 17);  // the 14 of the original panel, Passing-Bablok, Outliers, Exclude
}

TEST_F(ControlPanel, RadioButtonsSetModeAndTicksAndReopenMarked) {
  // The field a radio button sets, as its number.
  using Field = int (*)(const AnalysisSettings&);
  const Field testMode = [](const AnalysisSettings& s) { return static_cast<int>(s.testMode); };
  const Field ticks = [](const AnalysisSettings& s) { return static_cast<int>(s.tickDirection); };
  struct Case {
    int id;
    Field field;
    int value;
    int first, last;
  };
  const Case cases[] = {
      {kPaired, testMode, 0, kPaired, kRegressionMode},
      {kNonPaired, testMode, 1, kPaired, kRegressionMode},
      {kRegressionMode, testMode, 2, kPaired, kRegressionMode},
      {kTicksOut, ticks, 2, kTicksIn, kTicksOut},
      {kTicksIn, ticks, 0, kTicksIn, kTicksOut},
  };
  for (const Case& c : cases) {
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) {
      panel.click(c.id);
      EXPECT_FALSE(panel.ended()) << c.id;
    });
    EXPECT_EQ(c.field(settings), c.value) << c.id;
    for (int id = c.first; id <= c.last; ++id)
      EXPECT_EQ(d.checkState(id), id == c.id ? 1 : 0) << "after " << c.id << ", button " << id;
  }
}

TEST_F(ControlPanel, IterationsAreReadLikeAtolAndKeptWithin21To2500) {
  struct Case {
    const char* typed;
    int16_t expected;
  };
  const Case cases[] = {
      {"0", 21},       {"-5", 21},      {"abc", 21},    {"", 21},
      {"2501", 2500},  {"99999", 2500}, {"2500", 2500}, {"21", 21},
      {"  300x", 300}, {"+40", 40},     {"7.9", 21},    {"1e3", 21},
      {"99999999999999999999", 2500},  // 20 digits: far beyond long, still clamped
      {"-99999999999999999999", 21},
  };
  for (const Case& c : cases) {
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) { panel.type(kIterations, c.typed); });
    EXPECT_EQ(settings.iterations, c.expected) << '"' << c.typed << '"';
    EXPECT_EQ(d.text(kIterations), std::to_string(c.expected)) << '"' << c.typed << '"';
  }
}

TEST_F(ControlPanel, IterationsFollowEveryTypedCharacter) {
  std::vector<int> seen;
  windows.dialogScripts.push_back([](ScriptedDialog& d) {
    d.type(kIterations, "500");
    d.click(kQuit);
  });
  windows.runModalDialog(kNoWindow, knoppenDialog(), [&](DialogControls& d, const DialogMessage& m) {
    const int r = KNOPPENPROC(settings, d, m);
    if (m.kind == DialogMessage::Kind::Command && m.id == kIterations) seen.push_back(settings.iterations);
    return r;
  });
  // The cleared field, then "5", "50", "500".
  EXPECT_EQ(seen, (std::vector<int>{21, 21, 50, 500}));
}

TEST_F(ControlPanel, NumberFieldsAreReadLikeStrtod) {
  struct Case {
    int id;
    const char* typed;
    double expected;
    const char* reopened;  // what the panel shows when it opens again
  };
  const Case cases[] = {
      {kVarianceRatio, "0", 1e-10, "1E-10"},     // ratio rule: not 0, and not the default 1
      {kVarianceRatio, "-3", 1e-10, "1E-10"},
      {kVarianceRatio, "x", 1e-10, "1E-10"},
      {kVarianceRatio, "2.5", 2.5, "2.5"},
      {kMaxX, "1e3", 1000.0, "  1000"},  // width 6 for Max X only
      {kMaxY, "1e3", 1000.0, "1000"},
      {kRandomize, "12.5%", 12.5, "12.5"},
      {kRandomize, " -.5", -0.5, "-0.5"},
      {kMaxP, "0.05", 0.05, "0.05"},
      {kMaxP, "abc", 0.0, "0"},
      {kMaxY, "5.E2", 500.0, "500"},
      {kMaxY, ".e5", 0.0, "0"},          // a point without digits is no number
      {kMaxX, "1e", 1.0, "     1"},      // an exponent without digits is not read
      {kMaxX, "2E+", 2.0, "     2"},
      {kMaxX, "0x10", 0.0, "     0"},    // decimal numbers only
      {kMaxX, "inf", 0.0, "     0"},
      {kMaxY, "1e-400", 0.0, "0"},       // underflow gives 0 as strtod does
      {kMaxX, "1e400", 0.0, "     0"},  // beyond the double range: not a finite number
      {kVarianceRatio, "1e400", 1e-10, "1E-10"},
      {kRandomize, "1e400", 0.0, "0.0"},
      {kRandomize, "-1e400", 0.0, "0.0"},
      {kRandomize, "40000", 32767.0, "32767.0"},  // held within the perturbation's 16-bit range
      {kRandomize, "-99999", -32768.0, "-32768.0"},
      {kRandomize, "32767", 32767.0, "32767.0"},
      {kMaxX, "00000000000000000012", 12.0, "    12"},   // 20 characters are read
      {kMaxX, "000000000000000000123", 12.0, "    12"},  // the 21st is not
  };
  for (const Case& c : cases) {
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) { panel.type(c.id, c.typed); });
    const double value = c.id == kVarianceRatio   ? settings.varianceRatio
                         : c.id == kMaxX ? settings.maxX
                         : c.id == kMaxY ? settings.maxY
                         : c.id == kMaxP ? settings.maxP
                                       : settings.randomizePercent;
    EXPECT_DOUBLE_EQ(value, c.expected) << c.id << " \"" << c.typed << '"';
    EXPECT_EQ(d.text(c.id), c.reopened) << c.id << " \"" << c.typed << '"';
    resetAnalysisSettings(settings);
  }
}

TEST_F(ControlPanel, NameFieldsTakeUpperCaseAndAtMost39Characters) {
  const std::string longName = "c:\\tools\\editors\\a_very_long_editor_name_x.exe";  // 46
  ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) {
    panel.type(kPicOutput, "c:\\out\\pair.pic");
    panel.type(kEditorName, longName);
  });
  EXPECT_STREQ(settings.picOutputName, "C:\\OUT\\PAIR.PIC");
  EXPECT_EQ(std::strlen(settings.editorName), 39u);
  EXPECT_EQ(std::string(settings.editorName), "C:\\TOOLS\\EDITORS\\A_VERY_LONG_EDITOR_NAM");
  EXPECT_EQ(d.text(kEditorName), settings.editorName);

  open([&](ScriptedDialog& panel) {
    panel.type(kPicOutput, longName);
    panel.click(kQuit);
  });
  EXPECT_EQ(std::strlen(settings.picOutputName), 39u);
}

TEST_F(ControlPanel, AutoSaveOffEmptiesThePicNameAndOnKeepsIt) {
  open([](ScriptedDialog& d) {
    d.type(kPicOutput, "graph.pic");
    d.click(kAutoSave);  // on
    EXPECT_EQ(d.text(kPicOutput), "GRAPH.PIC");
    d.click(kQuit);
  });
  EXPECT_EQ(settings.autoSave, 1);
  EXPECT_STREQ(settings.picOutputName, "GRAPH.PIC");

  ScriptedDialog d = reopenAfter([](ScriptedDialog& panel) {
    EXPECT_EQ(panel.text(kPicOutput), "GRAPH.PIC");
    panel.click(kAutoSave);  // off
    EXPECT_EQ(panel.text(kPicOutput), "");
  });
  EXPECT_EQ(settings.autoSave, 0);
  EXPECT_STREQ(settings.picOutputName, "");
  EXPECT_EQ(d.text(kPicOutput), "");
}

TEST_F(ControlPanel, CommandEndsThePanelOverFieldsThatHoldNoNumber) {
  const int result = open([](ScriptedDialog& d) {
    d.type(kMaxP, "abc");
    d.type(kVarianceRatio, "none");
    d.type(kIterations, "many");
    d.type(kMaxX, "-");
    d.click(CommandId::kCalcAll);
  });
  EXPECT_EQ(result, CommandId::kCalcAll);
  EXPECT_DOUBLE_EQ(settings.maxP, 0.0);
  EXPECT_DOUBLE_EQ(settings.varianceRatio, 1e-10);
  EXPECT_EQ(settings.iterations, 21);
  EXPECT_DOUBLE_EQ(settings.maxX, 0.0);
}

TEST_F(ControlPanel, UnknownIdsAndKeysEndThePanelButEnterDoesNot) {
  struct Case {
    DialogMessage::Kind kind;
    int id;
    int result;  // -1: the panel stays open
  };
  const Case cases[] = {
      {DialogMessage::Kind::Command, 2, 2},    // the dialog manager's cancel (Escape)
      {DialogMessage::Kind::Command, 1, 1},    // its OK
      {DialogMessage::Kind::Command, 999, 999},
      {DialogMessage::Kind::KeyDown, 27, 27},  // Escape reaching the panel window
      {DialogMessage::Kind::KeyDown, 65, 65},
      {DialogMessage::Kind::KeyDown, 13, -1},  // Enter is left alone
      {DialogMessage::Kind::KeyDown, kAutoSave, -1}, // a key whose code is AutoSave's id flips it
  };
  for (const Case& c : cases) {
    resetAnalysisSettings(settings);
    ScriptedDialog d(knoppenDialog(), proc());
    d.send({DialogMessage::Kind::InitDialog, 0});
    d.send({c.kind, c.id});
    EXPECT_EQ(d.ended(), c.result >= 0) << c.id;
    if (c.result >= 0) {
      EXPECT_EQ(d.result(), c.result) << c.id;
    }
  }
  EXPECT_EQ(settings.autoSave, 1);
}

TEST(KnoppenTemplate, HasTheCaptionPlaceAndNameFields) {
  const DialogTemplate& t = knoppenDialog();
  EXPECT_EQ(t.name, "KNOPPEN");
  EXPECT_EQ(t.className, "bordlg");
  EXPECT_EQ(t.caption, "Stat Kalvet Orvandel");
  // Taller than the original 237 units: a row for the method-comparison controls, two for the
  // study's, one for the Report button.
  EXPECT_EQ((std::vector<int>{t.x, t.y, t.width, t.height}), (std::vector<int>{185, 41, 211, 310}));
  for (const ControlSpec& c : t.controls) {
    // The decision levels and allowable bias fields of the grown panel have a test of their own.
    if (c.kind != ControlKind::Edit || c.id == kDecisionLevels || c.id == kAllowableBias) continue;
    const bool name = c.id == kPicOutput || c.id == kEditorName;
    const uint32_t nameStyle = ControlStyle::kUpperCase | ControlStyle::kAutoHScroll;
    EXPECT_EQ((c.style & nameStyle) == nameStyle, name) << c.id;
    EXPECT_EQ(c.textLimit, name ? 39 : 0) << c.id;
  }
}

TEST(KnoppenTemplate, MethodComparisonControlsInTheRowItGrewBy) {
  // Every original control ends above y 232, where the new rows begin.
  for (const ControlSpec& c : knoppenDialog().controls) {
    const bool added = c.id == CommandId::kAgreement || c.id == kPassingBablokLine ||
                       c.id == kDecisionLevels || c.text == "Decision levels" ||
                       c.id == CommandId::kReport || c.id == CommandId::kBiasGraph ||
                       c.id == kOutlierTest || c.id == kExcludeOutliers ||
                       c.id == kStudyConfidence || c.id == kBootstrap || c.id == kAllowableBias ||
                       c.text == "Confidence" || c.text == "Bootstrap" ||
                       c.text == "Allowable bias";
    if (added)
      EXPECT_GE(c.y, 232) << c.text;
    else
      EXPECT_LE(c.y + c.height, 231) << c.id << " " << c.text;
  }
  const auto find = [](int id) {
    for (const ControlSpec& c : knoppenDialog().controls)
      if (c.id == id) return c;
    return ControlSpec{};
  };
  EXPECT_EQ(find(CommandId::kAgreement).text, "Agreement");
  EXPECT_EQ(find(CommandId::kAgreement).kind, ControlKind::PushButton);
  EXPECT_EQ(find(kPassingBablokLine).text, "Passing-Bablok");
  EXPECT_EQ(find(kPassingBablokLine).kind, ControlKind::CheckBox);
  EXPECT_EQ(find(kDecisionLevels).kind, ControlKind::Edit);
  EXPECT_EQ(find(kDecisionLevels).textLimit, 63);  // settings.decisionLevels less its NUL
  EXPECT_EQ(find(kDecisionLevels).style & ControlStyle::kUpperCase, 0u);
  EXPECT_EQ(find(CommandId::kBiasGraph).kind, ControlKind::PushButton);
  EXPECT_EQ(find(kOutlierTest).kind, ControlKind::CheckBox);
  EXPECT_EQ(find(kExcludeOutliers).kind, ControlKind::CheckBox);
  EXPECT_EQ(find(kAllowableBias).textLimit, 63);  // settings.allowableBias less its NUL
  EXPECT_EQ(find(kAllowableBias).style & ControlStyle::kUpperCase, 0u);
}

TEST_F(ControlPanel, StudyFieldsTakeWhatTheirRangesAllow) {
  // The confidence level within 0.80 .. 0.999 (else it stays), the resamples 0 or
  // 100 .. 100000 (else none), the allowable bias as typed.
  struct Row {
    int id;
    const char* typed;
    double confidence;
    int32_t resamples;
  } rows[] = {
      {kStudyConfidence, "0.9", 0.9, 0},      {kStudyConfidence, "0.5", 0.95, 0},
      {kStudyConfidence, "0.999", 0.999, 0},  {kStudyConfidence, "1", 0.95, 0},
      {kBootstrap, "2000", 0.95, 2000},       {kBootstrap, "99", 0.95, 0},
      {kBootstrap, "100001", 0.95, 0},        {kBootstrap, "abc", 0.95, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    settings = AnalysisSettings{};
    reopenAfter([&](ScriptedDialog& panel) { panel.type(row.id, row.typed); });
    EXPECT_EQ(settings.studyConfidence, row.confidence);
    EXPECT_EQ(settings.bootstrapResamples, row.resamples);
  }
  settings = AnalysisSettings{};
  const ScriptedDialog d =
      reopenAfter([&](ScriptedDialog& panel) { panel.type(kAllowableBias, "0.3,5%,5%"); });
  EXPECT_STREQ(settings.allowableBias, "0.3,5%,5%");
}

}  // namespace

TEST_F(ControlPanel, DecisionLevelsFieldFollowsTheTypingAndReopensWithIt) {
  ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) {
    panel.type(kDecisionLevels, "1, 10;100");
    EXPECT_FALSE(panel.ended());
  });
  EXPECT_STREQ(settings.decisionLevels, "1, 10;100");
  EXPECT_EQ(d.text(kDecisionLevels), "1, 10;100");
  // The field keeps what the record can hold.
  reopenAfter([&](ScriptedDialog& panel) { panel.type(kDecisionLevels, std::string(80, '5')); });
  EXPECT_EQ(std::string(settings.decisionLevels), std::string(63, '5'));
}
