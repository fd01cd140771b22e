#include "report/html_report.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string_view>

#include "report/calc_all_columns.h"
#include "report/json_number.h"
#include "report/markup_text.h"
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
@page { size: A4 portrait; margin: 12mm; }
@media print {
  body { margin: 0; padding: 0; max-width: none; font-size: 9pt; }
  h1 { font-size: 14pt; }
  h2 { font-size: 11pt; margin-top: 0; }
  section.summary h2 { margin-top: 10px; }
  section.pair { margin-top: 0; break-before: page; page-break-before: always;
    break-inside: avoid; page-break-inside: avoid; }
  div.graphs, figure, figure svg, table { break-inside: avoid; page-break-inside: avoid; }
  h2, h3 { break-after: avoid; page-break-after: avoid; }
  th { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  a { color: inherit; text-decoration: none; }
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

std::string countText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

std::string pairId(const ReportPair& pair) {
  return "pair-" + countText(pair.xNumber) + "-" + countText(pair.yNumber);
}

bool hasStatistics(const ReportPair& pair) { return pair.pointCount >= kFewestReportPoints; }

// Appends markup pieces; text() escapes, raw() does not.
class Page {
 public:
  explicit Page(size_t reserve) { out_.reserve(reserve); }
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
  std::string& str() { return out_; }

 private:
  std::string out_;
};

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
        page.cell("td", cellText(column.format, r.*column.number), "num");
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

void writeSummary(Page& page, const ReportContent& content) {
  page.raw("<section class=\"summary\" id=\"summary\">\n<h1>Method comparison: ")
      .text(content.header.worksheetName)
      .raw("</h1>\n");
  writeHeaderTable(page, content.header);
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

void writeGraph(Page& page, const char* cls, const std::string& svg, const std::string& title,
                const std::string& caption) {
  page.raw("<figure class=\"").raw(cls).raw("\">\n");
  page.raw(inlineSvg(svg, title));
  page.raw("\n<figcaption>").text(caption).raw("</figcaption>\n</figure>\n");
}

void writeGraphs(Page& page, const ReportPair& pair) {
  if (pair.pairGraphSvg.empty() && pair.blandAltmanSvg.empty()) return;
  const std::string& x = pair.axesSwitched ? pair.yName : pair.xName;
  const std::string& y = pair.axesSwitched ? pair.xName : pair.yName;
  page.raw("<div class=\"graphs\">\n");
  if (!pair.pairGraphSvg.empty())
    writeGraph(page, "pair-graph", pair.pairGraphSvg, "Pair graph of " + x + " and " + y,
               "Pair graph: " + y + " against " + x + ".");
  if (!pair.blandAltmanSvg.empty())
    writeGraph(page, "bland-altman", pair.blandAltmanSvg,
               "Bland-Altman graph of " + x + " and " + y,
               "Bland-Altman graph: " + y + " minus " + x + " against their mean.");
  page.raw("</div>\n");
}

void writeAgreement(Page& page, const ReportPair& pair) {
  if (pair.agreement.empty()) return;
  page.raw("<h3>Agreement</h3>\n<table class=\"agreement\">\n<tr><th>Figure</th>"
           "<th>Estimate</th><th>95 % low</th><th>95 % high</th><th>n</th><th>Note</th></tr>\n");
  // Six significant digits for reading; the figures block has them at full precision.
  const auto figure = [&page](double value) { page.cell("td", cellText("%.6g", value), "num"); };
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

// Every figure of the pair at full precision, three name-value columns per row.
void writeAllFigures(Page& page, const ReportPair& pair) {
  constexpr size_t kPerRow = 3;
  const std::span<const PairField> fields = pairResultFields();
  const size_t count = fields.size();
  page.raw("<h3>All figures</h3>\n<table class=\"figures\">\n");
  for (size_t i = 0; i < count; i += kPerRow) {
    page.raw("<tr>");
    for (size_t k = i; k < i + kPerRow; ++k) {
      if (k < count)
        page.cell("th", fields[k].name).number(pair.result.*fields[k].member);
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

void writePair(Page& page, const ReportPair& pair, size_t index, size_t total) {
  page.raw("<section class=\"pair\" id=\"").raw(pairId(pair)).raw("\">\n<h2>");
  char position[48];
  std::snprintf(position, sizeof position, "Pair %zu of %zu. ", index + 1, total);
  page.text(position).text(pairTitle(pair)).raw("</h2>\n");
  if (pair.axesSwitched)
    page.raw("<p>Axes switched: column ").text(countText(pair.yNumber)).raw(" is x.</p>\n");
  if (!hasStatistics(pair)) {
    page.raw("<p class=\"note\">").text(countText(pair.pointCount))
        .raw(" usable points: a pair needs at least 4 for its statistics and graphs.</p>\n");
  } else {
    writeGraphs(page, pair);
    writeAgreement(page, pair);
    writeAllFigures(page, pair);
  }
  page.raw("</section>\n");
}

// The end of the start tag that begins at from: the first '>' outside quotes.
size_t startTagEnd(const std::string& text, size_t from) {
  char quote = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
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

// The markup without those attributes, then as ASCII. Attribute values and texts hold no raw
// quotes, so the patterns can only match attributes.
void appendDrawing(std::string& out, std::string_view markup) {
  std::string kept;
  kept.reserve(markup.size());
  for (size_t i = 0; i < markup.size();) {
    bool dropped = false;
    if (markup[i] == ' ') {
      for (std::string_view attribute : kDefaultAttributes) {
        if (markup.compare(i, attribute.size(), attribute) == 0) {
          i += attribute.size();
          dropped = true;
          break;
        }
      }
    }
    if (!dropped) kept += markup[i++];
  }
  appendAsciiMarkup(out, kept);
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
  const size_t end = startTagEnd(text, i);
  if (end == std::string::npos || text[end - 1] == '/') return false;
  const size_t next = text.find_first_not_of(" \t\r\n", end + 1);
  if (next == std::string::npos || text.compare(next, 4, "</g>") != 0) return false;
  i = next + 4;
  return true;
}

}  // namespace

std::string inlineSvg(const std::string& document, const std::string& title) {
  const size_t root = document.find("<svg");
  const size_t rootEnd = root == std::string::npos ? root : startTagEnd(document, root);
  const size_t close = document.rfind("</svg>");
  if (rootEnd == std::string::npos || close == std::string::npos || close < rootEnd) return "";
  std::string out = rootStartTag(std::string_view(document).substr(root, rootEnd - root));
  out += " role=\"img\"><title>";
  appendMarkupText(out, title);
  out += "</title>";
  out.reserve(close - rootEnd + out.size() + 8);
  // The drawing between the root's tags, less what is skipped, in runs copied as ASCII.
  size_t run = rootEnd + 1;
  for (size_t i = rootEnd + 1; i < close;) {
    const size_t at = i;
    if (document[i] == '<' && (skipElement(document, i, "title") ||
                               skipElement(document, i, "desc") || skipEmptyGroup(document, i))) {
      appendDrawing(out, std::string_view(document).substr(run, at - run));
      run = i;
      continue;
    }
    ++i;
  }
  appendDrawing(out, std::string_view(document).substr(run, close - run));
  out += "</svg>";
  return out;
}

std::string htmlReport(const ReportContent& content) {
  size_t graphs = 0;
  for (const ReportPair& pair : content.pairs)
    graphs += pair.pairGraphSvg.size() + pair.blandAltmanSvg.size();
  Page page(graphs + 8192 + 6144 * content.pairs.size());
  page.raw("<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
           "<meta charset=\"utf-8\"/>\n<title>Method comparison: ")
      .text(content.header.worksheetName)
      .raw("</title>\n<style>")
      .raw(kStyleSheet)
      .raw("</style>\n</head>\n<body>\n");
  writeSummary(page, content);
  for (size_t i = 0; i < content.pairs.size(); ++i)
    writePair(page, content.pairs[i], i, content.pairs.size());
  page.raw("</body>\n</html>\n");
  return std::move(page.str());
}
