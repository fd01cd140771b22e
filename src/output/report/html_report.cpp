#include "report/html_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>
#include <span>
#include <string_view>

#include "report/calc_all_columns.h"
#include "report/json_number.h"
#include "report/markup_text.h"
#include "report/svg_compaction.h"
#include "stats/pair_result_fields.h"

namespace {

// Screen: one column of readable width. Print: A4, the summary first, then every pair on a
// page of its own with its graphs side by side and never cut.
constexpr const char* kStyleSheet = R"(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 10.5pt;
  color: #111; background: #fff; margin: 16px auto; max-width: 1180px; padding: 0 16px; }
h1 { font-size: 17pt; margin: 0 0 8px; }
h2 { font-size: 13pt; margin: 18px 0 6px; border-bottom: 1px solid #889; }
h3 { font-size: 10.5pt; margin: 10px 0 4px; }
p { margin: 4px 0; }
table { border-collapse: collapse; margin: 4px 0 8px; }
th, td { border: 1px solid #aab; padding: 1px 6px; text-align: left; vertical-align: top; }
th { background: #eef0f6; font-weight: 600; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.mono { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 9pt; }
table.header th { width: 9em; }
table.settings td, table.settings th { font-size: 9pt; }
table.figures td, table.figures th { font-size: 8.5pt; }
table.agreement td:first-child { white-space: nowrap; }
p.legend { font-size: 9pt; color: #333; margin: 0; }
section.pair { margin-top: 28px; }
div.graphs { display: flex; gap: 12px; align-items: flex-start; }
figure { flex: 0 1 50%; min-width: 0; margin: 0; }
figure svg { display: block; width: 100%; height: auto; border: 1px solid #ccd; }
figcaption { font-size: 9pt; color: #333; margin-top: 2px; }
p.note { font-style: italic; }
table.study th { width: 11em; }
span.blank { display: inline-block; min-width: 16em; border-bottom: 1px solid #555;
  height: 1.1em; }
table.sign-off td { height: 2.2em; min-width: 10em; }
table.range th, table.range td, table.raw th, table.raw td { font-size: 8.5pt; }
table.raw td { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.raw td:last-child, table.raw td.sample { text-align: left; }
table.raw tr.out td { color: #666; background: #f3f3f3; }
section.raw-data { margin-top: 28px; }
section.sign-off { margin-top: 28px; break-inside: avoid; page-break-inside: avoid; }
@media screen and (max-width: 700px) {
  body { padding: 0 6px; overflow-wrap: break-word; }
  table { display: block; max-width: 100%; overflow-x: auto; }
  div.graphs { flex-direction: column; }
  figure { flex: 1 1 auto; width: 100%; }
}
@page { size: A4 portrait; margin: 12mm 10mm;
  @bottom-right { content: "Page " counter(page) " of " counter(pages); font-size: 8pt; }
  @bottom-left { content: "Velmora study report"; font-size: 8pt; } }
@media print {
  body { margin: 0; padding: 0; max-width: none; font-size: 9pt; }
  h1 { font-size: 14pt; }
  h2 { font-size: 11pt; margin-top: 0; }
  section.summary h2 { margin-top: 10px; }
  section.raw-data { margin-top: 0; break-before: page; page-break-before: always; }
  section.pair { margin-top: 0; break-before: page; page-break-before: always;
    break-inside: avoid; page-break-inside: avoid; }
  div.graphs, figure, figure svg, table { break-inside: avoid; page-break-inside: avoid; }
  h2, h3 { break-after: avoid; page-break-after: avoid; }
  th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  a { color: inherit; text-decoration: none; }
  h3 { margin: 5px 0 2px; }
  table { margin: 2px 0 4px; }
  section.pair p { margin: 2px 0; }
  section.pair table.range { float: right; margin: 0 0 2px 8px; }
  div.graphs { clear: both; }
  figcaption { font-size: 8pt; }
  ul.findings { margin: 2px 0; padding-left: 1.4em; }
  table.agreement th, table.agreement td, table.figures th, table.figures td {
    font-size: 7.5pt; padding: 0 4px; }
}
)";

const char* modeName(TestMode testMode) {
  if (testMode == TestMode::Paired) return "Paired";
  if (testMode == TestMode::NonPaired) return "NonPaired";
  return "Regression";
}

// A cell of the Calc All table: the results file's conversion of the value, without the
// padding that aligns the file's columns.
std::string cellText(const char* format, double value) {
  char text[400];
  std::snprintf(text, sizeof text, format, value);
  std::string_view view(text);
  const size_t first = view.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(view.substr(first));
}

// A finite value as printf's %.6g writes it: to_chars with that precision is defined to write
// the same characters, without printf's locale and formatting machinery.
std::string sixDigitText(double value) {
  char text[32];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  if (error != std::errc()) return cellText("%.6g", value);
  return std::string(text, end);
}

std::string countText(int value) {
  char text[16];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end);
}

std::string pairId(const ReportPair& pair) {
  return "pair-" + countText(pair.xNumber) + "-" + countText(pair.yNumber);
}

bool hasStatistics(const ReportPair& pair) { return pair.pointCount >= kFewestReportPoints; }

// Appends markup pieces; text() escapes, raw() does not.
class Page {
 public:
  explicit Page(std::string& out) : out_(out) {}
  Page& raw(std::string_view markup) {
    out_ += markup;
    return *this;
  }
  Page& text(std::string_view text) {
    appendMarkupText(out_, text);
    return *this;
  }
  Page& cell(const char* tag, std::string_view text, const char* cls = nullptr) {
    out_ += '<';
    out_ += tag;
    if (cls) (out_ += " class=\"") += cls, out_ += '"';
    out_ += '>';
    appendMarkupText(out_, text);
    ((out_ += "</") += tag) += '>';
    return *this;
  }
  Page& number(double value) { return cell("td", shortestNumberText(value), "num"); }

 private:
  std::string& out_;
};

// Text as a CSS string's content: every character but letters, digits and spaces as a
// hexadecimal escape, so that no quote, backslash or "</style" can end the string or the style.
std::string cssStringText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == ' ') {
      out += c;
    } else {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\%X ", byte);
      out += escape;
    }
  }
  return out;
}

// The study's identity on every printed page, at the top left: the study ID, else its title,
// else the worksheet. Only ASCII text is given to the margin box (other bytes would be
// misread one by one), each other byte shown as '?'.
std::string printedIdentityRule(const ReportContent& content) {
  const StudyDescription& s = content.study;
  std::string identity = !s.studyId.empty() ? "Study " + s.studyId
                         : !s.title.empty() ? s.title
                                            : content.header.worksheetName;
  for (char& c : identity)
    if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) c = '?';
  return "@page { @top-left { content: \"" + cssStringText(identity) +
         "\"; font-size: 8pt; } }\n";
}

// A field of the study: its text, or a blank line to fill in by hand.
void studyCell(Page& page, const std::string& text) {
  if (text.empty())
    page.raw("<td><span class=\"blank\"></span></td>");
  else
    page.cell("td", text);
}

// The columns of the report in order, each once, with whether it is the comparative method
// (x) of one of its pairs.
std::vector<std::pair<int, bool>> reportColumns(const ReportContent& content) {
  std::vector<std::pair<int, bool>> columns;
  const auto note = [&columns](int column, bool comparative) {
    for (auto& [c, isX] : columns)
      if (c == column) {
        isX = isX || comparative;
        return;
      }
    columns.emplace_back(column, comparative);
  };
  for (const ReportPair& pair : content.pairs) {
    note(pair.axesSwitched ? pair.yNumber : pair.xNumber, true);
    note(pair.axesSwitched ? pair.xNumber : pair.yNumber, false);
  }
  return columns;
}

std::string columnName(const ReportContent& content, int column) {
  for (const ReportPair& pair : content.pairs) {
    if (pair.xNumber == column) return pair.xName;
    if (pair.yNumber == column) return pair.yName;
  }
  return std::string();
}

void writeStudy(Page& page, const ReportContent& content) {
  const StudyDescription& s = content.study;
  page.raw("<h2>Study</h2>\n<table class=\"study\">\n");
  const std::pair<const char*, const std::string*> rows[] = {
      {"Study ID", &s.studyId},        {"Title", &s.title},       {"Analyte", &s.analyte},
      {"Units", &s.units},             {"Site", &s.site},         {"Operator", &s.operatorName},
      {"Measured on", &s.dates},       {"Allowable bias", &s.allowableBias},
  };
  for (const auto& [label, text] : rows) {
    page.raw("<tr>").cell("th", label);
    studyCell(page, *text);
    page.raw("</tr>\n");
  }
  page.raw("</table>\n<h3>Procedures</h3>\n<table class=\"procedures\">\n<tr><th>Column</th>"
           "<th>Role</th><th>Procedure</th><th>Instrument</th><th>Reagent lot</th></tr>\n");
  static const StudyProcedure kNone;
  for (const auto& [column, comparative] : reportColumns(content)) {
    const StudyProcedure* found = procedureOfColumn(s, column);
    const StudyProcedure& p = found ? *found : kNone;
    page.raw("<tr>").cell("td", countText(column) + ", " + columnName(content, column))
        .cell("td", comparative ? "comparative (x)" : "candidate (y)");
    studyCell(page, p.name);
    studyCell(page, p.instrument);
    studyCell(page, p.reagentLot);
    page.raw("</tr>\n");
  }
  page.raw("</table>\n");
}

// Prepared, reviewed and approved: names from the study, signatures and dates by hand.
void writeSignOff(Page& page, const StudyDescription& s) {
  page.raw("<section class=\"sign-off\" id=\"sign-off\">\n<h2>Sign-off</h2>\n"
           "<table class=\"sign-off\">\n<tr><th></th><th>Name</th><th>Signature</th>"
           "<th>Date</th></tr>\n");
  const std::pair<const char*, const std::string*> rows[] = {
      {"Prepared by", &s.operatorName}, {"Reviewed by", &s.reviewer}, {"Approved by", &s.approver}};
  for (const auto& [role, name] : rows) {
    page.raw("<tr>").cell("th", role);
    studyCell(page, *name);
    page.raw("<td></td><td></td></tr>\n");
  }
  page.raw("</table>\n</section>\n");
}

void writeHeaderTable(Page& page, const ReportHeader& h) {
  page.raw("<table class=\"header\">\n");
  page.raw("<tr>").cell("th", "Worksheet").cell("td", h.worksheetName).raw("</tr>\n");
  char size[160];
  std::snprintf(size, sizeof size, "%llu bytes; %d data rows, %d columns",
                static_cast<unsigned long long>(h.fileSize), h.rowCount, h.columnCount);
  page.raw("<tr>").cell("th", "Size").cell("td", size).raw("</tr>\n");
  page.raw("<tr>").cell("th", "SHA-256").cell("td", h.sha256, "mono").raw("</tr>\n");
  page.raw("<tr>").cell("th", "Written").cell("td", h.writtenAt).raw("</tr>\n");
  page.raw("<tr>").cell("th", "Program").cell("td", h.program).raw("</tr>\n");
  if (!h.commandLine.empty())
    page.raw("<tr>").cell("th", "Command").cell("td", h.commandLine, "mono").raw("</tr>\n");
  page.raw("</table>\n");
}

void writeSettings(Page& page, const ReportHeader& h) {
  page.raw("<h2>Options</h2>\n<table class=\"settings\">\n<tr><th>Option</th><th>Value</th>"
           "</tr>\n");
  for (const ReportSetting& setting : h.settings)
    page.raw("<tr>").cell("td", setting.name).cell("td", setting.value).raw("</tr>\n");
  page.raw("</table>\n");
}

// The headings of the results file's columns, one table column each.
void writeCalcAllHeadings(Page& page, TestMode testMode) {
  page.raw("<tr>");
  for (const CalcAllColumn& column : calcAllColumns(testMode)) page.cell("th", column.heading);
  page.raw("</tr>\n");
}

// One row with the values and conversions of the results file's row for the mode.
void writeCalcAllRow(Page& page, const ReportPair& pair, TestMode testMode) {
  const PairResult& r = pair.result;
  page.raw("<tr>");
  for (const CalcAllColumn& column : calcAllColumns(testMode)) {
    switch (column.cell) {
      case CalcAllCell::kPair: {
        const std::string label =
            "(" + countText(pair.xNumber) + "," + countText(pair.yNumber) + ")";
        page.raw("<td><a href=\"#").raw(pairId(pair)).raw("\">").text(label).raw("</a></td>");
        break;
      }
      case CalcAllCell::kNumber:
        // A figure beyond the range of doubles does not exist as a number: "-" stands for it.
        page.cell("td",
                  std::isfinite(r.*column.number) ? cellText(column.format, r.*column.number) : "-",
                  "num");
        break;
      case CalcAllCell::kCount:
        page.cell("td", countText(r.*column.count), "num");
        break;
      case CalcAllCell::kXName:
        page.cell("td", pair.xName);
        break;
      case CalcAllCell::kYName:
        page.cell("td", pair.yName);
        break;
    }
  }
  page.raw("</tr>\n");
}

void writeCalcAllTable(Page& page, const ReportContent& content) {
  page.raw("<h2>Calc All: ").text(modeName(content.testMode)).raw("</h2>\n");
  for (const std::string& line : content.modeLegend)
    page.raw("<p class=\"legend\">").text(line).raw("</p>\n");
  page.raw("<table class=\"calc-all\">\n");
  writeCalcAllHeadings(page, content.testMode);
  int rows = 0;
  for (const ReportPair& pair : content.pairs) {
    if (!pair.listed) continue;
    writeCalcAllRow(page, pair, content.testMode);
    ++rows;
  }
  page.raw("</table>\n");
  char summary[200];
  std::snprintf(summary, sizeof summary,
                "%d of %zu pairs have a row: more than three points and p within the limit, "
                "as in the results file. Every pair has its page below.",
                rows, content.pairs.size());
  page.raw("<p class=\"legend\">").text(summary).raw("</p>\n");
}

void appendJsonFigures(std::string& out, const ReportPair& pair) {
  out += "[";
  for (size_t i = 0; i < pair.agreement.size(); ++i) {
    const ReportFigure& f = pair.agreement[i];
    out += i ? ",\n    {" : "\n    {";
    out += "\"name\": ";
    appendJsonString(out, f.name);
    out += ", \"estimate\": ";
    appendJsonNumber(out, f.estimate);
    out += ", \"low\": ";
    appendJsonNumber(out, f.low);
    out += ", \"high\": ";
    appendJsonNumber(out, f.high);
    out += ", \"n\": " + countText(f.n) + ", \"note\": ";
    appendJsonString(out, f.note);
    out += "}";
  }
  out += pair.agreement.empty() ? "]" : "\n  ]";
}

void appendJsonPair(std::string& out, const ReportPair& pair) {
  out += "{\"x\": " + countText(pair.xNumber) + ", \"y\": " + countText(pair.yNumber);
  out += ", \"xName\": ";
  appendJsonString(out, pair.xName);
  out += ", \"yName\": ";
  appendJsonString(out, pair.yName);
  out += ", \"axesSwitched\": ";
  out += pair.axesSwitched ? "true" : "false";
  out += ", \"pointCount\": " + countText(pair.pointCount);
  out += ", \"listed\": ";
  out += pair.listed ? "true" : "false";
  out += ",\n  \"statistics\": ";
  if (!hasStatistics(pair)) {
    out += "null";
  } else {
    out += "{";
    for (const PairField& field : pairResultFields()) {
      out += '"';
      out += field.name;
      out += "\": ";
      appendJsonNumber(out, pair.result.*field.member);
      out += ", ";
    }
    out += "\"unpairedNx\": " + countText(pair.result.unpairedNx) +
           ", \"unpairedNy\": " + countText(pair.result.unpairedNy) + "}";
  }
  out += ",\n  \"agreement\": ";
  appendJsonFigures(out, pair);
  out += "}";
}

// Everything the page shows as numbers, for programs: one JSON document in a data block.
std::string figuresJson(const ReportContent& content) {
  const ReportHeader& h = content.header;
  std::string out = "{\"worksheet\": {\"name\": ";
  appendJsonString(out, h.worksheetName);
  out += ", \"size\": " + std::to_string(h.fileSize) + ", \"sha256\": ";
  appendJsonString(out, h.sha256);
  out += ", \"rows\": " + countText(h.rowCount) + ", \"columns\": " + countText(h.columnCount);
  out += "},\n\"writtenAt\": ";
  appendJsonString(out, h.writtenAt);
  out += ", \"program\": ";
  appendJsonString(out, h.program);
  out += ", \"testMode\": ";
  appendJsonString(out, modeName(content.testMode));
  out += ",\n\"settings\": {";
  for (size_t i = 0; i < h.settings.size(); ++i) {
    if (i) out += ", ";
    appendJsonString(out, h.settings[i].name);
    out += ": ";
    appendJsonString(out, h.settings[i].value);
  }
  out += "},\n\"pairs\": [";
  for (size_t i = 0; i < content.pairs.size(); ++i) {
    out += i ? ",\n" : "\n";
    appendJsonPair(out, content.pairs[i]);
  }
  out += "\n]}";
  return out;
}

// The findings in sentences, from the figures alone.
void writeFindings(Page& page, const ReportContent& content, const ReportPair& pair) {
  // Kept point k is the k-th row that was not left out, in worksheet order.
  std::vector<std::string> names;
  for (const ReportRow& row : pair.rows)
    if (row.kept)
      names.push_back("row " + countText(row.row) + (row.label.empty() ? "" : " (" + row.label + ")"));
  const std::vector<std::string> sentences =
      findingSentences(pair.analysis, content.primary, names);
  if (sentences.empty()) return;
  page.raw("<h3>Findings</h3>\n<ul class=\"findings\">\n");
  for (const std::string& sentence : sentences) page.raw("<li>").text(sentence).raw("</li>\n");
  page.raw("</ul>\n");
}

// One line per pair on the first page: n, the primary line's slope and intercept with their
// limits, and the bias at each decision level.
void writeSummaryTable(Page& page, const ReportContent& content) {
  std::vector<double> levels;
  for (const ReportPair& pair : content.pairs)
    if (pair.analysis.n >= kFewestAgreementPoints && levels.empty())
      for (const LevelBias& level : pair.analysis.deming.bias) levels.push_back(level.level);
  page.raw("<h2>Summary</h2>\n<p class=\"legend\">Slope and intercept of the ")
      .text(primaryMethodName(content.primary))
      .raw(" line with their 95 % limits; the bias at each decision level by the Deming line "
           "(jackknife limits), with the primary line's verdict against the allowable bias where "
           "one is given.</p>\n<table class=\"summary\">\n<tr><th>Pair</th><th>x</th>"
           "<th>y</th><th>n</th><th>Slope</th><th>Intercept</th>");
  for (double level : levels) page.raw("<th>Bias at ").text(shortestNumberText(level)).raw("</th>");
  page.raw("</tr>\n");
  for (const ReportPair& pair : content.pairs) {
    const bool analysed = pair.analysis.n >= kFewestAgreementPoints;
    page.raw("<tr><td><a href=\"#").raw(pairId(pair)).raw("\">")
        .text("(" + countText(pair.xNumber) + "," + countText(pair.yNumber) + ")")
        .raw("</a></td>")
        .cell("td", pair.axesSwitched ? pair.yName : pair.xName)
        .cell("td", pair.axesSwitched ? pair.xName : pair.yName)
        .cell("td", countText(pair.pointCount), "num")
        .cell("td", analysed ? intervalText(primarySlope(pair.analysis, content.primary)) : "-",
              "num")
        .cell("td",
              analysed ? intervalText(primaryIntercept(pair.analysis, content.primary)) : "-",
              "num");
    for (size_t k = 0; k < levels.size(); ++k) {
      std::string cell = analysed && k < pair.analysis.deming.bias.size()
                             ? intervalText(pair.analysis.deming.bias[k].bias)
                             : "-";
      const std::string verdict = analysed ? primaryVerdict(pair.analysis, content.primary, k) : "";
      if (!verdict.empty()) cell += ": " + verdict;
      page.cell("td", cell, "num");
    }
    page.raw("</tr>\n");
  }
  page.raw("</table>\n");
}

void writeSummary(Page& page, const ReportContent& content) {
  page.raw("<section class=\"summary\" id=\"summary\">\n<h1>");
  if (content.study.title.empty())
    page.raw("Method comparison: ").text(content.header.worksheetName);
  else
    page.text(content.study.title);
  page.raw("</h1>\n");
  writeHeaderTable(page, content.header);
  writeStudy(page, content);
  writeSummaryTable(page, content);
  writeSettings(page, content.header);
  writeCalcAllTable(page, content);
  page.raw("<h2>Figures of every pair</h2>\n<p class=\"legend\">Every figure of every pair at "
           "full precision (the shortest decimal that reads back to the same double) is in "
           "the JSON data block with the id velmora-figures.</p>\n"
           "<script type=\"application/json\" id=\"velmora-figures\">\n");
  page.raw(figuresJson(content));
  page.raw("\n</script>\n</section>\n");
}

std::string pairTitle(const ReportPair& pair) {
  return "Columns " + countText(pair.xNumber) + " and " + countText(pair.yNumber) + ": " +
         pair.xName + " and " + pair.yName;
}

// The accessible names of the pair's graphs.
std::string graphTitle(const ReportPair& pair, bool blandAltman) {
  const std::string& x = pair.axesSwitched ? pair.yName : pair.xName;
  const std::string& y = pair.axesSwitched ? pair.xName : pair.yName;
  return (blandAltman ? "Bland-Altman graph of " : "Pair graph of ") + x + " and " + y;
}

bool hasGraph(const ReportPair& pair, bool blandAltman) {
  return blandAltman ? pair.blandAltmanInline || !pair.blandAltmanSvg.empty()
                     : pair.pairGraphInline || !pair.pairGraphSvg.empty();
}

void writeGraph(Page& page, const char* cls, const std::string& svg, bool inlined,
                const std::string& title, const std::string& caption) {
  page.raw("<figure class=\"").raw(cls).raw("\">\n");
  page.raw(inlined ? svg : inlineSvg(svg, title));
  page.raw("\n<figcaption>").text(caption).raw("</figcaption>\n</figure>\n");
}

void writeGraphs(Page& page, const ReportContent& content, const ReportPair& pair) {
  if (!hasGraph(pair, false) && !hasGraph(pair, true)) return;
  const std::string& x = pair.axesSwitched ? pair.yName : pair.xName;
  const std::string& y = pair.axesSwitched ? pair.xName : pair.yName;
  page.raw("<div class=\"graphs\">\n");
  if (hasGraph(pair, false))
    writeGraph(page, "pair-graph", pair.pairGraphSvg, pair.pairGraphInline,
               graphTitle(pair, false), "Pair graph: " + y + " against " + x + ".");
  if (hasGraph(pair, true))
    writeGraph(page, "bland-altman", pair.blandAltmanSvg, pair.blandAltmanInline,
               graphTitle(pair, true),
               content.percent
                   ? "Bland-Altman graph: the percent difference 100 (" + y + " - " + x +
                         ") / mean against the mean of " + x + " and " + y + "."
                   : "Bland-Altman graph: " + y + " minus " + x + " against their mean.");
  page.raw("</div>\n");
}

void writeAgreement(Page& page, const ReportPair& pair) {
  if (pair.agreement.empty()) return;
  page.raw("<h3>Agreement</h3>\n<table class=\"agreement\">\n<tr><th>Figure</th>"
           "<th>Estimate</th><th>95 % low</th><th>95 % high</th><th>n</th><th>Note</th></tr>\n");
  // Six significant digits for reading; the figures block has them at full precision.
  // A figure that does not exist shows the substitute "-", an unbounded limit says so.
  const auto figure = [&page](double value) {
    page.cell("td", std::isfinite(value) ? sixDigitText(value)
                                         : (std::isinf(value) ? "unbounded" : "-"),
              "num");
  };
  for (const ReportFigure& f : pair.agreement) {
    page.raw("<tr>").cell("td", f.name);
    figure(f.estimate);
    if (std::isnan(f.low) && std::isnan(f.high)) {
      page.raw("<td></td><td></td>");
    } else {
      figure(f.low);
      figure(f.high);
    }
    page.cell("td", countText(f.n), "num").cell("td", f.note).raw("</tr>\n");
  }
  page.raw("</table>\n");
}

// A figure as a person reads it: six significant digits, a p value as the results file shows
// one (3.29E-63); a figure that does not exist is an empty cell. The JSON block keeps the full
// precision.
std::string readableFigure(std::string_view name, double value) {
  if (!std::isfinite(value)) return std::string();
  const bool pValue = name.size() > 1 && name.back() == 'P';
  return pValue ? cellText("%.3G", value) : sixDigitText(value);
}

// Every figure of the pair, three name-value columns per row.
void writeAllFigures(Page& page, const ReportPair& pair) {
  constexpr size_t kPerRow = 3;
  const std::span<const PairField> fields = pairResultFields();
  const size_t count = fields.size();
  page.raw("<h3>All figures</h3>\n<table class=\"figures\">\n");
  for (size_t i = 0; i < count; i += kPerRow) {
    page.raw("<tr>");
    for (size_t k = i; k < i + kPerRow; ++k) {
      if (k < count)
        page.cell("th", fields[k].name)
            .cell("td", readableFigure(fields[k].name, pair.result.*fields[k].member), "num");
      else if (k == count)
        page.cell("th", "unpairedNx, Ny")
            .cell("td", countText(pair.result.unpairedNx) + ", " +
                            countText(pair.result.unpairedNy), "num");
      else
        page.raw("<td></td><td></td>");
    }
    page.raw("</tr>\n");
  }
  page.raw("</table>\n");
}

// Which column is the comparative method (x) and which the candidate (y), in words.
// A worksheet value as the raw data show it: six significant digits; empty for no number.
std::string cellValue(double value) {
  return value == kEmptyCell || !std::isfinite(value) ? std::string()
                                                            : sixDigitText(value);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// How many rows the pair kept of those with a number, the range they cover, and every row
// left out, by reason.
void writeSamples(Page& page, const ReportPair& pair) {
  std::vector<double> xs, ys;
  std::vector<std::pair<std::string, std::string>> leftOut;  // reason, rows
  for (const ReportRow& row : pair.rows) {
    if (row.leftOut.empty()) {
      xs.push_back(row.x);
      ys.push_back(row.y);
      continue;
    }
    auto found = std::find_if(leftOut.begin(), leftOut.end(),
                              [&row](const auto& entry) { return entry.first == row.leftOut; });
    if (found == leftOut.end())
      leftOut.emplace_back(row.leftOut, countText(row.row));
    else
      found->second += ", " + countText(row.row);
  }
  page.raw("<p class=\"samples\">n = ").text(countText(static_cast<int>(xs.size())))
      .raw(" of the ").text(countText(static_cast<int>(pair.rows.size())))
      .raw(" rows with a number.</p>\n");
  if (!xs.empty()) {
    page.raw("<table class=\"range\">\n<tr><th>Measuring range</th><th>min</th><th>median</th>"
             "<th>max</th></tr>\n");
    const std::pair<const char*, const std::vector<double>*> axes[] = {{"x", &xs}, {"y", &ys}};
    for (const auto& [axis, values] : axes) {
      page.raw("<tr>").cell("th", axis)
          .cell("td", cellValue(*std::min_element(values->begin(), values->end())), "num")
          .cell("td", cellValue(median(*values)), "num")
          .cell("td", cellValue(*std::max_element(values->begin(), values->end())), "num")
          .raw("</tr>\n");
    }
    page.raw("</table>\n");
  }
  if (leftOut.empty()) {
    page.raw("<p class=\"left-out\">No row left out.</p>\n");
    return;
  }
  page.raw("<p class=\"left-out\">Left out:");
  for (size_t i = 0; i < leftOut.size(); ++i)
    page.raw(i ? "; " : " ").text(leftOut[i].first).raw(", row").raw(
        leftOut[i].second.find(',') == std::string::npos ? " " : "s ").text(leftOut[i].second);
  page.raw(".</p>\n");
}

// The raw data's heading; every pair's rows follow it.
void writeRawDataOpening(Page& page) {
  page.raw("<section class=\"raw-data\" id=\"raw-data\">\n<h2>Raw data</h2>\n<p class=\"legend\">"
           "Every worksheet row with a number in either cell of the pair, as the worksheet holds "
           "it (six significant digits); rows left out of the analyses are grey, with the "
           "reason.</p>\n");
}

// Every row of the pair at place i: the cells, their mean and difference (and percent
// difference), the rows left out marked with the reason.
void writeRawDataPair(Page& page, const ReportContent& content, const ReportPair& pair,
                      size_t i) {
  const std::string& x = pair.axesSwitched ? pair.yName : pair.xName;
  const std::string& y = pair.axesSwitched ? pair.xName : pair.yName;
  char position[32];
  std::snprintf(position, sizeof position, "Pair %zu. ", i + 1);
  const bool labelled = std::any_of(pair.rows.begin(), pair.rows.end(),
                                    [](const ReportRow& row) { return !row.label.empty(); });
  page.raw("<h3>").text(position).text(pairTitle(pair)).raw("</h3>\n<table class=\"raw\">\n"
           "<tr><th>Row</th>");
  if (labelled) page.raw("<th class=\"sample\">Sample</th>");
  page.raw("<th>x: ").text(x).raw("</th><th>y: ").text(y).raw("</th><th>Mean</th><th>y - x</th>");
  if (content.percent) page.raw("<th>% difference</th>");
  page.raw("<th>Left out</th></tr>\n");
  for (const ReportRow& row : pair.rows) {
    // The numbers are right-aligned by the table's style, so the cells need no class.
    page.raw(row.leftOut.empty() ? "<tr>" : "<tr class=\"out\">")
        .cell("td", countText(row.row));
    if (labelled) page.cell("td", row.label, "sample");
    page.cell("td", cellValue(row.x))
        .cell("td", cellValue(row.y));
    const bool both = row.x != kEmptyCell && row.y != kEmptyCell;
    const double mean = (row.x + row.y) / 2.0, difference = row.y - row.x;
    page.cell("td", both ? cellValue(mean) : std::string())
        .cell("td", both ? cellValue(difference) : std::string());
    if (content.percent)
      page.cell("td", both && mean > 0.0 ? cellValue(100.0 * difference / mean) : std::string());
    page.cell("td", row.leftOut).raw("</tr>\n");
  }
  page.raw("</table>\n");
}

// "column 2, Reference (Hexokinase on the lab analyser)": a column with its procedure.
std::string methodText(const StudyDescription& study, int column, const std::string& name) {
  std::string text = "column " + countText(column) + ", " + name;
  const StudyProcedure* p = procedureOfColumn(study, column);
  if (!p) return text;
  std::string detail = p->name;
  if (!p->instrument.empty()) detail += (detail.empty() ? "" : " on ") + p->instrument;
  if (!p->reagentLot.empty()) detail += (detail.empty() ? "lot " : ", lot ") + p->reagentLot;
  return detail.empty() ? text : text + " (" + detail + ")";
}

void writeRoles(Page& page, const StudyDescription& study, const ReportPair& pair) {
  const bool switched = pair.axesSwitched;
  const int x = switched ? pair.yNumber : pair.xNumber;
  const int y = switched ? pair.xNumber : pair.yNumber;
  page.raw("<p class=\"roles\">Comparative method (x): ")
      .text(methodText(study, x, switched ? pair.yName : pair.xName))
      .raw(". Candidate method (y): ")
      .text(methodText(study, y, switched ? pair.xName : pair.yName))
      .raw(".</p>\n");
}

void writePair(Page& page, const ReportContent& content, const ReportPair& pair, size_t index,
               size_t total) {
  page.raw("<section class=\"pair\" id=\"").raw(pairId(pair)).raw("\">\n<h2>");
  char position[48];
  std::snprintf(position, sizeof position, "Pair %zu of %zu. ", index + 1, total);
  page.text(position).text(pairTitle(pair)).raw("</h2>\n");
  writeRoles(page, content.study, pair);
  writeSamples(page, pair);
  if (pair.axesSwitched)
    page.raw("<p>Axes switched: column ").text(countText(pair.yNumber)).raw(" is x.</p>\n");
  if (!hasStatistics(pair)) {
    page.raw("<p class=\"note\">").text(countText(pair.pointCount))
        .raw(" usable points: a pair needs at least 4 for its statistics and graphs.</p>\n");
  } else {
    writeGraphs(page, content, pair);
    writeFindings(page, content, pair);
    writeAgreement(page, pair);
    writeAllFigures(page, pair);
  }
  page.raw("</section>\n");
}

// The root's start tag without its width and height attributes.
std::string rootStartTag(std::string_view tag) {
  std::string out;
  size_t i = 0;
  while (i < tag.size()) {
    const bool atName = i > 0 && (tag[i - 1] == ' ' || tag[i - 1] == '\n' || tag[i - 1] == '\t');
    const bool sized = tag.compare(i, 7, "width=\"") == 0 || tag.compare(i, 8, "height=\"") == 0;
    if (atName && sized) {
      const size_t open = tag.find('"', i);
      const size_t close = tag.find('"', open + 1);
      if (close == std::string_view::npos) break;
      i = close + 1;
      continue;
    }
    out += tag[i++];
  }
  return out;
}

// Attributes that the painter surface's SVG writer repeats on every element with the value
// they have anyway: leaving them out keeps a report of many graphs a third smaller.
constexpr std::string_view kDefaultAttributes[] = {
    " vector-effect=\"none\"", " transform=\"matrix(1,0,0,1,0,0)\"", " stroke-opacity=\"1\"",
    " fill-opacity=\"1\""};

// Leaves those attributes out of the markup, in place. Attribute values and texts hold no raw
// quotes, so the patterns can only match attributes.
void dropDefaultAttributes(std::string& markup) {
  const std::string_view text(markup);
  size_t kept = 0;
  for (size_t i = 0; i < text.size();) {
    bool dropped = false;
    if (text[i] == ' ') {
      for (std::string_view attribute : kDefaultAttributes) {
        if (text.compare(i, attribute.size(), attribute) == 0) {
          i += attribute.size();
          dropped = true;
          break;
        }
      }
    }
    if (!dropped) markup[kept++] = text[i++];
  }
  markup.resize(kept);
}

// Skips an element named name (start tag to its end tag) at text[i], if one begins there.
bool skipElement(const std::string& text, size_t& i, std::string_view name) {
  if (i + 1 + name.size() >= text.size() || text.compare(i + 1, name.size(), name) != 0)
    return false;
  const char after = text[i + 1 + name.size()];
  if (after != '>' && after != ' ') return false;
  const std::string end = "</" + std::string(name) + ">";
  const size_t close = text.find(end, i);
  if (close == std::string::npos) return false;
  i = close + end.size();
  return true;
}

// A group start tag directly followed (after white space) by its end tag.
bool skipEmptyGroup(const std::string& text, size_t& i) {
  if (text.compare(i, 3, "<g ") != 0 && text.compare(i, 3, "<g>") != 0) return false;
  const size_t end = svgTagEnd(text, i);
  if (end == std::string::npos || text[end - 1] == '/') return false;
  const size_t next = text.find_first_not_of(" \t\r\n", end + 1);
  if (next == std::string::npos || text.compare(next, 4, "</g>") != 0) return false;
  i = next + 4;
  return true;
}

}  // namespace

void inlineReportGraph(ReportPair& pair, bool blandAltman) {
  std::string& svg = blandAltman ? pair.blandAltmanSvg : pair.pairGraphSvg;
  bool& inlined = blandAltman ? pair.blandAltmanInline : pair.pairGraphInline;
  if (inlined || svg.empty()) return;
  svg = inlineSvg(svg, graphTitle(pair, blandAltman));
  inlined = true;
}

std::string inlineSvg(const std::string& document, const std::string& title) {
  const size_t root = document.find("<svg");
  const size_t rootEnd = root == std::string::npos ? root : svgTagEnd(document, root);
  const size_t close = document.rfind("</svg>");
  if (rootEnd == std::string::npos || close == std::string::npos || close < rootEnd) return "";
  std::string out = rootStartTag(std::string_view(document).substr(root, rootEnd - root));
  out += " role=\"img\"><title>";
  appendMarkupText(out, title);
  out += "</title>";
  // The drawing between the root's tags, less what is skipped, written compactly as ASCII.
  std::string drawing;
  drawing.reserve(close - rootEnd);
  size_t run = rootEnd + 1;
  for (size_t i = rootEnd + 1; i < close;) {
    const size_t at = i;
    if (document[i] == '<' && (skipElement(document, i, "title") ||
                               skipElement(document, i, "desc") || skipEmptyGroup(document, i))) {
      drawing.append(document, run, at - run);
      run = i;
      continue;
    }
    ++i;
  }
  drawing.append(document, run, close - run);
  dropDefaultAttributes(drawing);
  std::string compact = compactSvgDrawing(drawing);
  std::string().swap(drawing);
  out.reserve(out.size() + compact.size() + 8);
  appendAsciiMarkup(out, compact);
  out += "</svg>";
  return out;
}

void appendReportOpening(std::string& out, const ReportContent& content) {
  Page page(out);
  page.raw("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
           "<meta charset=\"utf-8\"/>\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n<title>Method comparison: ")
      .text(content.header.worksheetName)
      .raw("</title>\n<style>")
      .raw(kStyleSheet)
      .raw(printedIdentityRule(content))
      .raw("</style>\n</head>\n<body>\n");
  writeSummary(page, content);
}

void appendReportPair(std::string& out, const ReportContent& content, const ReportPair& pair,
                      size_t index) {
  Page page(out);
  writePair(page, content, pair, index, content.pairs.size());
}

void appendRawDataOpening(std::string& out) {
  Page page(out);
  writeRawDataOpening(page);
}

void appendRawDataPair(std::string& out, const ReportContent& content, const ReportPair& pair,
                       size_t index) {
  Page page(out);
  writeRawDataPair(page, content, pair, index);
}

void appendReportClosing(std::string& out, const ReportContent& content) {
  Page page(out);
  page.raw("</section>\n");
  writeSignOff(page, content.study);
  page.raw("</body>\n</html>\n");
}

std::string htmlReport(const ReportContent& content) {
  size_t graphs = 0;
  for (const ReportPair& pair : content.pairs)
    graphs += pair.pairGraphSvg.size() + pair.blandAltmanSvg.size();
  std::string out;
  out.reserve(graphs + 8192 + 6144 * content.pairs.size());
  appendReportOpening(out, content);
  for (size_t i = 0; i < content.pairs.size(); ++i)
    appendReportPair(out, content, content.pairs[i], i);
  appendRawDataOpening(out);
  for (size_t i = 0; i < content.pairs.size(); ++i)
    appendRawDataPair(out, content, content.pairs[i], i);
  appendReportClosing(out, content);
  return out;
}
