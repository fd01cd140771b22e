// The Study dialog of the Report command over the scripted window system: what it shows,
// what an OK keeps beside the worksheet, and that a Cancel ends the command.
#include "app/study_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/study_report.h"
#include "report/study_description.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

namespace fs = std::filesystem;

// A column of sample labels, then three numeric columns.
std::vector<uint8_t> sheetBytes() {
  Wk1Builder b;
  b.beginningOfFile().range(3, 10);
  b.labelCell(0, 0, "'Sample").labelCell(1, 0, "'Ref").labelCell(2, 0, "'New");
  b.labelCell(3, 0, "'Other");
  for (int16_t r = 1; r <= 10; ++r) {
    b.labelCell(0, r, "'S" + std::to_string(r));
    b.numberCell(1, r, r * 1.5);
    b.numberCell(2, r, r * 1.6 + (r % 3) * 0.2);
    b.numberCell(3, r, 20.0 - r);
  }
  b.endOfFile();
  return b.bytes;
}

StudyDescription readBack(const std::string& path) {
  StudyDescription study;
  std::string reason;
  EXPECT_TRUE(readStudyDescription(fileText(path), study, reason)) << reason;
  return study;
}

class StudyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("study-dialog");
    sheetPath_ = (dir_ / "LAB.WK1").string();
    keptPath_ = studyFileBeside(sheetPath_);
    ASSERT_TRUE(writeBytesToFile(sheetPath_, sheetBytes()));
    std::string reason;
    ASSERT_TRUE(readWk1File(sheetPath_, state_.worksheet, reason)) << reason;
    state_.flags.dataLoaded = 1;
    state_.flags.currentFileName = sheetPath_;
    state_.flags.startDirectory = dir_.string();
  }

  void select(const std::vector<int16_t>& columns) {
    for (size_t k = 0; k < columns.size(); ++k) state_.worksheet.selection[k] = columns[k];
  }

  void keep(const std::string& text) {
    ASSERT_TRUE(writeBytesToFile(keptPath_, std::vector<uint8_t>(text.begin(), text.end())));
  }

  fs::path dir_;
  std::string sheetPath_, keptPath_;
  ScriptedWindowSystem ws_;
  AppState state_;
};

TEST_F(StudyDialogTest, ShowsTheKeptDescriptionForTheReportsColumns) {
  keep(R"({"studyId": "GLU-9", "analyte": "Glucose", "units": "mmol/L",
           "procedures": [{"column": 2, "name": "Hexokinase", "reagentLot": "L7"},
                          {"column": 4, "name": "Kept aside"}]})");
  select({1, 2});
  runReport(ws_, state_, 1);
  ASSERT_EQ(ws_.studyFormsShown.size(), 1u);
  const StudyForm& form = ws_.studyFormsShown[0];
  EXPECT_EQ(form.studyId, "GLU-9");
  EXPECT_EQ(form.analyte, "Glucose");
  EXPECT_EQ(form.units, "mmol/L");
  EXPECT_EQ(form.title, "");
  ASSERT_EQ(form.columns.size(), 2u);
  EXPECT_EQ(form.columns[0].column, 2);
  EXPECT_EQ(form.columns[0].heading, "Column 2  Ref  comparative (x)");
  EXPECT_EQ(form.columns[0].name, "Hexokinase");
  EXPECT_EQ(form.columns[0].reagentLot, "L7");
  EXPECT_EQ(form.columns[1].heading, "Column 3  New  candidate (y)");
  EXPECT_EQ(form.columns[1].name, "") << "a column the description names no procedure for";
}

// The role each heading names is the one the page's procedures table gives the column: with
// two or three columns every pair is taken, and switched axes make the later column of each
// pair the comparative method.
TEST_F(StudyDialogTest, HeadingsNameTheRolesThePageGives) {
  struct Case {
    std::vector<int16_t> selection;
    bool switched;
    std::vector<std::string> roles;
  };
  const std::string x = "comparative (x)", y = "candidate (y)";
  const Case cases[] = {
      {{1, 2}, false, {x, y}},
      {{1, 2}, true, {y, x}},
      {{1, 2, 3}, false, {x, x, y}},
      {{1, 2, 3}, true, {y, x, x}},
      {{3, 1}, false, {x, y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.selection) + (c.switched ? " switched" : ""));
    std::fill(state_.worksheet.selection.begin(), state_.worksheet.selection.end(), 0);
    select(c.selection);
    state_.settings.switchAxes = c.switched ? 1 : 0;
    const fs::path out = dir_ / "roles.html";
    ws_.studyFormsShown.clear();
    ws_.saveFileAnswers.push_back({true, out.string(), 0});
    runReport(ws_, state_, 1);
    ASSERT_EQ(ws_.studyFormsShown.size(), 1u);
    const StudyForm& form = ws_.studyFormsShown[0];
    ASSERT_EQ(form.columns.size(), c.roles.size());
    const std::string page = fileText(out);
    const size_t table = page.find("<table class=\"procedures\">");
    ASSERT_NE(table, std::string::npos);
    for (size_t k = 0; k < c.roles.size(); ++k) {
      const std::string& heading = form.columns[k].heading;
      ASSERT_GE(heading.size(), c.roles[k].size());
      EXPECT_EQ(heading.substr(heading.size() - c.roles[k].size()), c.roles[k]) << heading;
      // The page's row of the same column.
      const std::string cell = "<tr><td>" + std::to_string(form.columns[k].column) + ", ";
      const size_t row = page.find(cell, table);
      ASSERT_NE(row, std::string::npos) << cell;
      const size_t role = page.find("</td><td>", row) + 9;
      EXPECT_EQ(page.substr(role, c.roles[k].size()), c.roles[k]) << heading;
    }
    fs::remove(out);
  }
}

TEST_F(StudyDialogTest, WithoutASelectionTheNumericColumnsAreShown) {
  std::vector<int> shown = reportColumnNumbers(state_.worksheet);
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4})) << "the label column is never paired";
  select({3, 1});
  shown = reportColumnNumbers(state_.worksheet);
  EXPECT_EQ(shown, (std::vector<int>{4, 2}));
}

TEST_F(StudyDialogTest, ComesBeforeTheSaveDialogAndItsOkFeedsTheReport) {
  select({1, 2});
  bool saveAskedBefore = true;
  ws_.studyAnswers.push_back([&](StudyForm& form) {
    saveAskedBefore = !ws_.saveFileRequests.empty();
    form.studyId = "  GLU-10 ";
    form.approver = "C. Approver";
    form.columns[1].name = "Glucose oxidase";
    form.columns[1].instrument = "Analyser B";
    return true;
  });
  ws_.saveFileAnswers.push_back({true, (dir_ / "r.html").string(), 0});
  runReport(ws_, state_, 1);
  EXPECT_FALSE(saveAskedBefore);
  // Only the box that says where the report is.
  ASSERT_EQ(ws_.messageBoxes.size(), 1u);
  EXPECT_EQ(ws_.messageBoxes[0].text, "Report saved as " + (dir_ / "r.html").string());
  const std::string page = fileText(dir_ / "r.html");
  EXPECT_NE(page.find("<tr><th>Study ID</th><td>GLU-10</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Approved by</th><td>C. Approver</td>"), std::string::npos);
  EXPECT_NE(page.find("Glucose oxidase"), std::string::npos);

  const StudyDescription kept = readBack(keptPath_);
  EXPECT_EQ(kept.studyId, "GLU-10") << "kept without the blanks around it";
  ASSERT_EQ(kept.procedures.size(), 1u);
  EXPECT_EQ(kept.procedures[0].column, 3);
  EXPECT_EQ(kept.procedures[0].instrument, "Analyser B");

  // The next report starts from what was kept.
  ws_.saveFileAnswers.push_back({true, (dir_ / "s.html").string(), 0});
  runReport(ws_, state_, 1);
  ASSERT_EQ(ws_.studyFormsShown.size(), 2u);
  EXPECT_EQ(ws_.studyFormsShown[1].approver, "C. Approver");
  EXPECT_EQ(ws_.studyFormsShown[1].columns[1].name, "Glucose oxidase");
}

TEST_F(StudyDialogTest, CancelAsksForNoFileAndKeepsNothing) {
  keep(R"({"title": "Before"})");
  select({1, 2});
  ws_.studyAnswers.push_back([](StudyForm& form) {
    form.title = "After";
    return false;
  });
  ws_.saveFileAnswers.push_back({true, (dir_ / "r.html").string(), 0});
  runReport(ws_, state_, 1);
  EXPECT_TRUE(ws_.saveFileRequests.empty());
  EXPECT_FALSE(fs::exists(dir_ / "r.html"));
  EXPECT_TRUE(ws_.browserOpened.empty());
  EXPECT_EQ(readBack(keptPath_).title, "Before");
}

// What an OK leaves beside the worksheet, by what was there and what the user did.
TEST_F(StudyDialogTest, OkKeepsTheDescriptionWhenItChanged) {
  struct Case {
    const char* what;
    std::optional<std::string> before;  // the file's text; none: no file
    std::function<void(StudyForm&)> edit;
    std::optional<std::string> after;   // the file's text afterwards; none: no file
    size_t boxes;
  };
  const std::string damaged = R"({"studyId": 9})";
  const std::string named = R"({"title": "Kept", "procedures": [{"column": 4, "name": "Other"}]})";
  const Case cases[] = {
      {"nothing entered, no file", std::nullopt, [](StudyForm&) {}, std::nullopt, 0},
      {"blanks only, no file", std::nullopt,
       [](StudyForm& f) {
         f.site = "   ";
         f.columns[0].reagentLot = " ";
       },
       std::nullopt, 0},
      {"unchanged file", named, [](StudyForm&) {}, named, 0},
      {"damaged file, nothing entered", damaged, [](StudyForm&) {}, damaged, 1},
      {"damaged file, an entry replaces it", damaged, [](StudyForm& f) { f.site = "Lab 2"; },
       std::string("{\n  \"site\": \"Lab 2\"\n}\n"), 1},
      {"a column's procedure added, another column's kept", named,
       [](StudyForm& f) { f.columns[0].name = "Ref method"; },
       std::string(), 0},
      {"every field cleared", R"({"title": "Old"})", [](StudyForm& f) { f.title.clear(); },
       std::string("{}\n"), 0},
  };
  select({1, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(keptPath_);
    if (c.before) keep(*c.before);
    ws_.messageBoxes.clear();
    ws_.studyAnswers.push_back([&c](StudyForm& form) {
      c.edit(form);
      return true;
    });
    ws_.saveFileAnswers.push_back({true, (dir_ / "r.html").string(), 0});
    runReport(ws_, state_, 1);
    // The boxes of the case, then the one that says where the report is.
    ASSERT_EQ(ws_.messageBoxes.size(), c.boxes + 1);
    EXPECT_EQ(ws_.messageBoxes.back().text, "Report saved as " + (dir_ / "r.html").string());
    EXPECT_TRUE(fs::exists(dir_ / "r.html")) << "the report goes on";
    ASSERT_EQ(fs::exists(keptPath_), c.after.has_value());
    if (!c.after) continue;
    if (!c.after->empty()) {
      EXPECT_EQ(fileText(keptPath_), *c.after);
      continue;
    }
    const StudyDescription kept = readBack(keptPath_);
    EXPECT_EQ(kept.title, "Kept");
    ASSERT_EQ(kept.procedures.size(), 2u);
    EXPECT_EQ(kept.procedures[0].column, 2);
    EXPECT_EQ(kept.procedures[0].name, "Ref method");
    EXPECT_EQ(kept.procedures[1].column, 4);
    EXPECT_EQ(kept.procedures[1].name, "Other");
  }
}

TEST_F(StudyDialogTest, ADescriptionThatCannotBeKeptIsToldAndTheReportGoesOn) {
  fs::create_directory(keptPath_);
  select({1, 2});
  ws_.studyAnswers.push_back([](StudyForm& form) {
    form.studyId = "GLU-11";
    return true;
  });
  ws_.saveFileAnswers.push_back({true, (dir_ / "r.html").string(), 0});
  runReport(ws_, state_, 1);
  // Then the box that says where the report is.
  ASSERT_EQ(ws_.messageBoxes.size(), 3u);
  EXPECT_EQ(ws_.messageBoxes[2].text, "Report saved as " + (dir_ / "r.html").string());
  EXPECT_NE(ws_.messageBoxes[0].text.find("is not used"), std::string::npos);
  EXPECT_NE(ws_.messageBoxes[1].text.find("The study description was not kept as " + keptPath_),
            std::string::npos)
      << ws_.messageBoxes[1].text;
  EXPECT_TRUE(fs::is_directory(keptPath_));
  EXPECT_NE(fileText(dir_ / "r.html").find("GLU-11"), std::string::npos);
}

}  // namespace
