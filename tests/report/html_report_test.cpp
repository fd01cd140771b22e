#include "report/html_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// How often needle occurs in text.
size_t count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

// The part of text from the first begin to the next end after it, both included.
std::string between(const std::string& text, const std::string& begin, const std::string& end) {
  const size_t from = text.find(begin);
  if (from == std::string::npos) return "";
  const size_t to = text.find(end, from);
  return to == std::string::npos ? "" : text.substr(from, to + end.size() - from);
}

// An SVG document as the painter surface writes one.
const std::string kQtSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<svg width=\"270.933mm\" height=\"203.2mm\"\n viewBox=\"0 0 1024 768\"\n"
    " xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\">\n"
    "<title>Qt SVG Document</title>\n<desc>Generated with Qt</desc>\n<defs>\n</defs>\n"
    "<g fill=\"none\" stroke=\"black\" font-family=\"Sans Serif\" >\n"
    "<g fill=\"#ffffff\" stroke=\"none\"\nfont-size=\"12\" \n>\n</g>\n"
    "<g fill=\"none\" stroke=\"#000080\" stroke-opacity=\"1\" transform=\"matrix(1,0,0,1,0,0)\""
    " >\n<polyline fill=\"none\" vector-effect=\"none\" points=\"191,817 1215,817 \" />\n</g>\n"
    "<text x=\"1\" y=\"2\" xml:space=\"preserve\">width=\"3\"</text>\n"
    "</g>\n</svg>\n";

TEST(InlineSvg, KeepsTheDrawingAndDropsWhatThePageProvides) {
  const std::string svg = inlineSvg(kQtSvg, "Pair graph of <A> & \"B\"");
  const std::string root = svg.substr(0, svg.find('>') + 1);
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u) << "no XML declaration before the root";
  EXPECT_EQ(root.find("width="), std::string::npos) << root;
  EXPECT_EQ(root.find("height="), std::string::npos) << root;
  EXPECT_NE(root.find("viewBox=\"0 0 1024 768\""), std::string::npos) << root;
  EXPECT_NE(root.find("xmlns=\"http://www.w3.org/2000/svg\""), std::string::npos);
  EXPECT_NE(root.find("role=\"img\""), std::string::npos);
  EXPECT_NE(svg.find("<title>Pair graph of &lt;A&gt; &amp; &quot;B&quot;</title>"),
            std::string::npos);
  EXPECT_EQ(count(svg, "<title>"), 1u);
  EXPECT_EQ(svg.find("<desc>"), std::string::npos);
  EXPECT_EQ(svg.find("fill=\"#ffffff\""), std::string::npos) << "the empty group is left out";
  EXPECT_NE(svg.find("<g stroke=\"#000080\"><path fill=\"none\" d=\"M191,817L1215,817\"/>"),
            std::string::npos)
      << "attributes that say what holds anyway are left out, a polyline is a path: " << svg;
  EXPECT_NE(svg.find(">width=\"3\"</text>"), std::string::npos) << "text content is kept";
  EXPECT_EQ(count(svg, "<g "), 2u);
  EXPECT_EQ(count(svg, "</g>"), 2u);
  EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
}

TEST(InlineSvg, SomethingThatIsNoSvgGivesNothing) {
  EXPECT_EQ(inlineSvg("", "t"), "");
  EXPECT_EQ(inlineSvg("<svg viewBox=\"0 0 1 1\">", "t"), "");
  EXPECT_EQ(inlineSvg("\x89PNG\r\n", "t"), "");
}

PairResult sampleResult(double n) {
  PairResult r;
  r.nPairs = n;
  r.pearsonR = 0.87654;
  r.pearsonP = 0.000123;
  r.spearmanR = -0.5;
  r.spearmanP = 0.0456;
  r.pairedT = 2.34567;
  r.pairedP = 0.04;
  r.wilcoxonZ = -1.9876;
  r.wilcoxonP = 0.0469;
  r.unpairedT = -0.123;
  r.unpairedP = 0.9;
  r.mannWhitneyZ = 0.5;
  r.mannWhitneyP = 0.617;
  r.unpairedNx = 12;
  r.unpairedNy = 11;
  r.slope = 1.23456;
  r.intercept = -0.5;
  r.sumX = 0.1;
  return r;
}

// Three pairs: one listed with a graph, one with statistics but no row (p above the limit),
// one with too few points.
ReportContent sampleContent(TestMode testMode) {
  ReportContent c;
  c.header.worksheetName = "lab<1>.wk1";
  c.header.fileSize = 4709;
  c.header.sha256 = std::string(64, 'a');
  c.header.rowCount = 60;
  c.header.columnCount = 5;
  c.header.writtenAt = "2026-12-24 08:03:12 +0000";
  c.header.program = "Velmora 1.2";
  c.header.settings = {{"--max-p (Max p limit)", "0.05"}, {"--mode", "x&y"}};
  c.testMode = testMode;
  c.modeLegend = {"Pearson correlation, R and significance"};
  ReportPair listed;
  listed.xNumber = 2;
  listed.yNumber = 3;
  listed.xName = "Ref\xE9rence";
  listed.yName = "A<B";
  listed.pointCount = 12;
  listed.result = sampleResult(12);
  listed.listed = true;
  listed.pairGraphSvg = kQtSvg;
  listed.agreement = {{"Bland-Altman bias", 2.1176470588235294, -7.8, 12.0, 17, "ok & fine"},
                      {"Lin's concordance", 0.94, std::nan(""), std::nan(""), 17, ""}};
  ReportPair unlisted = listed;
  unlisted.yNumber = 4;
  unlisted.yName = "Other";
  unlisted.listed = false;
  unlisted.agreement.clear();
  ReportPair fewPoints;
  fewPoints.xNumber = 3;
  fewPoints.yNumber = 4;
  fewPoints.xName = "A<B";
  fewPoints.yName = "Other";
  fewPoints.pointCount = 3;
  fewPoints.result = sampleResult(3);
  c.pairs = {listed, unlisted, fewPoints};
  return c;
}

struct ModeCase {
  TestMode testMode;
  const char* title;
  size_t headings;               // columns of the Calc All table
  std::vector<std::string> row;  // cells of the listed pair's row after the names
};

// Cells worked by hand with the results file's conversions: % 7.03f, % 9.02G, % 6.03f,
// %4.0d, % 9.04f, without their padding.
const ModeCase kModes[] = {
    {TestMode::Paired, "Calc All: Paired", 12, {"2.346", "0.04", "-1.988", "0.047"}},
    {TestMode::NonPaired, "Calc All: NonPaired", 14, {"-0.123", "0.9", "0.500", "0.62", "12", "11"}},
    {TestMode::Regression, "Calc All: Regression", 10, {"1.2346", "-0.5000"}},
};

std::string rowCells(const std::vector<std::string>& cells) {
  std::string out;
  for (const std::string& cell : cells) out += "<td class=\"num\">" + cell + "</td>";
  return out;
}

TEST(HtmlReport, CalcAllTableHasTheModesColumnsAndOnlyTheListedPairs) {
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.title);
    const std::string page = htmlReport(sampleContent(mode.testMode));
    const std::string table = between(page, "<table class=\"calc-all\">", "</table>");
    EXPECT_NE(page.find(mode.title), std::string::npos);
    EXPECT_EQ(count(table, "<th>"), mode.headings);
    EXPECT_EQ(count(table, "<tr>"), 2u) << "the headings and the one listed pair";
    EXPECT_NE(table.find("<td><a href=\"#pair-2-3\">(2,3)</a></td><td class=\"num\">12</td>"
                         "<td class=\"num\">0.8765</td><td class=\"num\">0.00012</td>"
                         "<td class=\"num\">-0.5000</td><td class=\"num\">0.046</td>"
                         "<td>Ref&#xE9;rence</td><td>A&lt;B</td>" + rowCells(mode.row) + "</tr>"),
              std::string::npos)
        << table;
  }
}

TEST(HtmlReport, EveryPairHasItsSectionAndOnlyPairsWithStatisticsHaveGraphsAndFigures) {
  const std::string page = htmlReport(sampleContent(TestMode::Regression));
  EXPECT_EQ(count(page, "<section class=\"pair\""), 3u);
  for (const char* id : {"id=\"pair-2-3\"", "id=\"pair-2-4\"", "id=\"pair-3-4\""})
    EXPECT_EQ(count(page, id), 1u) << id;
  EXPECT_EQ(count(page, "<svg "), 2u);
  EXPECT_EQ(count(page, "<table class=\"figures\">"), 2u);
  const std::string few = between(page, "id=\"pair-3-4\"", "</section>");
  EXPECT_NE(few.find("3 usable points: a pair needs at least 4"), std::string::npos) << few;
  EXPECT_EQ(few.find("<svg"), std::string::npos);
}

TEST(HtmlReport, AgreementFiguresShowEstimateLimitsAndN) {
  const std::string page = htmlReport(sampleContent(TestMode::Regression));
  EXPECT_EQ(count(page, "<table class=\"agreement\">"), 1u) << "only the pair that has them";
  EXPECT_NE(page.find("<tr><td>Bland-Altman bias</td><td class=\"num\">2.11765</td>"
                      "<td class=\"num\">-7.8</td><td class=\"num\">12</td>"
                      "<td class=\"num\">17</td><td>ok &amp; fine</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>Lin&#39;s concordance</td><td class=\"num\">0.94</td>"
                      "<td></td><td></td><td class=\"num\">17</td><td></td></tr>"),
            std::string::npos);
}

TEST(HtmlReport, HeaderAndFiguresBlockEscapeWhatTheyQuote) {
  const std::string page = htmlReport(sampleContent(TestMode::Regression));
  EXPECT_NE(page.find("<title>Method comparison: lab&lt;1&gt;.wk1</title>"), std::string::npos);
  EXPECT_NE(page.find("<td>x&amp;y</td>"), std::string::npos);
  const std::string block =
      between(page, "<script type=\"application/json\" id=\"velmora-figures\">", "</script>");
  ASSERT_FALSE(block.empty());
  const std::string json = block.substr(block.find('>') + 1, block.rfind("</script>") -
                                                                 block.find('>') - 1);
  EXPECT_EQ(json.find_first_of("<>&"), std::string::npos) << json;
  EXPECT_NE(json.find("\"name\": \"lab\\u003c1\\u003e.wk1\""), std::string::npos);
  EXPECT_NE(json.find("\"xName\": \"Ref\\u00e9rence\", \"yName\": \"A\\u003cB\""),
            std::string::npos);
  EXPECT_NE(json.find("\"sumX\": 0.1,"), std::string::npos);
  EXPECT_NE(json.find("\"low\": null"), std::string::npos) << "a limit that does not exist";
  EXPECT_EQ(json.find("nan"), std::string::npos);
  EXPECT_EQ(count(json, "\"statistics\": null"), 1u) << "the pair with too few points";
  EXPECT_NE(json.find("\"listed\": false"), std::string::npos);
}

TEST(HtmlReport, PageIsAsciiAndRefersOnlyToItself) {
  std::string page = htmlReport(sampleContent(TestMode::Regression));
  // Namespace names are names, not addresses that anything loads.
  for (const std::string ns : {"xmlns=\"http://www.w3.org/1999/xhtml\"",
                               "xmlns=\"http://www.w3.org/2000/svg\""}) {
    EXPECT_GE(count(page, ns), 1u) << ns;
    for (size_t at = page.find(ns); at != std::string::npos; at = page.find(ns))
      page.erase(at, ns.size());
  }
  for (char c : page) {
    const auto u = static_cast<unsigned char>(c);
    ASSERT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7F)) << "byte " << static_cast<int>(u);
  }
  for (const char* outside : {"src=", "url(", "@import", "<link", "<img", "<iframe", "http:",
                              "https:", "file:"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  size_t hrefs = 0;
  for (size_t at = page.find("href=\""); at != std::string::npos;
       at = page.find("href=\"", at + 1), ++hrefs)
    EXPECT_EQ(page[at + 6], '#') << page.substr(at, 40);
  // The listed row of the Calc All table and every pair's line of the summary link to the
  // pair's section.
  EXPECT_EQ(hrefs, 1u + sampleContent(TestMode::Regression).pairs.size());
}

}  // namespace

namespace {

// The page made in its parts, for each pair at once, is the page.
TEST(HtmlReport, ThePartsInOrderAreThePage) {
  const ReportContent content = sampleContent(TestMode::Regression);
  std::string parts;
  appendReportOpening(parts, content);
  for (size_t i = 0; i < content.pairs.size(); ++i)
    appendReportPair(parts, content, content.pairs[i], i);
  appendRawDataOpening(parts);
  for (size_t i = 0; i < content.pairs.size(); ++i)
    appendRawDataPair(parts, content, content.pairs[i], i);
  appendReportClosing(parts, content);
  EXPECT_TRUE(parts == htmlReport(content));
}

// A worksheet cell in the raw data: printf's %.6g of it, worked for each value by printf
// itself; ties, the smallest and largest doubles, and values at the edge of the notations.
TEST(HtmlReport, RawDataCellsHaveSixSignificantDigitsAsPrintfWritesThem) {
  std::vector<double> values = {0.0,     -0.0,    1.0,       123456.5,   1234565.0, 0.0001,
                                0.00001, 999999.5, 9999995.0, 1e300,     -1e-300,   5e-324,
                                1.7976931348623157e308, 0.1 + 0.2, 2.5, -2.0000005};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-12, 12);
  for (int i = 0; i < 600; ++i)
    values.push_back((i % 2 ? -1.0 : 1.0) * mantissa(random) * std::pow(10.0, exponent(random)));
  ReportContent content;
  ReportPair pair;
  pair.xNumber = 1;
  pair.yNumber = 2;
  pair.xName = "x";
  pair.yName = "y";
  for (size_t i = 0; i < values.size(); ++i)
    pair.rows.push_back({static_cast<int>(i) + 2, "", values[i], 1.0, "", true});
  content.pairs = {pair};
  std::string raw;
  appendRawDataPair(raw, content, content.pairs[0], 0);
  for (size_t i = 0; i < values.size(); ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.6g", values[i]);
    const std::string row = "<tr><td>" + std::to_string(i + 2) + "</td><td>" + expected + "</td>";
    EXPECT_NE(raw.find(row), std::string::npos) << row;
  }
}

}  // namespace
