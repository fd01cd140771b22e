#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "resources/listselect_dialog.h"
#include "selection/selection_list.h"
#include "support/scripted_window_system.h"

namespace {

// A worksheet of `columns` columns with the given stored names (prefix included) for the
// first ones and the default for the rest; every selection entry preset to `fill`.
Worksheet sheetWithNames(int columns, const std::vector<std::string>& names,
                         int16_t lastLabelledColumn, int16_t fill = 0) {
  Worksheet sheet;
  sheet.columnCount = columns;
  sheet.columnNames.assign(static_cast<size_t>(columns) + 1, " Noname");
  for (size_t c = 0; c < names.size(); ++c) sheet.columnNames[c] = names[c];
  sheet.lastLabelledColumn = lastLabelledColumn;
  sheet.selection.assign(2 * static_cast<size_t>(columns) + 2, fill);
  return sheet;
}

// Runs the list, lets the script act on it, and returns the lines it showed.
std::vector<std::string> runList(Worksheet& sheet, ScriptedWindowSystem::DialogScript script) {
  ScriptedWindowSystem windows;
  std::vector<std::string> shown;
  windows.dialogScripts.push_back([&](ScriptedDialog& dialog) {
    shown = dialog.listLines(kSelectListId);
    script(dialog);
  });
  selectVariables(windows, 1, sheet);
  EXPECT_EQ(windows.dialogsShown, std::vector<std::string>{"LISTSELECT"});
  EXPECT_TRUE(windows.scriptErrors.empty()) << windows.scriptErrors.front();
  return shown;
}

void pressOk(ScriptedDialog& dialog) { dialog.click(kSelectOkId); }

TEST(SelectionList, LinesShowNumberFieldAndNameWithoutPrefix) {
  const std::string name21 = "ABCDEFGHIJKLMNOPQRSTU";
  Worksheet wide = sheetWithNames(120, {}, 100);
  wide.columnNames[11] = "'Height";
  wide.columnNames[99] = "^Wide";
  std::vector<std::string> wideLines = runList(wide, pressOk);
  ASSERT_EQ(wideLines.size(), 101u);
  EXPECT_EQ(wideLines[11], "12 Height");
  EXPECT_EQ(wideLines[99], "100Wide");

  struct Case {
    Worksheet sheet;
    std::vector<std::string> lines;
    const char* why;
  } cases[] = {
      {sheetWithNames(5, {" Noname", "'A", "'B"}, 0), {"1  Noname"},
       "only column 0 when lastLabelledColumn is 0"},
      {sheetWithNames(6, {"'x0", "'x1", "'x2", "'", "'x4", "'x5"}, 5),
       {"1  x0", "2  x1", "3  x2", "5  x4", "6  x5"},
       "a prefix-only name gets no line, the numbers keep their columns"},
      {sheetWithNames(2, {"\"" + name21, "'y"}, 1), {"1  " + name21, "2  y"},
       "a 22-character name shows 21 characters after the number field"},
      {sheetWithNames(3, {"", "'b"}, 1), {"2  b"}, "a name without even its prefix gets no line"},
      {Worksheet{}, {}, "a worksheet without columns gives an empty list"},
  };
  for (auto& c : cases) EXPECT_EQ(runList(c.sheet, pressOk), c.lines) << c.why;
}

TEST(SelectionList, OkWritesSelectedColumnsFromEntryZeroAndNothingElse) {
  struct Case {
    std::vector<std::string> names;
    std::set<int> lines;  // list positions selected
    std::vector<int16_t> expected;  // the first entries of selection afterwards
    const char* why;
  } cases[] = {
      {{"'a", "'b", "'c", "'d", "'e", "'f", "'g"}, {0, 3, 5}, {0, 3, 5, 9, 9},
       "lines 1, 4 and 6"},
      {{"'a", "'b", "'c", "'", "'e", "'f", "'g"}, {3}, {4, 9, 9},
       "the line numbered 5 still selects column 4"},
      {{"'a", "'b", "'c", "'d", "'e", "'f", "'g"}, {}, {9, 9, 9}, "no line keeps the selection"},
  };
  for (const auto& c : cases) {
    Worksheet sheet = sheetWithNames(7, c.names, 6, 9);
    runList(sheet, [&](ScriptedDialog& dialog) {
      dialog.selectLines(kSelectListId, c.lines);
      pressOk(dialog);
      EXPECT_EQ(dialog.result(), 0);
    });
    EXPECT_EQ(std::vector<int16_t>(sheet.selection.begin(),
                                   sheet.selection.begin() + static_cast<long>(c.expected.size())),
              c.expected)
        << c.why;
  }
}

TEST(SelectionList, OkAndCancelEndTheDialog) {
  Worksheet sheet = sheetWithNames(4, {"'a", "'b", "'c", "'d"}, 3);
  runList(sheet, [](ScriptedDialog& dialog) {
    dialog.selectLines(kSelectListId, {1, 2});
    EXPECT_EQ(dialog.send({DialogMessage::Kind::KeyDown, 27}), 0);
    EXPECT_EQ(dialog.send({DialogMessage::Kind::Command, kSelectListId}), 0);
    EXPECT_FALSE(dialog.ended());
    EXPECT_EQ(dialog.send({DialogMessage::Kind::Command, kSelectOkId}), 1);
    EXPECT_TRUE(dialog.ended());
  });
  EXPECT_EQ(sheet.selection[0], 1);
  EXPECT_EQ(sheet.selection[1], 2);
  EXPECT_EQ(sheet.selection[2], 0);

  // Cancel (the toolkit's command for Escape and the close box) writes nothing.
  bool chosen = true;
  ScriptedWindowSystem windows;
  windows.dialogScripts.push_back([](ScriptedDialog& dialog) {
    dialog.selectLines(kSelectListId, {0, 3});
    EXPECT_EQ(dialog.send({DialogMessage::Kind::Command, kSelectCancelId}), 1);
    EXPECT_TRUE(dialog.ended());
  });
  chosen = selectVariables(windows, 1, sheet);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(sheet.selection[0], 1);
  EXPECT_EQ(sheet.selection[1], 2);
}

TEST(SelectionList, TemplateHasTheListOkAndCancel) {
  const DialogTemplate dialog = listSelectDialog();
  EXPECT_EQ(dialog.name, "LISTSELECT");
  EXPECT_EQ(dialog.className, "bordlg");
  EXPECT_EQ(dialog.caption, "Select two or more tests by CTRL+Mouseclick");
  EXPECT_EQ(dialog.fontFace, "System");
  EXPECT_EQ(dialog.fontSize, 12);
  EXPECT_EQ(std::vector<int>({dialog.x, dialog.y, dialog.width, dialog.height}),
            std::vector<int>({19, 22, 258, 201}));
  ASSERT_EQ(dialog.controls.size(), 3u);
  EXPECT_TRUE(dialog.growsWithScreen);
  EXPECT_EQ(dialog.controls[2].id, kSelectCancelId);
  EXPECT_EQ(dialog.controls[2].text, "Cancel");
  const ControlSpec& list = dialog.controls[0];
  EXPECT_EQ(list.id, 101);
  EXPECT_EQ(list.kind, ControlKind::ListBox);
  EXPECT_EQ(std::vector<int>({list.x, list.y, list.width, list.height}),
            std::vector<int>({5, 5, 250, 170}));
  EXPECT_EQ(list.style, ControlStyle::kMultiColumn | ControlStyle::kExtendedSelect);
  const ControlSpec& ok = dialog.controls[1];
  EXPECT_EQ(ok.id, 1);
  EXPECT_EQ(ok.kind, ControlKind::PushButton);
  EXPECT_EQ(ok.text, "OK");
  EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.width, ok.height}),
            std::vector<int>({96, 180, 65, 14}));
  EXPECT_EQ(ok.style, ControlStyle::kTabStop);
}

}  // namespace
