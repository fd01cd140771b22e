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

constexpr int kQuit = 114;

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
      {105, "200"},    {107, "10.0"},  {128, "1"}, {124, " 1E+06"},
      {125, "1E+06"},  {126, "1"},     {121, ""},  {122, "WRITE.EXE"},
  };
  for (const Field& f : fields) EXPECT_EQ(d.text(f.id), f.text) << "edit " << f.id;

  struct Mark {
    int id;
    int checked;
  };
  const Mark marks[] = {
      {109, 1}, {112, 1}, {142, 1}, {118, 1},  // Regression, X=Y, Regression mode, Ticksin
      {111, 0}, {103, 0}, {104, 0}, {133, 0}, {144, 0}, {115, 0}, {116, 0},
      {117, 0}, {127, 0}, {129, 0}, {132, 0}, {120, 0}, {140, 0}, {141, 0}, {119, 0},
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
  settings.testMode = 0;
  settings.tickDirection = 2;
  std::strcpy(settings.picOutputName, "C:\\PICS\\RUN.PIC");
  ScriptedDialog d = shown();
  // "%6.6G", "%0.6G" and "%0.1f" as C printf renders them.
  EXPECT_EQ(d.text(124), "1.23457E+06");
  EXPECT_EQ(d.text(125), "1.23457E-05");
  EXPECT_EQ(d.text(126), "0.05");
  EXPECT_EQ(d.text(128), "1E-10");
  EXPECT_EQ(d.text(107), "12.4");
  EXPECT_EQ(d.text(105), "2500");
  EXPECT_EQ(d.text(121), "C:\\PICS\\RUN.PIC");
  EXPECT_EQ(d.checkState(140), 1);
  EXPECT_EQ(d.checkState(142), 0);
  EXPECT_EQ(d.checkState(119), 1);
  EXPECT_EQ(d.checkState(118), 0);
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
  const std::vector<std::string> expected = {
      "check 109=1", "check 111=0", "check 112=1", "check 103=0", "check 104=0",
      "check 133=0", "check 144=0", "check 115=0", "check 116=0", "check 117=0",
      "check 127=0", "check 129=0", "check 132=0", "check 120=0",
      "radio 140..142:142", "radio 118..119:118",
      "text 121=", "text 122=WRITE.EXE",
      "text 107=10.0", "text 105=200", "text 124= 1E+06", "text 125=1E+06", "text 126=1",
      "text 128=1",
  };
  EXPECT_EQ(controls.calls, expected);
}

TEST_F(ControlPanel, ProcedureReturnsOneOnlyForOpeningAndEnding) {
  ScriptedDialog d(knoppenDialog(), proc());
  EXPECT_EQ(d.send({DialogMessage::Kind::InitDialog, 0}), 1);
  EXPECT_EQ(d.send({DialogMessage::Kind::Command, 109}), 0);
  EXPECT_EQ(d.send({DialogMessage::Kind::Command, 105}), 0);
  EXPECT_EQ(d.send({DialogMessage::Kind::KeyDown, 13}), 0);
  EXPECT_FALSE(d.ended());
  EXPECT_EQ(d.send({DialogMessage::Kind::Command, 101}), 1);
  EXPECT_TRUE(d.ended());
  EXPECT_EQ(d.result(), 101);
}

TEST_F(ControlPanel, EveryPushButtonEndsThePanelWithItsId) {
  int buttons = 0;
  for (const ControlSpec& c : knoppenDialog().controls) {
    if (c.kind != ControlKind::PushButton) continue;
    ++buttons;
    EXPECT_EQ(open([&](ScriptedDialog& d) { d.click(c.id); }), c.id) << c.text;
  }
  EXPECT_EQ(buttons, 10);  // the nine of the original panel and Report
}

TEST_F(ControlPanel, CheckBoxesFlipTheirFlagAndKeepThePanelOpen) {
  struct Box {
    int id;
    int16_t AnalysisSettings::*flag;
  };
  const Box boxes[] = {
      {109, &AnalysisSettings::regressionLine},  {111, &AnalysisSettings::confidenceBands},
      {112, &AnalysisSettings::identityLine},    {103, &AnalysisSettings::xAxisLog},
      {104, &AnalysisSettings::yAxisLog},        {133, &AnalysisSettings::xDataLog},
      {144, &AnalysisSettings::yDataLog},        {115, &AnalysisSettings::maxPUsesSpearman},
      {116, &AnalysisSettings::xZeroForced},     {117, &AnalysisSettings::yZeroForced},
      {127, &AnalysisSettings::noGraph},         {129, &AnalysisSettings::autoSave},
      {132, &AnalysisSettings::numberedPoints},  {120, &AnalysisSettings::switchAxes},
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
  EXPECT_EQ(inTemplate, 14);
}

TEST_F(ControlPanel, RadioButtonsSetModeAndTicksAndReopenMarked) {
  struct Case {
    int id;
    int16_t AnalysisSettings::*field;
    int16_t value;
    int first, last;
  };
  const Case cases[] = {
      {140, &AnalysisSettings::testMode, 0, 140, 142},
      {141, &AnalysisSettings::testMode, 1, 140, 142},
      {142, &AnalysisSettings::testMode, 2, 140, 142},
      {119, &AnalysisSettings::tickDirection, 2, 118, 119},
      {118, &AnalysisSettings::tickDirection, 0, 118, 119},
  };
  for (const Case& c : cases) {
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) {
      panel.click(c.id);
      EXPECT_FALSE(panel.ended()) << c.id;
    });
    EXPECT_EQ(settings.*c.field, c.value) << c.id;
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
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) { panel.type(105, c.typed); });
    EXPECT_EQ(settings.iterations, c.expected) << '"' << c.typed << '"';
    EXPECT_EQ(d.text(105), std::to_string(c.expected)) << '"' << c.typed << '"';
  }
}

TEST_F(ControlPanel, IterationsFollowEveryTypedCharacter) {
  std::vector<int> seen;
  windows.dialogScripts.push_back([](ScriptedDialog& d) {
    d.type(105, "500");
    d.click(kQuit);
  });
  windows.runModalDialog(kNoWindow, knoppenDialog(), [&](DialogControls& d, const DialogMessage& m) {
    const int r = KNOPPENPROC(settings, d, m);
    if (m.kind == DialogMessage::Kind::Command && m.id == 105) seen.push_back(settings.iterations);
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
      {128, "0", 1e-10, "1E-10"},     // ratio rule: not 0, and not the default 1
      {128, "-3", 1e-10, "1E-10"},
      {128, "x", 1e-10, "1E-10"},
      {128, "2.5", 2.5, "2.5"},
      {124, "1e3", 1000.0, "  1000"},  // width 6 for Max X only
      {125, "1e3", 1000.0, "1000"},
      {107, "12.5%", 12.5, "12.5"},
      {107, " -.5", -0.5, "-0.5"},
      {126, "0.05", 0.05, "0.05"},
      {126, "abc", 0.0, "0"},
      {125, "5.E2", 500.0, "500"},
      {125, ".e5", 0.0, "0"},          // a point without digits is no number
      {124, "1e", 1.0, "     1"},      // an exponent without digits is not read
      {124, "2E+", 2.0, "     2"},
      {124, "0x10", 0.0, "     0"},    // decimal numbers only
      {124, "inf", 0.0, "     0"},
      {125, "1e-400", 0.0, "0"},       // underflow gives 0 as strtod does
      {124, "1e400", 0.0, "     0"},  // beyond the double range: not a finite number
      {128, "1e400", 1e-10, "1E-10"},
      {107, "1e400", 0.0, "0.0"},
      {107, "-1e400", 0.0, "0.0"},
      {107, "40000", 32767.0, "32767.0"},  // held within the perturbation's 16-bit range
      {107, "-99999", -32768.0, "-32768.0"},
      {107, "32767", 32767.0, "32767.0"},
      {124, "00000000000000000012", 12.0, "    12"},   // 20 characters are read
      {124, "000000000000000000123", 12.0, "    12"},  // the 21st is not
  };
  for (const Case& c : cases) {
    ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) { panel.type(c.id, c.typed); });
    const double value = c.id == 128   ? settings.varianceRatio
                         : c.id == 124 ? settings.maxX
                         : c.id == 125 ? settings.maxY
                         : c.id == 126 ? settings.maxP
                                       : settings.randomizePercent;
    EXPECT_DOUBLE_EQ(value, c.expected) << c.id << " \"" << c.typed << '"';
    EXPECT_EQ(d.text(c.id), c.reopened) << c.id << " \"" << c.typed << '"';
    resetAnalysisSettings(settings);
  }
}

TEST_F(ControlPanel, NameFieldsTakeUpperCaseAndAtMost39Characters) {
  const std::string longName = "c:\\tools\\editors\\a_very_long_editor_name_x.exe";  // 46
  ScriptedDialog d = reopenAfter([&](ScriptedDialog& panel) {
    panel.type(121, "c:\\out\\pair.pic");
    panel.type(122, longName);
  });
  EXPECT_STREQ(settings.picOutputName, "C:\\OUT\\PAIR.PIC");
  EXPECT_EQ(std::strlen(settings.editorName), 39u);
  EXPECT_EQ(std::string(settings.editorName), "C:\\TOOLS\\EDITORS\\A_VERY_LONG_EDITOR_NAM");
  EXPECT_EQ(d.text(122), settings.editorName);

  open([&](ScriptedDialog& panel) {
    panel.type(121, longName);
    panel.click(kQuit);
  });
  EXPECT_EQ(std::strlen(settings.picOutputName), 39u);
}

TEST_F(ControlPanel, AutoSaveOffEmptiesThePicNameAndOnKeepsIt) {
  open([](ScriptedDialog& d) {
    d.type(121, "graph.pic");
    d.click(129);  // on
    EXPECT_EQ(d.text(121), "GRAPH.PIC");
    d.click(kQuit);
  });
  EXPECT_EQ(settings.autoSave, 1);
  EXPECT_STREQ(settings.picOutputName, "GRAPH.PIC");

  ScriptedDialog d = reopenAfter([](ScriptedDialog& panel) {
    EXPECT_EQ(panel.text(121), "GRAPH.PIC");
    panel.click(129);  // off
    EXPECT_EQ(panel.text(121), "");
  });
  EXPECT_EQ(settings.autoSave, 0);
  EXPECT_STREQ(settings.picOutputName, "");
  EXPECT_EQ(d.text(121), "");
}

TEST_F(ControlPanel, CommandEndsThePanelOverFieldsThatHoldNoNumber) {
  const int result = open([](ScriptedDialog& d) {
    d.type(126, "abc");
    d.type(128, "none");
    d.type(105, "many");
    d.type(124, "-");
    d.click(123);
  });
  EXPECT_EQ(result, 123);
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
      {DialogMessage::Kind::KeyDown, 129, -1}, // a key whose code is AutoSave's id flips it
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
  EXPECT_EQ((std::vector<int>{t.x, t.y, t.width, t.height}), (std::vector<int>{185, 41, 211, 253}));
  for (const ControlSpec& c : t.controls) {
    if (c.kind != ControlKind::Edit) continue;
    const bool name = c.id == 121 || c.id == 122;
    const uint32_t nameStyle = ControlStyle::kUpperCase | ControlStyle::kAutoHScroll;
    EXPECT_EQ((c.style & nameStyle) == nameStyle, name) << c.id;
    EXPECT_EQ(c.textLimit, name ? 39 : 0) << c.id;
  }
}

}  // namespace
