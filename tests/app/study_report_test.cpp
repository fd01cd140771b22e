// The Report command and the report builder over the scripted window system: what is asked,
// what is computed for every pair, what is written and opened.
#include "app/study_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <fstream>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/pair_run.h"
#include "report/file_digest.h"
#include "report/study_description.h"
#include "resources/knoppen_dialog.h"
#include "stats/agreement/agreement.h"
#include "stats/pair_extraction.h"
#include "stats/pair_statistics.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 12;

// Four named columns; the last has only three numbers, so its pairs have too few points.
// The names hold markup characters and a Latin-1 byte.
std::vector<uint8_t> sheetBytes() {
  Wk1Builder b;
  b.beginningOfFile().range(3, kRows);
  b.labelCell(0, 0, "'Ref<1>").labelCell(1, 0, "'A&B \"new\"").labelCell(2, 0, "'Gluk\xE9");
  b.labelCell(3, 0, "'Sparse");
  for (int16_t r = 1; r <= kRows; ++r) {
    b.numberCell(0, r, r * 1.5);
    b.numberCell(1, r, r * 1.6 + (r % 3) * 0.2);
    b.numberCell(2, r, 20.0 - r + (r % 2) * 0.5);
    if (r <= 3) b.numberCell(3, r, r);
  }
  b.endOfFile();
  return b.bytes;
}

class StudyReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("study");
    sheetPath_ = (dir_ / "LAB.WK1").string();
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

  fs::path dir_;
  std::string sheetPath_;
  ScriptedWindowSystem ws_;
  AppState state_;
};

TEST_F(StudyReportTest, EveryPairIsComputedAsCalcAllComputesIt) {
  select({0, 1, 3});
  state_.settings.maxP = 0.01;
  StudyReportRequest request;
  request.writtenAt = "2026-12-24 08:00:00 +0000";
  ReportContent content;
  std::string reason;
  ASSERT_TRUE(buildStudyReport(ws_, state_, kNoWindow, request, content, reason)) << reason;

  FileDigest digest;
  ASSERT_TRUE(digestFile(sheetPath_, digest, reason));
  EXPECT_EQ(content.header.sha256, digest.sha256);
  EXPECT_EQ(content.header.fileSize, digest.size);
  EXPECT_EQ(content.header.rowCount, kRows);
  EXPECT_EQ(content.header.settings.front().value, "1,2,4");

  ASSERT_EQ(content.pairs.size(), 3u);
  const int expected[][2] = {{1, 2}, {1, 4}, {2, 4}};
  for (size_t i = 0; i < 3; ++i) {
    const ReportPair& pair = content.pairs[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(pair.xNumber, expected[i][0]);
    EXPECT_EQ(pair.yNumber, expected[i][1]);
    // The same pair computed on its own, as the Calculate command would.
    AppState alone;
    alone.worksheet = state_.worksheet;
    PairSample sample;
    Perturbation perturbation;
    PairResult result;
    extractPair(alone.worksheet, sample, perturbation, state_.settings,
                static_cast<int16_t>(pair.xNumber - 1), static_cast<int16_t>(pair.yNumber - 1));
    computePairStatistics(alone.worksheet, sample, state_.settings, result,
                          static_cast<int16_t>(pair.xNumber - 1),
                          static_cast<int16_t>(pair.yNumber - 1));
    EXPECT_EQ(pair.pointCount, sample.pointCount);
    if (pair.pointCount >= 4) {
      EXPECT_EQ(pair.result.slope, result.slope);
      EXPECT_EQ(pair.result.pearsonP, result.pearsonP);
      EXPECT_FALSE(pair.pairGraphSvg.empty());
      EXPECT_FALSE(pair.blandAltmanSvg.empty());
      EXPECT_EQ(pair.listed, result.pearsonP <= 0.01);
      // The agreement figures of the same kept pairs.
      AgreementOptions options;
      const auto n = static_cast<size_t>(sample.pointCount);
      const AgreementResult agreement = analyseAgreement(
          std::span(sample.pointX).first(n), std::span(sample.pointY).first(n), options);
      ASSERT_FALSE(pair.agreement.empty());
      EXPECT_EQ(pair.agreement.front().name, "Deming slope");
      EXPECT_EQ(pair.agreement.front().estimate, agreement.deming.slope.estimate);
      const auto lin = std::find_if(pair.agreement.begin(), pair.agreement.end(),
                                    [](const ReportFigure& f) { return f.name == "Lin's concordance"; });
      ASSERT_NE(lin, pair.agreement.end());
      EXPECT_EQ(lin->high, agreement.concordance.rho.high);
    } else {
      EXPECT_TRUE(pair.pairGraphSvg.empty());
      EXPECT_TRUE(pair.blandAltmanSvg.empty());
      EXPECT_TRUE(pair.agreement.empty());
      EXPECT_FALSE(pair.listed);
    }
  }
  EXPECT_EQ(content.pairs[0].pointCount, kRows);
  EXPECT_TRUE(content.pairs[0].listed);
  EXPECT_EQ(content.pairs[1].pointCount, 3);
  EXPECT_EQ(ws_.svgPicturesDrawn, 2) << "the pair graph and the Bland-Altman graph";
  EXPECT_EQ(content.pairs[0].xName, "Ref<1>");
}

TEST_F(StudyReportTest, SwitchedAxesKeepTheSelectionOrderAndDrawYAsX) {
  select({0, 2});
  state_.settings.switchAxes = 1;
  ReportContent content;
  std::string reason;
  ASSERT_TRUE(buildStudyReport(ws_, state_, kNoWindow, {}, content, reason)) << reason;
  ASSERT_EQ(content.pairs.size(), 1u);
  EXPECT_EQ(content.pairs[0].xNumber, 1);
  EXPECT_EQ(content.pairs[0].yNumber, 3);
  EXPECT_TRUE(content.pairs[0].axesSwitched);
  EXPECT_EQ(state_.layout.xColumn, 2) << "the graph's x is the second column";
}

TEST(ReportPairPlan, EveryPairUpToAHandfulOfColumnsThenEachAgainstTheFirst) {
  using Plan = std::vector<std::pair<int, int>>;
  struct Case {
    int last;
    bool allPairs;
    Plan plan;
  } cases[] = {
      {1, false, {{0, 1}}},
      {2, false, {{0, 1}, {0, 2}, {1, 2}}},
      {5, false, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
      {3, true, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}},
  };
  for (const Case& c : cases) EXPECT_EQ(reportPairPlan(c.last, c.allPairs), c.plan) << c.last;
  EXPECT_EQ(reportPairPlan(kEveryPairUpToColumns - 1, false).size(), 10u);
  EXPECT_EQ(reportPairPlan(59, false).size(), 59u);
  EXPECT_EQ(reportPairPlan(59, true).size(), 1770u);
}

TEST_F(StudyReportTest, WithoutSelectionAColumnOfLabelsIsNeverPaired) {
  Wk1Builder b;
  b.beginningOfFile().range(2, 6);
  b.labelCell(0, 0, "'Sample").labelCell(1, 0, "'Ref").labelCell(2, 0, "'New");
  for (int16_t r = 1; r <= 6; ++r) {
    b.labelCell(0, r, "'S" + std::to_string(r));
    b.numberCell(1, r, r * 2.0);
    b.numberCell(2, r, r * 2.1 + (r % 2) * 0.1);
  }
  ASSERT_TRUE(writeBytesToFile(sheetPath_, b.endOfFile().bytes));
  std::string reason;
  ASSERT_TRUE(readWk1File(sheetPath_, state_.worksheet, reason)) << reason;
  ReportContent content;
  ASSERT_TRUE(buildStudyReport(ws_, state_, kNoWindow, {}, content, reason)) << reason;
  ASSERT_EQ(content.pairs.size(), 1u);
  EXPECT_EQ(content.pairs[0].xNumber, 2);
  EXPECT_EQ(content.header.settings.front().value, "2,3");
}

TEST_F(StudyReportTest, TheDigestIsOfTheBytesThatWereLoaded) {
  const std::vector<uint8_t> loaded = sheetBytes();
  state_.worksheetDigest = {loaded.size(), sha256Hex(std::string(loaded.begin(), loaded.end()))};
  // The file changes after Load: the report still names what was analysed.
  ASSERT_TRUE(writeBytesToFile(sheetPath_, std::vector<uint8_t>(3, 0)));
  select({0, 1});
  ReportContent content;
  std::string reason;
  ASSERT_TRUE(buildStudyReport(ws_, state_, kNoWindow, {}, content, reason)) << reason;
  EXPECT_EQ(content.header.sha256, state_.worksheetDigest.sha256);
  EXPECT_EQ(content.header.fileSize, loaded.size());
}

TEST_F(StudyReportTest, FewerThanTwoSelectedTakesEveryColumnWithNumbers) {
  ReportContent content;
  std::string reason;
  ASSERT_TRUE(buildStudyReport(ws_, state_, kNoWindow, {}, content, reason)) << reason;
  EXPECT_EQ(content.pairs.size(), 6u);
  EXPECT_EQ(content.header.settings.front().value, "1,2,3,4");
}

TEST_F(StudyReportTest, ReportCommandSavesWhereTheUserSaysAndOpensTheBrowser) {
  select({0, 1, 2});
  const std::string chosen = (dir_ / "mine.html").string();
  ws_.saveFileAnswers.push_back({true, chosen, 0});
  // Through the dispatcher, as the panel's button sends it.
  WNDPROC(ws_, state_, 1, {WindowMessage::Kind::Command, CommandId::kReport});

  ASSERT_EQ(ws_.saveFileRequests.size(), 1u);
  EXPECT_EQ(ws_.saveFileRequests[0].initialPath, (dir_ / "LAB.html").string());
  EXPECT_FALSE(ws_.saveFileRequests[0].fileMustExist);
  ASSERT_EQ(ws_.browserOpened, std::vector<std::string>{chosen});
  // Whether or not the browser shows it, the user is told where the report is.
  ASSERT_EQ(ws_.messageBoxes.size(), 1u);
  EXPECT_EQ(ws_.messageBoxes[0].text, "Report saved as " + chosen);
  const std::string page = fileText(chosen);
  EXPECT_NE(page.find("<td>Ref&lt;1&gt;</td><td>A&amp;B &quot;new&quot;</td>"),
            std::string::npos);
  EXPECT_NE(page.find("Gluk&#xE9;"), std::string::npos);
  EXPECT_EQ(page.find("Gluk\xE9"), std::string::npos);
  EXPECT_TRUE(std::regex_search(page, std::regex("<th>Written</th><td>\\d{4}-\\d\\d-\\d\\d "
                                                 "\\d\\d:\\d\\d:\\d\\d [+-]\\d{4}</td>")));
  EXPECT_NE(page.find("<th>Program</th><td>Velmora "), std::string::npos);
  EXPECT_EQ(page.find("<th>Command</th>"), std::string::npos) << "no command line on the desktop";
}

TEST_F(StudyReportTest, TheStudyKeptBesideTheWorksheetIsTheReportsOwn) {
  const std::string study = R"({"studyId": "GLU-9", "approver": "C. Approver"})";
  ASSERT_TRUE(writeBytesToFile(studyFileBeside(sheetPath_),
                               std::vector<uint8_t>(study.begin(), study.end())));
  select({0, 1});
  ws_.saveFileAnswers.push_back({true, (dir_ / "s.html").string(), 0});
  runReport(ws_, state_, 1);
  // Only the box that says where the report is.
  ASSERT_EQ(ws_.messageBoxes.size(), 1u);
  EXPECT_EQ(ws_.messageBoxes[0].text, "Report saved as " + (dir_ / "s.html").string());
  ws_.messageBoxes.clear();
  const std::string page = fileText(dir_ / "s.html");
  EXPECT_NE(page.find("<tr><th>Study ID</th><td>GLU-9</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Approved by</th><td>C. Approver</td>"), std::string::npos);

  // A damaged description is named in a box, and the report is written without it.
  const std::string damaged = R"({"studyId": 9})";
  ASSERT_TRUE(writeBytesToFile(studyFileBeside(sheetPath_),
                               std::vector<uint8_t>(damaged.begin(), damaged.end())));
  ws_.saveFileAnswers.push_back({true, (dir_ / "t.html").string(), 0});
  runReport(ws_, state_, 1);
  ASSERT_EQ(ws_.messageBoxes.size(), 2u);
  EXPECT_NE(ws_.messageBoxes[0].text.find("studyId is not a text"), std::string::npos);
  EXPECT_EQ(ws_.messageBoxes[1].text, "Report saved as " + (dir_ / "t.html").string());
  EXPECT_TRUE(fs::exists(dir_ / "t.html"));
}

TEST_F(StudyReportTest, CancelledDialogWritesNothing) {
  select({0, 1});
  runReport(ws_, state_, 1);
  EXPECT_EQ(ws_.saveFileRequests.size(), 1u);
  EXPECT_TRUE(ws_.browserOpened.empty());
  EXPECT_FALSE(fs::exists(dir_ / "LAB.html"));
}

TEST_F(StudyReportTest, WithoutWorksheetOnlyBeeps) {
  state_.flags.dataLoaded = 0;
  runReport(ws_, state_, 1);
  EXPECT_EQ(ws_.beeps, std::vector<BeepKind>{BeepKind::One});
  EXPECT_TRUE(ws_.saveFileRequests.empty());
}

TEST_F(StudyReportTest, FailuresAreToldInABox) {
  select({0, 1});
  struct Case {
    const char* what;
    std::string target;
    bool browserStarts;
    const char* title;
    const char* text;
  } cases[] = {
      {"folder missing", (dir_ / "none" / "x.html").string(), true, "Output error",
       "x.html: No such file or directory"},
      {"no browser", (dir_ / "x.html").string(), false, kProgramTitle,
       "x.html\nThe browser could not be started to show it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ws_.messageBoxes.clear();
    ws_.browserStarts = c.browserStarts;
    ws_.saveFileAnswers.push_back({true, c.target, 0});
    runReport(ws_, state_, 1);
    ASSERT_EQ(ws_.messageBoxes.size(), 1u);
    EXPECT_EQ(ws_.messageBoxes[0].title, c.title);
    EXPECT_NE(ws_.messageBoxes[0].text.find(c.text), std::string::npos)
        << ws_.messageBoxes[0].text;
  }
}

TEST_F(StudyReportTest, WorksheetFileGoneSinceLoadIsTold) {
  select({0, 1});
  fs::remove(sheetPath_);
  ws_.saveFileAnswers.push_back({true, (dir_ / "x.html").string(), 0});
  runReport(ws_, state_, 1);
  ASSERT_EQ(ws_.messageBoxes.size(), 1u);
  EXPECT_NE(ws_.messageBoxes[0].text.find("cannot read " + sheetPath_ + " again"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "x.html"));
}

// Draws as the scripted window system does, from any thread. The first pictures take longest,
// so that the pairs after them are done first and the page must wait for the earlier ones; a
// picture that shows the text failOn cannot be drawn.
class ThreadedPictures : public ScriptedWindowSystem {
 public:
  explicit ThreadedPictures(std::string failOn = {}) : failOn_(std::move(failOn)) {}
  bool drawSvgPicture(int width, int height, const std::function<void(Surface&)>& draw,
                      std::string& svg) override {
    const int call = calls_++;
    if (call < 3) std::this_thread::sleep_for(std::chrono::milliseconds(60 * (3 - call)));
    const std::lock_guard lock(mutex_);
    return ScriptedWindowSystem::drawSvgPicture(width, height, draw, svg) &&
           (failOn_.empty() || svg.find(failOn_) == std::string::npos);
  }
  bool drawsSvgPicturesOnAnyThread() const override { return true; }

 private:
  std::atomic<int> calls_{0};
  std::mutex mutex_;
  std::string failOn_;
};

// Five columns of 12 rows; the fourth has only three numbers, so its pairs have too few points.
std::vector<uint8_t> fiveColumnSheet() {
  Wk1Builder b;
  b.beginningOfFile().range(4, kRows);
  const char* const names[] = {"'Ref", "'A", "'B", "'Sparse", "'Cee"};
  for (int16_t c = 0; c < 5; ++c) b.labelCell(c, 0, names[c]);
  for (int16_t r = 1; r <= kRows; ++r) {
    b.numberCell(0, r, r * 1.5);
    b.numberCell(1, r, r * 1.6 + (r % 3) * 0.2);
    b.numberCell(2, r, 20.0 - r + (r % 2) * 0.5);
    if (r <= 3) b.numberCell(3, r, r);
    b.numberCell(4, r, r * 1.45 + (r % 4) * 0.3 + (r == 7 ? 9.0 : 0.0));
  }
  return b.endOfFile().bytes;
}

struct StreamedCase {
  const char* what;
  int threads;
  int16_t switchAxes, percent;
};

class StreamedReport : public ::testing::TestWithParam<StreamedCase> {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("streamed");
    sheetPath_ = (dir_ / "FIVE.WK1").string();
    ASSERT_TRUE(writeBytesToFile(sheetPath_, fiveColumnSheet()));
  }
  // The worksheet loaded afresh, every pair of its columns asked for.
  std::unique_ptr<AppState> loaded() {
    auto state = std::make_unique<AppState>();
    std::string reason;
    EXPECT_TRUE(readWk1File(sheetPath_, state->worksheet, reason)) << reason;
    state->flags.dataLoaded = 1;
    state->flags.currentFileName = sheetPath_;
    state->settings.switchAxes = GetParam().switchAxes;
    state->settings.percentDifferences = GetParam().percent;
    for (int16_t c = 0; c < 5; ++c) state->worksheet.selection[static_cast<size_t>(c)] = c;
    return state;
  }
  StudyReportRequest request() const {
    StudyReportRequest r;
    r.writtenAt = "2026-12-24 08:00:00 +0000";
    r.program = "Velmora test";
    r.threads = GetParam().threads;
    r.allPairs = true;
    return r;
  }
  // The files of the folder but the worksheet.
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != "FIVE.WK1") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
  std::string sheetPath_;
};

TEST_P(StreamedReport, ThePageIsTheOnePairAfterTheOtherPageWhateverTheThreads) {
  ScriptedWindowSystem oneByOne;
  ReportContent content;
  std::string reason;
  auto reference = loaded();
  ASSERT_TRUE(buildStudyReport(oneByOne, *reference, kNoWindow, request(), content, reason))
      << reason;
  ASSERT_EQ(content.pairs.size(), 10u);
  const std::string expected = htmlReport(content);

  ThreadedPictures ws;
  auto state = loaded();
  const std::string out = (dir_ / "study.html").string();
  std::vector<int> told;
  StudyReportRequest threaded = request();
  const std::thread::id caller = std::this_thread::get_id();
  threaded.progress = [&](int done, int total) {
    EXPECT_EQ(total, 10);
    EXPECT_EQ(std::this_thread::get_id(), caller) << "progress is told on the calling thread";
    told.push_back(done);
    return true;
  };
  ReportContent figures;
  ASSERT_TRUE(writeStudyReport(ws, *state, kNoWindow, threaded, out, reason, &figures))
      << reason;
  const std::string page = fileText(out);
  ASSERT_EQ(page.size(), expected.size());
  EXPECT_TRUE(page == expected) << "the first difference at byte "
                                << std::mismatch(page.begin(), page.end(), expected.begin())
                                           .first - page.begin();
  EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The program's records are those of the last pair, as the one-by-one run leaves them.
  EXPECT_EQ(state->layout.xColumn, reference->layout.xColumn);
  EXPECT_EQ(state->layout.yColumn, reference->layout.yColumn);
  EXPECT_EQ(state->result.nPairs, reference->result.nPairs);
  EXPECT_EQ(state->sample.pointCount, reference->sample.pointCount);
  EXPECT_EQ(state->desktop.agreement.size(), reference->desktop.agreement.size());
  ASSERT_EQ(figures.pairs.size(), 10u);
  EXPECT_EQ(figures.pairs[9].xNumber, 4);
  EXPECT_EQ(figures.pairs[9].yNumber, 5);
  EXPECT_EQ(written(), std::vector<std::string>{"study.html"});
}

TEST_P(StreamedReport, ACancelledOrFailedReportLeavesTheEarlierFileAndNoOther) {
  const std::string out = (dir_ / "study.html").string();
  struct Stop {
    const char* what;
    int cancelAt;        // the progress answers false at this pair; -1 never
    const char* failOn;  // the pictures that show this cannot be drawn
    const char* reason;
  } stops[] = {
      {"cancelled at the first pair", 0, "", "cancelled"},
      {"cancelled at the sixth pair", 5, "", "cancelled"},
      {"cancelled at the last pair", 9, "", "cancelled"},
      {"the fifth column's graphs fail", -1, "Cee",
       "the graphs of columns 1 and 5 could not be drawn"},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    ASSERT_TRUE(writeBytesToFile(out, {'o', 'l', 'd'}));
    ThreadedPictures ws(stop.failOn);
    auto state = loaded();
    StudyReportRequest r = request();
    r.progress = [&stop](int done, int) { return done != stop.cancelAt; };
    std::string reason;
    EXPECT_FALSE(writeStudyReport(ws, *state, kNoWindow, r, out, reason));
    EXPECT_EQ(reason, stop.reason);
    EXPECT_EQ(fileText(out), "old");
    EXPECT_EQ(written(), std::vector<std::string>{"study.html"}) << "no part of the page is left";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Threads, StreamedReport,
    ::testing::Values(StreamedCase{"one thread", 1, 0, 0}, StreamedCase{"two threads", 2, 0, 0},
                      StreamedCase{"four threads, axes switched", 4, 1, 0},
                      StreamedCase{"three threads, percent differences", 3, 0, 1},
                      StreamedCase{"as many as pairs", 10, 0, 0}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(ReportButton, SitsBelowEveryOtherControlWithItsOwnIdAndAccelerator) {
  const DialogTemplate& panel = knoppenDialog();
  const ControlSpec* report = nullptr;
  int lowestEnd = 0;
  for (const ControlSpec& control : panel.controls) {
    if (control.id == CommandId::kReport) {
      report = &control;
      continue;
    }
    lowestEnd = std::max(lowestEnd, control.y + control.height);
    EXPECT_NE(control.id, CommandId::kReport);
    const size_t amp = control.text.find('&');
    if (amp != std::string::npos && amp + 1 < control.text.size()) {
      EXPECT_NE(std::toupper(static_cast<unsigned char>(control.text[amp + 1])), 'R')
          << control.text;
    }
  }
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->text, "&Report");
  EXPECT_EQ(report->kind, ControlKind::PushButton);
  EXPECT_GT(report->y, lowestEnd) << "a row of its own below the others";
  EXPECT_LE(report->y + report->height, panel.height);
}

}  // namespace
