// velmora-batch report, run as a program: the page's figures are those of the pair command,
// its Calc All table that of the results file, its header names the worksheet's true
// SHA-256, names are escaped, and failures have their exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch_runner.h"
#include "report/file_digest.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t kRows = 16;

// Five columns whose names hold markup characters, quotes, a Latin-1 byte, UTF-8 and an
// escape sequence; the last column has three numbers only.
const char* const kLabels[] = {"'<b>Ref</b>", "^A&B \"new\" 'x'", "^Gluk\xE9",
                               "^\xC2\xB5mol/L", "^Esc\x1B[2Jx"};

std::vector<uint8_t> trickySheet() {
  Wk1Builder b;
  b.beginningOfFile().range(4, kRows);
  for (int16_t c = 0; c < 5; ++c) b.labelCell(c, 0, kLabels[c]);
  for (int16_t r = 1; r <= kRows; ++r) {
    b.numberCell(0, r, 2.0 + r * 0.8);
    b.numberCell(1, r, 2.1 + r * 0.82 + ((r * 7) % 5 - 2) * 0.05);
    b.numberCell(2, r, 10.0 + ((r * 7) % 11));
    b.numberCell(3, r, 1.0 + r * 0.79 + ((r * 5) % 3) * 0.1);
    if (r <= 3) b.numberCell(4, r, r);
  }
  return b.endOfFile().bytes;
}

class ReportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("reportcmd");
    ASSERT_TRUE(writeBytesToFile((dir_ / "LAB.WK1").string(), trickySheet()));
  }
  fs::path dir_;
};

// The JSON of the page's figures block.
nlohmann::json figuresOf(const std::string& page) {
  const std::string open = "<script type=\"application/json\" id=\"velmora-figures\">";
  const size_t from = page.find(open);
  const size_t to = page.find("</script>", from);
  if (from == std::string::npos || to == std::string::npos) return nullptr;
  return nlohmann::json::parse(page.substr(from + open.size(), to - from - open.size()));
}

// The texts of the cells of every row of the Calc All table, the heading row left out.
std::vector<std::vector<std::string>> calcAllRows(const std::string& page) {
  const size_t from = page.find("<table class=\"calc-all\">");
  const std::string table = page.substr(from, page.find("</table>", from) - from);
  std::vector<std::vector<std::string>> rows;
  const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(?:<a [^>]*>)?(.*?)(?:</a>)?</td>");
  for (auto r = std::sregex_iterator(table.begin(), table.end(), row); r != std::sregex_iterator();
       ++r) {
    const std::string text = (*r)[1];
    std::vector<std::string> cells;
    for (auto c = std::sregex_iterator(text.begin(), text.end(), cell);
         c != std::sregex_iterator(); ++c)
      cells.push_back((*c)[1]);
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

// The numbers of a results file row: the pair, then everything but the two names (the first
// right-aligned in the 12 places before " <-> ", the second left-aligned in the 12 after).
std::vector<std::string> resultsRowNumbers(const std::string& line) {
  const size_t arrow = line.find(" <-> ");
  std::vector<std::string> words;
  std::istringstream left(line.substr(0, arrow - 12)), right(line.substr(arrow + 5 + 12));
  std::string pair, word;
  std::getline(left, pair, ')');
  pair += ')';
  pair.erase(std::remove(pair.begin(), pair.end(), ' '), pair.end());
  words.push_back(pair);
  while (left >> word) words.push_back(word);
  while (right >> word) words.push_back(word);
  return words;
}

TEST_F(ReportCommand, FiguresAreThoseOfThePairCommandBitForBit) {
  const BatchRun run = runBatch("report LAB.WK1 --max-y 40 --variance-ratio 2.5 --out r.html", dir_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "") << "the status goes to stderr";
  EXPECT_NE(run.err.find("Report: 10 pairs in r.html"), std::string::npos) << run.err;
  const nlohmann::json figures = figuresOf(fileText(dir_ / "r.html"));
  ASSERT_TRUE(figures.is_object());
  ASSERT_EQ(figures["pairs"].size(), 10u);
  int compared = 0;
  for (const nlohmann::json& pair : figures["pairs"]) {
    const int x = pair["x"], y = pair["y"];
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    const BatchRun single = runBatch("pair LAB.WK1 " + std::to_string(x) + " " +
                                         std::to_string(y) + " --max-y 40 --variance-ratio 2.5",
                                     dir_);
    if (y == 5) {
      EXPECT_EQ(single.exitCode, 1) << "the pair command refuses three points";
      EXPECT_EQ(pair["pointCount"], 3);
      EXPECT_TRUE(pair["statistics"].is_null());
      continue;
    }
    ASSERT_EQ(single.exitCode, 0) << single.err;
    const nlohmann::json expected = nlohmann::json::parse(single.out);
    EXPECT_EQ(pair["pointCount"], expected["pointCount"]);
    for (const auto& [name, value] : pair["statistics"].items()) {
      ASSERT_TRUE(expected.contains(name)) << name;
      EXPECT_EQ(value, expected[name]) << name;
    }
    EXPECT_EQ(pair["statistics"].size() + 1, expected.size()) << "every field but pointCount";
    ++compared;
  }
  EXPECT_EQ(compared, 6);
  EXPECT_EQ(figures["settings"]["--variance-ratio (VarX /VarY)"], "2.5");
  EXPECT_EQ(figures["settings"]["--max-y (Max Y-axis)"], "40");
}

// Each agreement row of the page under the path of its figure in the agreement command's JSON.
TEST_F(ReportCommand, AgreementFiguresAreThoseOfTheAgreementCommandBitForBit) {
  const std::string options =
      " --decision-levels 5,10 --percent --variance-ratio 2.5 --outliers esd";
  const BatchRun report = runBatch("report LAB.WK1 --columns 1,2 --out r.html" + options, dir_);
  ASSERT_EQ(report.exitCode, 0) << report.err;
  const BatchRun agreement = runBatch("agreement LAB.WK1 1 2" + options, dir_);
  ASSERT_EQ(agreement.exitCode, 0) << agreement.err;
  const nlohmann::json a = nlohmann::json::parse(agreement.out);
  const nlohmann::json rows = figuresOf(fileText(dir_ / "r.html"))["pairs"][0]["agreement"];
  const auto point = [](const nlohmann::json& v) {
    return nlohmann::json{{"estimate", v}, {"low", nullptr}, {"high", nullptr}};
  };
  const std::map<std::string, nlohmann::json> expected = {
      {"Deming slope", a["deming"]["slope"]},
      {"Deming intercept", a["deming"]["intercept"]},
      {"Deming bias at 5", a["deming"]["biasAtDecisionLevels"][0]},
      {"Deming bias at 10", a["deming"]["biasAtDecisionLevels"][1]},
      {"Weighted Deming slope", a["weightedDeming"]["slope"]},
      {"Weighted Deming intercept", a["weightedDeming"]["intercept"]},
      {"Weighted Deming bias at 5", a["weightedDeming"]["biasAtDecisionLevels"][0]},
      {"Weighted Deming bias at 10", a["weightedDeming"]["biasAtDecisionLevels"][1]},
      {"Passing-Bablok slope", a["passingBablok"]["slope"]},
      {"Passing-Bablok intercept", a["passingBablok"]["intercept"]},
      {"Bland-Altman bias", a["blandAltman"]["bias"]},
      {"Lower limit of agreement", a["blandAltman"]["lowerLimit"]},
      {"Upper limit of agreement", a["blandAltman"]["upperLimit"]},
      {"Difference on mean slope", a["blandAltman"]["proportionalBias"]["slope"]},
      {"Bland-Altman bias (%)", a["blandAltmanPercent"]["bias"]},
      {"Lower limit of agreement (%)", a["blandAltmanPercent"]["lowerLimit"]},
      {"Upper limit of agreement (%)", a["blandAltmanPercent"]["upperLimit"]},
      {"Difference on mean slope (%)", a["blandAltmanPercent"]["proportionalBias"]["slope"]},
      {"Lin's concordance", a["concordance"]["rho"]},
      // The study's figures, with the command's default outlier test.
      {"Flagged outliers", point(static_cast<double>(a["outliers"]["flagged"].size()))},
      {"Kendall's tau", point(a["kendallTau"]["tau"])},
      {"Lower limit of agreement, exact limits", a["limitsOfAgreement"]["exact"]["lowerLimit"]},
      {"Upper limit of agreement, exact limits", a["limitsOfAgreement"]["exact"]["upperLimit"]},
      {"2.5th percentile of the differences", a["limitsOfAgreement"]["nonparametric"]["lowerLimit"]},
      {"97.5th percentile of the differences", a["limitsOfAgreement"]["nonparametric"]["upperLimit"]},
      {"Regression-based limits: bias slope",
       point(a["limitsOfAgreement"]["regressionBased"]["biasSlope"])},
  };
  ASSERT_EQ(rows.size(), expected.size());
  for (const nlohmann::json& row : rows) {
    const std::string name = row["name"];
    SCOPED_TRACE(name);
    ASSERT_EQ(expected.count(name), 1u);
    const nlohmann::json& figure = expected.at(name);
    EXPECT_EQ(row["estimate"], figure["estimate"]);
    EXPECT_EQ(row["low"], figure["low"]);
    EXPECT_EQ(row["high"], figure["high"]);
    EXPECT_EQ(row["n"], a["n"]);
  }
}

TEST_F(ReportCommand, CalcAllTableHoldsTheRowsOfTheResultsFile) {
  for (const char* mode : {"paired", "nonpaired", "regression"}) {
    SCOPED_TRACE(mode);
    const std::string options = std::string(" --columns 1,2,3,4 --max-p 0.001 --mode ") + mode;
    ASSERT_EQ(runBatch("report LAB.WK1 --out r.html" + options, dir_).exitCode, 0);
    ASSERT_EQ(runBatch("calc-all LAB.WK1 --results R.TMP" + options, dir_).exitCode, 0);
    std::istringstream results(fileText(dir_ / "R.TMP"));
    std::vector<std::vector<std::string>> expected;
    for (std::string line; std::getline(results, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("(", 0) == 0) expected.push_back(resultsRowNumbers(line));
    }
    const auto rows = calcAllRows(fileText(dir_ / "r.html"));
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_GE(rows.size(), 2u) << "the p limit keeps some rows";
    ASSERT_LT(rows.size(), 6u) << "and drops some";
    for (size_t i = 0; i < rows.size(); ++i) {
      std::vector<std::string> numbers = rows[i];
      numbers.erase(numbers.begin() + 6, numbers.begin() + 8);  // the two names
      EXPECT_EQ(numbers, expected[i]);
    }
  }
}

TEST_F(ReportCommand, HeaderNamesTheWorksheetItsDigestAndTheCommand) {
  ASSERT_EQ(runBatch("report LAB.WK1 --columns 1,2 --out 'my report.html'", dir_).exitCode, 0);
  const std::string page = fileText(dir_ / "my report.html");
  FILE* sum = ::popen(("sha256sum '" + (dir_ / "LAB.WK1").string() + "'").c_str(), "r");
  ASSERT_NE(sum, nullptr);
  char digest[65] = {};
  ASSERT_EQ(std::fread(digest, 1, 64, sum), 64u);
  ::pclose(sum);
  EXPECT_NE(page.find(std::string("<th>SHA-256</th><td class=\"mono\">") + digest + "</td>"),
            std::string::npos);
  const std::string size = std::to_string(fs::file_size(dir_ / "LAB.WK1"));
  EXPECT_NE(page.find("<th>Size</th><td>" + size + " bytes; 16 data rows, 5 columns</td>"),
            std::string::npos);
  EXPECT_NE(page.find("report LAB.WK1 --columns 1,2 --out &#39;my report.html&#39;</td>"),
            std::string::npos);
  EXPECT_TRUE(std::regex_search(page, std::regex("<th>Program</th><td>Velmora \\d+\\.\\d+")));
}

TEST_F(ReportCommand, NamesAreEscapedWherePageAndFiguresShowThem) {
  ASSERT_EQ(runBatch("report LAB.WK1 --out r.html", dir_).exitCode, 0);
  const std::string page = fileText(dir_ / "r.html");
  for (char c : page)
    ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << static_cast<int>(c);
  for (const char* raw : {"<b>Ref", "A&B", "\"new\" 'x'", "\x1B"})
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  const std::string shown[] = {"&lt;b&gt;Ref&lt;/b&gt;", "A&amp;B &quot;new&quot; &#39;x&#39;",
                               "Gluk&#xE9;", "&#xB5;mol/L", "Esc [2Jx"};
  // In the Calc All table (the last column's pairs have too few points for a row) and in
  // the pair headings.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NE(page.find("<td>" + shown[i] + "</td>"), std::string::npos) << shown[i];
  EXPECT_NE(page.find(shown[0] + " and " + shown[4] + "</h2>"), std::string::npos);
  const nlohmann::json figures = figuresOf(page);
  ASSERT_TRUE(figures.is_object());
  EXPECT_EQ(figures["pairs"][0]["xName"], "<b>Ref</b>");
  EXPECT_EQ(figures["pairs"][0]["yName"], "A&B \"new\" 'x'");
  EXPECT_EQ(figures["pairs"][1]["yName"], "Gluk\xC3\xA9") << "Latin-1 read as Latin-1";
  EXPECT_EQ(figures["pairs"][2]["yName"], "\xC2\xB5mol/L") << "UTF-8 read as UTF-8";
  EXPECT_EQ(figures["pairs"][3]["yName"], "Esc [2Jx") << "a control byte shows as a space";
}

TEST_F(ReportCommand, DashWritesThePageToStandardOutput) {
  const BatchRun run = runBatch("report LAB.WK1 --columns 1,2 --out -", dir_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_EQ(run.out.substr(run.out.size() - 8), "</html>\n");
  EXPECT_EQ(figuresOf(run.out)["pairs"].size(), 1u);
  EXPECT_NE(run.err.find("Report: 1 pair in -"), std::string::npos) << run.err;
}

TEST_F(ReportCommand, StandardInputIsReadOnceAndItsBytesAreDigested) {
  const std::string bytes = fileText(dir_ / "LAB.WK1");
  const BatchRun run = runShell("\"$BATCH\" report - --columns 1,2 --out r.html < LAB.WK1", dir_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = fileText(dir_ / "r.html");
  EXPECT_NE(page.find(sha256Hex(bytes)), std::string::npos);
  EXPECT_NE(page.find("standard input"), std::string::npos);
}

TEST_F(ReportCommand, RowsLeftOutAreWarnedAboutAsCalcAllWarns) {
  // Values up to 1e7 against the default Max X of 1E+06: 5 of the 40 rows fall away.
  std::string csv = "x,y\n";
  for (int r = 1; r <= 40; ++r)
    csv += std::to_string(r <= 35 ? r * 1000 : r * 250000) + "," + std::to_string(r * 1010) + "\n";
  ASSERT_TRUE(writeBytesToFile((dir_ / "big.csv").string(),
                               std::vector<uint8_t>(csv.begin(), csv.end())));
  const BatchRun run = runBatch("report big.csv --out r.html", dir_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("5 of 40 rows left out by --max-x 1E+06 (the default)"),
            std::string::npos) << run.err;
}

TEST_F(ReportCommand, FiguresAreShownAtAReadablePrecisionAndTheRolesInWords) {
  const BatchRun run = runBatch("report LAB.WK1 --columns 1,2 --out r.html", dir_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = fileText(dir_ / "r.html");
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>"),
            std::string::npos);
  EXPECT_NE(page.find("Comparative method (x): column 1, &lt;b&gt;Ref&lt;/b&gt;. Candidate method "
                      "(y): column 2, A&amp;B"),
            std::string::npos);
  const size_t from = page.find("<table class=\"figures\">");
  ASSERT_NE(from, std::string::npos);
  const std::string grid = page.substr(from, page.find("</table>", from) - from);
  // No cell has more than six significant digits; p values read as the results file's.
  // Seven significant digits: the first nonzero digit and six more.
  const std::regex longNumber(">-?(?:0\\.0*)?[1-9](?:\\.?[0-9]){6,}");
  const std::regex pCell("<th>pearsonP</th><td class=\"num\">([^<]*)<");
  EXPECT_FALSE(std::regex_search(grid, longNumber)) << grid;
  std::smatch p;
  ASSERT_TRUE(std::regex_search(grid, p, pCell)) << grid;
  EXPECT_TRUE(std::regex_match(p[1].str(), std::regex("[0-9]\\.[0-9]{2}E-[0-9]{2}"))) << p[1];
}

TEST_F(ReportCommand, TheStudyComesFromItsFileWithTheOptionsOverIt) {
  const std::string study = R"({"studyId": "S-1", "reviewer": "From the file", "site": "Lab 2"})";
  ASSERT_TRUE(writeBytesToFile((dir_ / "s.json").string(),
                               std::vector<uint8_t>(study.begin(), study.end())));
  const BatchRun run = runBatch(
      "report LAB.WK1 --columns 1,2 --study s.json --reviewer 'B. Reviewer' --out r.html", dir_);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string page = fileText(dir_ / "r.html");
  EXPECT_NE(page.find("<tr><th>Study ID</th><td>S-1</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Site</th><td>Lab 2</td>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Reviewed by</th><td>B. Reviewer</td>"), std::string::npos);
  EXPECT_EQ(page.find("From the file"), std::string::npos);
}

// Twenty methods measured on 60 samples, each following the first with its own slope and
// scatter.
std::vector<uint8_t> twentyMethods() {
  Wk1Builder b;
  b.beginningOfFile().range(19, 60);
  for (int16_t c = 0; c < 20; ++c) b.labelCell(c, 0, "'Method " + std::to_string(c + 1));
  for (int16_t r = 1; r <= 60; ++r)
    for (int16_t c = 0; c < 20; ++c)
      b.numberCell(c, r, 0.1 * c + (1 + 0.01 * c) * (2.0 + r / 3.0) + 0.4 * std::sin(r * 12.9898 + c));
  return b.endOfFile().bytes;
}

TEST_F(ReportCommand, ManyColumnsArePairedWithTheFirstAndEachPairStaysSmall) {
  ASSERT_TRUE(writeBytesToFile((dir_ / "M20.WK1").string(), twentyMethods()));
  struct Case {
    const char* options;
    size_t pairs;
  } cases[] = {{"", 19}, {"--all-pairs", 190}};
  for (const Case& c : cases) {
    const BatchRun run = runBatch(std::string("report M20.WK1 ") + c.options + " --out r.html", dir_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string page = fileText(dir_ / "r.html");
    EXPECT_EQ(figuresOf(page)["pairs"].size(), c.pairs) << c.options;
    // Both graphs, the figures, the findings and the raw data of a pair in at most 60 kB.
    EXPECT_LE(page.size(), c.pairs * 60000) << c.options << ": " << page.size() / c.pairs;
  }
}

TEST_F(ReportCommand, AberrantResultsAreNamedAndTheirRowsMarkedWhenExcluded) {
  // Twenty samples on the line y = x with a little scatter, and sample S7 far off it.
  std::string csv = "Sample,Ref,New\n";
  for (int r = 1; r <= 20; ++r)
    csv += "S" + std::to_string(r) + "," + std::to_string(r) + "," +
           std::to_string(r == 7 ? r * 1.9 : r + 0.02 * ((r * 7) % 5 - 2)) + "\n";
  ASSERT_TRUE(writeBytesToFile((dir_ / "o.csv").string(),
                               std::vector<uint8_t>(csv.begin(), csv.end())));
  for (const bool exclude : {false, true}) {
    SCOPED_TRACE(exclude);
    const BatchRun run = runBatch(
        std::string("report o.csv --columns 2,3 --outlier-scale absolute --out r.html") +
            (exclude ? " --exclude-outliers" : ""),
        dir_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string page = fileText(dir_ / "r.html");
    EXPECT_NE(page.find("Aberrant results: the generalized ESD test flags row 8 (S7)."),
              std::string::npos);
    EXPECT_EQ(page.find("flagged as aberrant and excluded") != std::string::npos, exclude);
    EXPECT_NE(page.find(exclude ? "n = 19 of the 20 rows" : "n = 20 of the 20 rows"),
              std::string::npos);
  }
}

// The page without the lines that name the moment it was written and the command line.
std::string withoutTimeAndCommand(const std::string& page) {
  static const std::regex moment(
      "<tr><th>(Written|Command)</th><td[^>]*>[^<]*</td></tr>|\"writtenAt\": \"[^\"]*\"");
  return std::regex_replace(page, moment, "");
}

TEST_F(ReportCommand, ThePageIsTheSameBytesOnAnyNumberOfThreads) {
  const BatchRun one =
      runBatch("report LAB.WK1 --all-pairs --percent --jobs 1 --out one.html", dir_);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const std::string expected = withoutTimeAndCommand(fileText(dir_ / "one.html"));
  ASSERT_NE(expected.find("<section class=\"pair\" id=\"pair-4-5\">"), std::string::npos);
  for (const char* jobs : {"2", "3", "16"}) {
    SCOPED_TRACE(jobs);
    const BatchRun run = runBatch(
        std::string("report LAB.WK1 --all-pairs --percent --jobs ") + jobs + " --out many.html",
        dir_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, std::regex_replace(one.err, std::regex("one\\.html"), "many.html"));
    EXPECT_TRUE(withoutTimeAndCommand(fileText(dir_ / "many.html")) == expected);
  }
}

TEST_F(ReportCommand, FailuresHaveTheirExitCodesAndLeaveNoFile) {
  struct Case {
    const char* what;
    std::string arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"no worksheet", "report NONE.WK1 --out r.html", 1, "cannot read NONE.WK1"},
      {"column not in the sheet", "report LAB.WK1 --columns 1,9 --out r.html", 2,
       "--columns: 9 is not a column of 1 to 5"},
      {"no --out", "report LAB.WK1", 2, "--out is required"},
      {"study file missing", "report LAB.WK1 --study none.json --out r.html", 2,
       "--study none.json: "},
      {"one column", "report LAB.WK1 --columns 2 --out r.html", 2,
       "--columns names one column; a report pairs two or more"},
      {"folder missing", "report LAB.WK1 --out none/r.html", 3,
       "cannot write none/r.html: No such file or directory"},
      {"full device", "report LAB.WK1 --out /dev/full", 3,
       "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchRun run = runBatch(c.arguments, dir_);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "r.html"));
  }
}

}  // namespace
