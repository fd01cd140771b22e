// Every JSON the program writes follows one rule for a figure without a number: null, never
// the text "nan" or "inf". Each JSON-writing command runs on a degenerate sheet (a constant
// column, a column of two points, tied values, identical and shifted columns, values whose
// sums overflow) and its document holds no such text, with null where the figure does not
// exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "batch_runner.h"
#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Columns 1 Const, 2 Tied, 3 Rising, 4 Same (= Rising), 5 Shifted (Rising + 2), 6 Two (two
// points), 7 Big (values near the largest double: every sum of two overflows).
std::string degenerateSheet() {
  std::string text = "Const,Tied,Rising,Same,Shifted,Two,Big\n";
  for (int r = 1; r <= 12; ++r) {
    text += "5," + std::to_string(r / 3) + "," + std::to_string(r) + "," + std::to_string(r) +
            "," + std::to_string(r + 2) + "," + (r <= 2 ? std::to_string(3 * r) : "") + "," +
            (r % 2 ? "1.5e308" : "1.25e308") + "\n";
  }
  return text;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every string of the document that stands for a number that is not one.
void collectNonNumbers(const Json& value, const std::string& where, std::string& found) {
  if (value.is_object()) {
    for (const auto& [key, member] : value.items())
      collectNonNumbers(member, where + "/" + key, found);
  } else if (value.is_array()) {
    for (size_t i = 0; i < value.size(); ++i)
      collectNonNumbers(value[i], where + "/" + std::to_string(i), found);
  } else if (value.is_string()) {
    const std::string text = lower(value.get<std::string>());
    for (const char* bad : {"nan", "-nan", "inf", "-inf", "+inf", "infinity", "-infinity"})
      if (text == bad) found += where + " = \"" + value.get<std::string>() + "\"\n";
  }
}

// The record of the table for the pair x, y (1-based columns).
const Json& record(const Json& table, int x, int y) {
  for (const Json& r : table)
    if (r.at("xColumn") == x && r.at("yColumn") == y) return r;
  static const Json kNone;
  ADD_FAILURE() << "no record for " << x << "," << y;
  return kNone;
}

// The report's pair x, y.
const Json& reportPair(const Json& report, int x, int y) {
  for (const Json& p : report.at("pairs"))
    if (p.at("x") == x && p.at("y") == y) return p;
  static const Json kNone;
  ADD_FAILURE() << "no pair " << x << "," << y;
  return kNone;
}

void expectNull(const Json& value, const std::string& what) {
  EXPECT_TRUE(value.is_null()) << what << " is " << value;
}

struct Case {
  const char* arguments;
  const char* file;  // the output file; nullptr: standard output
  std::function<void(const Json&)> nulls;  // the figures that do not exist
};

const Case kCases[] = {
    {"pair D.CSV 1 3", nullptr, nullptr},
    {"pair D.CSV 2 3", nullptr, nullptr},
    {"pair D.CSV 3 4", nullptr, nullptr},
    {"pair D.CSV 3 5", nullptr, nullptr},
    {"pair D.CSV 7 3 --max-x 1.7e308", nullptr,
     [](const Json& j) {
       expectNull(j.at("sumX"), "the overflowing sum of x");
       expectNull(j.at("varX"), "the variance from it");
       EXPECT_TRUE(j.at("sumY").is_number());
     }},
    {"agreement D.CSV 1 3 --percent --decision-levels 2,4", nullptr,
     [](const Json& j) {
       for (const char* line : {"/deming", "/weightedDeming"}) {
         expectNull(j.at(Json::json_pointer(std::string(line) + "/slope/estimate")),
                    std::string(line) + ": the line of a constant x");
         expectNull(j.at(Json::json_pointer(std::string(line) + "/intercept/high")), line);
       }
       EXPECT_EQ(j.at("/deming/biasAtDecisionLevels"_json_pointer).size(), 2u);
     }},
    {"agreement D.CSV 3 4 --percent", nullptr, nullptr},
    {"agreement D.CSV 2 3 --decision-levels 2,4", nullptr, nullptr},
    {"agreement D.CSV 3 5 --percent", nullptr, nullptr},
    {"calc-all D.CSV --results none --max-p 1 --table json", nullptr, nullptr},
    {"calc-all D.CSV --results none --max-p 1 --mode paired --max-x 1.7e308 --max-y 1.7e308 "
     "--table json",
     nullptr,
     [](const Json& j) {
       expectNull(record(j, 3, 7).at("sumY"), "the overflowing sum of y");
       expectNull(record(j, 1, 7).at("sumY"), "the overflowing sum of y");
       EXPECT_TRUE(record(j, 1, 3).at("sumY").is_number());
     }},
    {"calc-all D.CSV --results none --max-p 1 --table json --agreement --decision-levels 2",
     nullptr,
     [](const Json& j) {
       for (const char* key : {"demingSlope", "demingSlopeLow", "weightedDemingIntercept",
                               "demingBias1", "demingBias1High"})
         expectNull(record(j, 1, 3).at(key), std::string("1,3 ") + key);
       EXPECT_TRUE(record(j, 2, 3).at("demingSlope").is_number());
     }},
    {"shoestrap D.CSV 1 3 --iterations 21 --randomize 0 --results none --table json "
     "--agreement",
     nullptr,
     [](const Json& j) {
       ASSERT_EQ(j.size(), 21u);
       for (const Json& r : j) expectNull(r.at("demingSlope"), "each iteration's Deming slope");
     }},
    {"report D.CSV --out r.html", "r.html",
     [](const Json& j) {
       const Json& pair = reportPair(j, 1, 3);
       ASSERT_FALSE(pair.at("agreement").empty());
       const Json& first = pair.at("agreement").at(0);
       EXPECT_EQ(first.at("name"), "Deming slope");
       expectNull(first.at("estimate"), "the report's Deming slope of a constant x");
     }},
    {"report D.CSV --columns 3,7 --max-x 1.7e308 --max-y 1.7e308 --out r.html", "r.html",
     [](const Json& j) {
       expectNull(reportPair(j, 3, 7).at("statistics").at("sumY"), "the overflowing sum of y");
     }},
    {"dump D.CSV", nullptr, nullptr},
};

// The JSON document of an output: the whole text, or the report's figures block.
std::string jsonText(const std::string& text) {
  const std::string open = "<script type=\"application/json\" id=\"velmora-figures\">";
  const size_t start = text.find(open);
  if (start == std::string::npos) return text;
  const size_t end = text.find("</script>", start);
  return text.substr(start + open.size(), end - start - open.size());
}

TEST(JsonNull, NoCommandWritesNanOrInfAndAFigureThatDoesNotExistIsNull) {
  const fs::path dir = freshTestDirectory("vnull");
  {
    std::ofstream sheet(dir / "D.CSV", std::ios::binary);
    sheet << degenerateSheet();
  }
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const BatchRun run = runBatch(c.arguments, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string text = jsonText(c.file ? fileText(dir / c.file) : run.out);
    for (const char* token : {"\"nan\"", "\"inf\"", "\"-inf\"", "NaN", "Infinity"})
      EXPECT_EQ(text.find(token), std::string::npos) << token;
    Json document;
    ASSERT_NO_THROW(document = Json::parse(text)) << text.substr(0, 200);
    std::string found;
    collectNonNumbers(document, "", found);
    EXPECT_EQ(found, "");
    if (c.nulls) c.nulls(document);
  }
  fs::remove_all(dir);
}

}  // namespace
