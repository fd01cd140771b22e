// No command prints NaN for finite input: the results file of calc-all in all three modes,
// the JSON of pair and the legend and labels of plot, over columns that are degenerate
// (constant, all zero), tiny, huge, subnormal, tied, on large offsets or with one far value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t kRows = 12;

struct Column {
  const char* name;
  double (*value)(int row);  // row 1 .. kRows
};

double ordinary(int r) { return 3.5 + 0.7 * r + ((r * 7) % 5) * 0.3; }
double scattered(int r) { return 10.0 + ((r * 5) % 7); }

const Column kColumns[] = {
    {"'Ordinary", ordinary},
    {"'Scattered", scattered},
    {"'Tiny", [](int r) { return 1e-200 * ordinary(r); }},
    {"'Tiny2", [](int r) { return 1e-200 * scattered(r); }},
    {"'Huge", [](int r) { return 1e200 * ordinary(r); }},
    {"'Huge2", [](int r) { return 1e200 * scattered(r); }},
    {"'Subnormal", [](int r) { return 1e-315 * ordinary(r); }},
    {"'Near1e-92", [](int r) { return 1e-92 * scattered(r); }},
    {"'Constant", [](int) { return 5.0; }},
    {"'Constant2", [](int) { return 3.0; }},
    {"'Zeros", [](int) { return 0.0; }},
    {"'Tied", [](int r) { return static_cast<double>(r / 3); }},
    {"'Tied2", [](int r) { return static_cast<double>((r * 5) % 4); }},
    {"'Offset", [](int r) { return 999999.0 + (r * 7) % 2; }},
    {"'Offset2", [](int r) { return 999999.0 + (r * 3) % 2; }},
    {"'FarValue", [](int r) { return r == 7 ? -1.15e78 : ordinary(r); }},
    {"'Kelvin", [](int r) { return 25.0 + 0.01 * ((r * 7) % 12) + 273.15; }},
    {"'Celsius", [](int r) { return 25.0 + 0.01 * ((r * 7) % 12); }},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool mentionsNaN(const std::string& text) { return lower(text).find("nan") != std::string::npos; }

class FiniteOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vfin");
    Wk1Builder sheet;
    sheet.beginningOfFile().range(kColumnCount - 1, kRows);
    for (int16_t c = 0; c < kColumnCount; ++c) {
      sheet.labelCell(c, 0, kColumns[c].name);
      for (int16_t r = 1; r <= kRows; ++r) sheet.numberCell(c, r, kColumns[c].value(r));
    }
    ASSERT_TRUE(writeBytesToFile((dir / "EXTREME.WK1").string(), sheet.endOfFile().bytes));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun batch(const std::string& arguments) { return runBatch(arguments, dir); }

  fs::path dir;
};

// Every pair is reported: with --max-p 1 a row is left out only when its p is not at most 1,
// which a NaN p never is.
TEST_F(FiniteOutput, CalcAllWritesEveryPairWithoutNaNInEachMode) {
  const std::string everyColumn = [] {
    std::string list;
    for (int c = 1; c <= kColumnCount; ++c) list += (c > 1 ? "," : "") + std::to_string(c);
    return list;
  }();
  for (const char* mode : {"paired", "nonpaired", "regression"}) {
    for (const char* by : {"", " --spearman-p"}) {
      const BatchRun r = batch(std::string("calc-all EXTREME.WK1 --max-x 1e308 --max-y 1e308 ") +
                               "--max-p 1 --columns " + everyColumn + " --mode " + mode + by);
      ASSERT_EQ(r.exitCode, 0) << mode << "\n" << r.err;
      const std::string text = fileText(dir / "RESCORR.TMP");
      EXPECT_FALSE(mentionsNaN(text)) << mode << by << "\n" << text;
      std::size_t rows = 0;
      for (std::size_t at = 0; (at = text.find("\r\n(", at)) != std::string::npos; ++at) ++rows;
      EXPECT_EQ(rows, static_cast<std::size_t>(kColumnCount * (kColumnCount - 1) / 2))
          << mode << by;
    }
  }
}

TEST_F(FiniteOutput, PairJsonHasNoNaN) {
  for (int a = 1; a <= kColumnCount; ++a) {
    for (int b = a + 1; b <= kColumnCount; ++b) {
      const std::string arguments = "pair EXTREME.WK1 " + std::to_string(a) + " " +
                                    std::to_string(b) + " --max-x 1e308 --max-y 1e308";
      const BatchRun r = batch(arguments);
      ASSERT_EQ(r.exitCode, 0) << arguments << "\n" << r.err;
      EXPECT_FALSE(mentionsNaN(r.out)) << arguments << "\n" << r.out;
    }
  }
}

// The legend of a pair graph holds no NaN, nor do the tick labels; between columns of like
// size (the pairs of neighbours) nothing is infinite either. A slope between columns hundreds
// of decades apart in size is beyond the double range and shows as infinite.
TEST_F(FiniteOutput, PlotLegendHasNoNaNOrInfinity) {
  const std::regex text(">([^<]*)</text>");
  for (int a = 1; a <= kColumnCount; a += 2) {
    for (const int b : {a + 1, 1, 9}) {
      if (b == a || b > kColumnCount) continue;
      const std::string arguments = "plot EXTREME.WK1 " + std::to_string(a) + " " +
                                    std::to_string(b) +
                                    " --max-x 1e308 --max-y 1e308 --confidence-bands --out g.svg";
      const BatchRun r = batch(arguments);
      ASSERT_EQ(r.exitCode, 0) << arguments << "\n" << r.err;
      const std::string svg = fileText(dir / "g.svg");
      std::size_t texts = 0;
      for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
        const std::string shown = lower((*it)[1].str());
        ++texts;
        EXPECT_EQ(shown.find("nan"), std::string::npos) << arguments << ": " << shown;
        if (b == a + 1) {
          EXPECT_EQ(shown.find("inf"), std::string::npos) << arguments << ": " << shown;
        }
      }
      EXPECT_GT(texts, 20u) << arguments << ": titles, legend and labels";
    }
  }
}

// The method-comparison sweep: the sheet above and columns that trouble the agreement analyses
// (every x equal, vertical pairs at the median, points on a line, negative and mixed-sign
// values for the percentages, 2^600), through every command that shows them. No output
// holds "nan" or "inf" text; a figure that does not exist is null, an empty cell or "-".
const Column kAgreementColumns[] = {
    {"'MostlyTied", [](int r) { return r <= 9 ? 1.0 : 2.0; }},
    {"'OnLine", [](int r) { return 2.0 * r + 1.0; }},
    {"'Negative", [](int r) { return -ordinary(r); }},
    {"'Negative2", [](int r) { return -scattered(r); }},
    {"'MixedSign", [](int r) { return r % 3 == 0 ? -ordinary(r) : ordinary(r); }},
    {"'TwoTo600", [](int r) { return std::ldexp(ordinary(r), 600); }},
    {"'TwoTo600b", [](int r) { return std::ldexp(scattered(r), 600); }},
};

// "nan", "inf" or "infinity" as a word, in any case: the text around the first, or empty.
std::string nonNumberShown(const std::string& text) {
  static const std::regex word("(^|[^a-z])(nan|inf|infinity)([^a-z]|$)", std::regex::icase);
  std::smatch found;
  if (!std::regex_search(text, found, word)) return {};
  const auto at = static_cast<std::size_t>(found.position(0));
  const std::size_t from = at > 160 ? at - 160 : 0;
  return "..." + text.substr(from, at - from + 40) + "...";
}

class AgreementSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vagr");
    for (const Column& c : kColumns) columns.push_back(c);
    for (const Column& c : kAgreementColumns) columns.push_back(c);
    Wk1Builder sheet;
    const auto count = static_cast<int16_t>(columns.size());
    sheet.beginningOfFile().range(static_cast<int16_t>(count - 1), kRows);
    for (int16_t c = 0; c < count; ++c) {
      sheet.labelCell(c, 0, columns[static_cast<std::size_t>(c)].name);
      for (int16_t r = 1; r <= kRows; ++r)
        sheet.numberCell(c, r, columns[static_cast<std::size_t>(c)].value(r));
    }
    ASSERT_TRUE(writeBytesToFile((dir / "AGREE.WK1").string(), sheet.endOfFile().bytes));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun batch(const std::string& arguments) { return runBatch(arguments, dir); }

  // Each column against its neighbour, against the first and against the one halfway on.
  std::vector<std::pair<int, int>> pairs() const {
    std::vector<std::pair<int, int>> out;
    const int count = static_cast<int>(columns.size());
    for (int a = 1; a <= count; ++a)
      for (const int b : {a + 1, 1, (a + count / 2 - 1) % count + 1})
        if (b != a && b <= count) out.emplace_back(a, b);
    return out;
  }

  std::string everyColumn() const {
    std::string list;
    for (std::size_t c = 1; c <= columns.size(); ++c) list += (c > 1 ? "," : "") + std::to_string(c);
    return list;
  }

  fs::path dir;
  std::vector<Column> columns;
};

constexpr const char* kLimits = " --max-x 1e308 --max-y 1e308";

// An interval of the agreement JSON: a limit is null only where it does not exist, which the
// line says (limitsMissing) or an unbounded flag marks.
void expectIntervalConsistent(const nlohmann::json& line, const std::string& where) {
  const nlohmann::json& slope = line.at("slope");
  if (line.contains("limitsMissing") && line.at("limitsMissing").is_null() &&
      !slope.at("estimate").is_null()) {
    EXPECT_FALSE(slope.at("low").is_null()) << where;
    EXPECT_FALSE(slope.at("high").is_null()) << where;
  }
  if (slope.contains("lowUnbounded") && slope.at("lowUnbounded").get<bool>()) {
    EXPECT_TRUE(slope.at("low").is_null()) << where;
  }
}

TEST_F(AgreementSweep, AgreementJsonWithAndWithoutPercent) {
  for (const auto& [a, b] : pairs()) {
    for (const char* percent : {"", " --percent"}) {
      const std::string arguments = "agreement AGREE.WK1 " + std::to_string(a) + " " +
                                    std::to_string(b) + kLimits + " --decision-levels 5,10" +
                                    percent;
      SCOPED_TRACE(arguments);
      const BatchRun r = batch(arguments);
      // Percentages of pairs that all have a mean of 0 or below are refused, with a reason.
      if (r.exitCode == 1) {
        EXPECT_NE(r.err.find("--percent: no percentage differences"), std::string::npos) << r.err;
        continue;
      }
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(nonNumberShown(r.out), "");
      EXPECT_EQ(nonNumberShown(r.err), "");
      const nlohmann::json json = nlohmann::json::parse(r.out);
      expectIntervalConsistent(json.at("deming"), "deming");
      expectIntervalConsistent(json.at("weightedDeming"), "weightedDeming");
      expectIntervalConsistent(json.at("passingBablok"), "passingBablok");
    }
  }
}

// No cell of a table shows "nan" or "inf": a figure that does not exist (or lies beyond the
// double range) is an empty cell or null.
TEST_F(AgreementSweep, CalcAllTablesWithAgreement) {
  for (const char* format : {"csv", "tsv", "json"}) {
    const std::string arguments = std::string("calc-all AGREE.WK1") + kLimits + " --max-p 1" +
                                  " --columns " + everyColumn() + " --table " + format +
                                  " --agreement --decision-levels 5,10 --table-out t." + format;
    SCOPED_TRACE(arguments);
    const BatchRun r = batch(arguments);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string table = fileText(dir / (std::string("t.") + format));
    EXPECT_EQ(lower(table).find("nan"), std::string::npos);
    std::size_t rows = 0;
    if (std::string(format) == "json") {
      const nlohmann::ordered_json records = nlohmann::ordered_json::parse(table);
      for (const nlohmann::ordered_json& record : records) {
        ++rows;
        bool agreement = false;
        for (const auto& [key, value] : record.items()) {
          if (key == "demingSlope") agreement = true;
          // The study's text fields: the flagged rows and the verdicts at the levels.
          const bool text = key == "outlierRows" || key == "outlierLabels" ||
                            key.find("Verdict") != std::string::npos;
          if (key != "xName" && key != "yName" && !text) {
            EXPECT_TRUE(value.is_number() || value.is_null()) << key << ": " << value;
          }
        }
        EXPECT_TRUE(agreement);
      }
    } else {
      const char separator = std::string(format) == "csv" ? ',' : '\t';
      std::istringstream lines(table);
      std::string line;
      std::getline(lines, line);
      EXPECT_NE(line.find("demingSlope"), std::string::npos);
      while (std::getline(lines, line)) {
        ++rows;
        std::istringstream cells(line);
        std::string cell;
        for (std::size_t k = 0; std::getline(cells, cell, separator); ++k) {
          EXPECT_EQ(nonNumberShown(cell), "") << line;
        }
      }
    }
    EXPECT_EQ(rows, columns.size() * (columns.size() - 1) / 2);
  }
}

TEST_F(AgreementSweep, GraphsOfEveryKind) {
  const std::regex text(">([^<]*)</text>");
  for (const auto& [a, b] : pairs()) {
    for (const char* kind : {"pair --passing-bablok-line --confidence-bands", "bland-altman",
                             "bland-altman --percent --decision-levels 5,10"}) {
      const std::string arguments = "plot AGREE.WK1 " + std::to_string(a) + " " +
                                    std::to_string(b) + kLimits + " --kind " + kind +
                                    " --out g.svg";
      SCOPED_TRACE(arguments);
      const BatchRun r = batch(arguments);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const std::string svg = fileText(dir / "g.svg");
      for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it) {
        const std::string shown = (*it)[1].str();
        EXPECT_EQ(lower(shown).find("nan"), std::string::npos) << shown;
        // The pair statistics' slope a and intercept b beyond the double range show "-".
        EXPECT_EQ(nonNumberShown(shown), "") << shown;
      }
    }
  }
}

TEST_F(AgreementSweep, ReportOfEveryColumn) {
  const BatchRun r = batch(std::string("report AGREE.WK1") + kLimits + " --columns " +
                           everyColumn() + " --decision-levels 5,10 --percent --out r.html");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string html = fileText(dir / "r.html");
  // The page's text, without its markup, scripts and embedded graphs' attributes.
  std::size_t texts = 0;
  for (std::size_t open = html.find('>'); open != std::string::npos; open = html.find('>', open)) {
    const std::size_t close = html.find('<', open + 1);
    if (close == std::string::npos) break;
    const std::string cell = html.substr(open + 1, close - open - 1);
    open = close;
    if (cell.find_first_not_of(" \n") == std::string::npos) continue;
    ++texts;
    // The figures block: every agreement figure a number or null; no "nan" or "inf" text.
    if (cell.find_first_not_of(" \n") == cell.find('[') || cell.find_first_not_of(" \n") == cell.find('{')) {
      const nlohmann::json block = nlohmann::json::parse(cell);
      EXPECT_EQ(nonNumberShown(cell), "");
      std::size_t figures = 0;
      for (const nlohmann::json& pair : block.at("pairs"))
        for (const nlohmann::json& figure : pair.at("agreement"))
          for (const char* key : {"estimate", "low", "high"}) {
            ++figures;
            EXPECT_TRUE(figure.at(key).is_number() || figure.at(key).is_null()) << figure;
          }
      EXPECT_GT(figures, 1000u);
      continue;
    }
    EXPECT_EQ(lower(cell).find("nan"), std::string::npos) << cell;
    // A figure beyond the range of doubles (a slope between columns hundreds of decades apart
    // in size) shows the substitute, in the Calc All table and in the graphs' entries alike.
    EXPECT_EQ(nonNumberShown(cell), "") << cell;
  }
  EXPECT_GT(texts, 1000u);
}

}  // namespace
