// The study report of the selected columns: every pair as Calc All runs it, with its graphs
// and figures, written as one self-contained HTML page. The desktop's Report command and
// velmora-batch report share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "core/safe_output.h"
#include "platform/window_system.h"
#include "report/html_report.h"

// The surface of the report's graphs. A graph's text is 1/40 of its surface high, and a
// printed pair page sets two graphs side by side across A4 (190 mm between the page's
// margins, 93.4 mm each): 1120 units high in 1024 wide make that text 28/1024 of 93.4 mm,
// 2.55 mm or 7.2 pt.
inline constexpr int kReportGraphWidth = 1024, kReportGraphHeight = 1120;

struct StudyReportRequest {
  std::string commandLine;  // as typed, for the header; empty from the desktop
  std::string writtenAt;    // local date and time
  std::string program;      // name and version
  int graphWidth = kReportGraphWidth, graphHeight = kReportGraphHeight;  // of every graph
  std::vector<ReportSetting> extraSettings;  // options beyond the panel's, listed after them
  // Told before each pair (done of total), on the calling thread; answering false stops the
  // report, which then fails with the reason "cancelled". Null: the report runs to its end.
  std::function<bool(int done, int total)> progress;
  // Threads that make the written page's pairs: 0 one per hardware thread up to
  // kReportThreadsAtMost, 1 one pair after the other on the calling thread. The page is the
  // same bytes with any number. A window system that draws its pictures on its own thread only
  // makes them there.
  int threads = 0;
  bool allPairs = false;  // every pair of the columns, however many there are
  StudyDescription study;  // what the study is, as the page names it
  PrimaryMethod primary = PrimaryMethod::kDeming;  // the line of the findings and summary
};

// The threads a report takes when none are asked for. Each thread holds its pair's pictures
// (about 5 MB at 4095 points) and its own records; beyond about ten threads a report of a
// large sheet gains little time and grows past 200 MiB.
inline constexpr int kReportThreadsAtMost = 10;

// Above this many pairs, a report that takes every pair (nothing selected, or every pair asked
// for) asks first.
inline constexpr int kReportPairsAskAbove = 36;

// Up to this many columns a report pairs every two of them; with more, each column is paired
// with the first (the comparative method), unless every pair is asked for.
inline constexpr int kEveryPairUpToColumns = 5;

// The pairs (a, b) of selection entries 0..last that a report takes, in Calc All order: every
// a < b when allPairs or when last + 1 <= kEveryPairUpToColumns, else (0, b) for each b > 0.
std::vector<std::pair<int, int>> reportPairPlan(int last, bool allPairs);

// Selects the columns up to the last labelled one that hold a number below their label, in
// order: a column of sample labels is never paired. False when fewer than two hold numbers.
bool selectNumericColumns(Worksheet& sheet);

// The options of the panel that shape a report, named as the command line names them with
// the panel's label, in the panel's order.
std::vector<ReportSetting> reportSettings(const AnalysisSettings& settings,
                                          const std::vector<int>& columnNumbers);

// The page's content: the worksheet with the size and SHA-256 of the bytes it was read from
// (state.worksheetDigest; read from state.flags.currentFileName when that is empty), the
// options, and the pairs of reportPairPlan over the selected variables (the columns that hold
// numbers when fewer than two are selected, which then become the selection) extracted and
// computed as Calc All does, their graphs drawn through ws. The current pair's records are
// left as the last pair leaves them. False, with the reason, when fewer than two columns hold
// numbers, the worksheet file cannot be read or a graph cannot be drawn.
bool buildStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, ReportContent& content,
                      std::string& reason);

// Builds the report and writes the page to path (never half-written), the page that
// htmlReport makes of buildStudyReport's content. The pairs are made on the request's threads,
// each pair's section written once it and those before it are done, so that the memory it
// takes does not grow with the number of pairs (standard output and other files that are
// written directly get the page whole, at the end). False, with the reason, when it could not
// be made or written, or was cancelled; an earlier file at path is then kept, and no part of
// the page is left. The current pair's records are left as the last pair leaves them. When
// figures is given it gets the page's content without the pairs' graphs and rows; when
// outputFailure is given and the page could not be written, it gets why.
bool writeStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, const std::string& path,
                      std::string& reason, ReportContent* figures = nullptr,
                      OutputFailure* outputFailure = nullptr);

// The program's name and build as the report names them:
// Velmora 1.2 (built 2027-01-03, revision 0123456789ab).
std::string reportProgramText();

// The local date and time now, as the report's header shows it: 2026-12-24 08:03:12 +0000.
std::string localTimeText();

// The report's file name proposed for a worksheet: its name with the extension .html, in
// the directory given.
std::string proposedReportPath(const std::string& worksheetPath, const std::string& directory);

// The study description kept beside the worksheet (studyFileBeside), or an empty one when
// there is none. False, with the reason, when the file exists but cannot be read as one.
bool readStudyBeside(const std::string& worksheetPath, StudyDescription& study,
                     std::string& reason);

// The Report command: beeps without a worksheet; otherwise shows the Study dialog
// (askStudyDescription; a cancel ends the command), asks where to save the report of the
// selected columns (proposing the worksheet's name in the start directory), writes it and
// opens it in the system's browser. A failure is told in a box.
void runReport(WindowSystem& ws, AppState& state, WindowHandle owner);
