// The study report of the selected columns: every pair as Calc All runs it, with its graphs
// and figures, written as one self-contained HTML page. The desktop's Report command and
// velmora-batch report share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/window_system.h"
#include "report/html_report.h"

struct StudyReportRequest {
  std::string commandLine;  // as typed, for the header; empty from the desktop
  std::string writtenAt;    // local date and time
  std::string program;      // name and version
  int graphWidth = 1024, graphHeight = 768;  // surface of every graph
  std::vector<ReportSetting> extraSettings;  // options beyond the panel's, listed after them
  // Told before each pair (done of total); answering false stops the report, which then
  // fails with the reason "cancelled". Null: the report runs to its end.
  std::function<bool(int done, int total)> progress;
};

// Above this many pairs, a report of every pair (nothing selected) asks first.
inline constexpr int kReportPairsAskAbove = 36;

// The options of the panel that shape a report, named as the command line names them with
// the panel's label, in the panel's order.
std::vector<ReportSetting> reportSettings(const AnalysisSettings& settings,
                                          const std::vector<int>& columnNumbers);

// The page's content: the worksheet file of state.flags.currentFileName with its size and
// SHA-256, the options, and every pair a < b of the selected variables (every column up to
// the last labelled one when fewer than two are selected, which then become the selection)
// extracted and computed as Calc All does, its graphs drawn through ws. The current pair's
// records are left as the last pair leaves them. False, with the reason, when the worksheet
// file cannot be read again or a graph cannot be drawn.
bool buildStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, ReportContent& content,
                      std::string& reason);

// Builds the report and writes the page to path (never half-written). False, with the
// reason, when it could not be made or written; an earlier file at path is then kept.
bool writeStudyReport(WindowSystem& ws, AppState& state, WindowHandle owner,
                      const StudyReportRequest& request, const std::string& path,
                      std::string& reason);

// The program's name and version as the report names them: Velmora 1.2 (Sep 21 1998).
std::string reportProgramText();

// The local date and time now, as the report's header shows it: 2026-12-24 08:03:12 +0000.
std::string localTimeText();

// The report's file name proposed for a worksheet: its name with the extension .html, in
// the directory given.
std::string proposedReportPath(const std::string& worksheetPath, const std::string& directory);

// The Report command: beeps without a worksheet; otherwise asks where to save the report of
// the selected columns (proposing the worksheet's name in the start directory), writes it
// and opens it in the system's browser. A failure is told in a box.
void runReport(WindowSystem& ws, AppState& state, WindowHandle owner);
