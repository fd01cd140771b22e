// The study report: one self-contained HTML page for a method comparison, to be filed with a
// laboratory's validation records. It names the worksheet (size and SHA-256), when and by
// which program it was written and every option used; it shows the Calc All table of the
// test mode with the full column names, every figure of every pair in machine-readable form,
// and per pair the graphs and the agreement figures. The markup is XHTML-compatible HTML (it
// parses as XML and as HTML alike), in ASCII, with the styles and the graphs (inline SVG) in
// the page and no reference to anything outside it. Printed, each pair takes a page of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis_settings.h"
#include "report/study_description.h"
#include "report/study_findings.h"
#include "stats/agreement/agreement.h"
#include "stats/pair_result.h"
#include "worksheet/worksheet.h"

struct ReportSetting {
  std::string name;   // the option as the command line names it, with the panel's label
  std::string value;  // as the option holds it
};

struct ReportHeader {
  std::string worksheetName;  // the file as the user named it
  uint64_t fileSize = 0;      // bytes
  std::string sha256;         // 64 hexadecimal digits
  int rowCount = 0;           // data rows (the last row holding a number)
  int columnCount = 0;        // columns of the worksheet's range
  std::string writtenAt;      // local date and time, ISO 8601 with the UTC offset
  std::string program;        // program name and version
  std::string commandLine;    // as typed; empty when the report came from the desktop
  std::vector<ReportSetting> settings;  // every option used, in a fixed order
};

// One figure of the agreement analyses: an estimate with its 95 % limits and the number of
// points it rests on. Limits that a method does not give are NaN.
struct ReportFigure {
  std::string name;     // "Deming slope", "Bland-Altman bias", ...
  double estimate = 0, low = 0, high = 0;
  int n = 0;
  std::string note;     // a verdict or the method's detail ("linearity not rejected")
};

// A row of a pair's raw data: a worksheet row with a number in either cell.
struct ReportRow {
  int row = 0;          // 1-based worksheet row (row 1 holds the labels)
  std::string label;    // the row's sample label, as shown; empty without one
  double x = 0, y = 0;  // the cells as the worksheet holds them, kEmptyCell for no number
  std::string leftOut;  // why the row is not among the pairs analysed; empty when it is
  bool kept = false;    // extraction kept it (a row the outlier test excluded afterwards too)
};

struct ReportPair {
  int xNumber = 0, yNumber = 0;   // 1-based worksheet columns, in the selection's order
  std::string xName, yName;       // the columns' names as shown (without the label prefix)
  bool axesSwitched = false;      // the pair was run with yNumber as x
  int pointCount = 0;             // kept pairs
  PairResult result;              // meaningful when pointCount >= 4
  bool listed = false;            // the Calc All table has a row for it (n > 3, p <= max p)
  std::string pairGraphSvg;       // SVG document of the pair graph; empty: none drawn
  std::string blandAltmanSvg;     // SVG document of the difference plot; empty: none drawn
  // The graph above already holds the markup the page shows (inlineReportGraph), not a document.
  bool pairGraphInline = false, blandAltmanInline = false;
  std::vector<ReportFigure> agreement;  // empty: no agreement analysis was made
  std::vector<ReportRow> rows;          // the pair's rows in worksheet order
  AgreementResult analysis;             // the analyses behind agreement (n 0: none made)
};

struct ReportContent {
  ReportHeader header;
  StudyDescription study;                // what the study is; empty fields are lines to fill
  TestMode testMode = TestMode::Regression;
  std::vector<std::string> modeLegend;   // the results file's legend lines for the mode
  bool percent = false;                  // differences also as percentages of the mean
  PrimaryMethod primary = PrimaryMethod::kDeming;  // the line the findings and summary use
  std::vector<ReportPair> pairs;         // in Calc All order
};

// Fewer kept pairs than this leave a pair without statistics or graphs.
inline constexpr int kFewestReportPoints = 4;

// The whole page.
std::string htmlReport(const ReportContent& content);

// The page in its parts, in order, for a writer that streams it: the opening, every pair's
// section, the raw data's opening, every pair's raw data and the closing; together they are
// htmlReport's bytes. The opening takes every pair's figures but none of their graphs or rows
// (content.pairs may leave them empty); a pair's parts take that pair whole (its index in
// content.pairs, which gives the pairs' count) and append nothing of any other, so they can be
// made for different pairs at once.
void appendReportOpening(std::string& out, const ReportContent& content);
void appendReportPair(std::string& out, const ReportContent& content, const ReportPair& pair,
                      size_t index);
void appendRawDataOpening(std::string& out);
void appendRawDataPair(std::string& out, const ReportContent& content, const ReportPair& pair,
                       size_t index);
void appendReportClosing(std::string& out, const ReportContent& content);

// Replaces the pair's graph document (the Bland-Altman graph's, or the pair graph's) by the
// markup the page shows of it, so that its document need not be kept until the page is made.
void inlineReportGraph(ReportPair& pair, bool blandAltman);

// An SVG document (as a file holds it) made fit to stand inside the page: the XML
// declaration, the document's own title and description and its fixed size are dropped, so
// that the page's style sheet sizes it by its view box; empty groups are left out. The title
// becomes the picture's accessible name.
std::string inlineSvg(const std::string& document, const std::string& title);
