// The machine-readable table's numbers, names and extra columns, written into a file, and the
// one rule for a figure without a number.
#include "report/pair_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(PairTable, NumbersAreTheShortestTextThatReadsBack) {
  struct Case {
    double value;
    const char* text;  // the shortest decimal that rounds to the value (Ryu / to_chars)
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-300, "1e-300"},
      {5e-324, "5e-324"},
      {-2.5, "-2.5"},
      {1e21, "1e+21"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortestNumberText(c.value), c.text);
    EXPECT_EQ(std::strtod(c.text, nullptr), c.value) << c.text;
    EXPECT_TRUE(jsonNumber(c.value).is_number_float());
    EXPECT_EQ(jsonNumber(c.value).get<double>(), c.value);
    std::string appended = "[";
    appendJsonNumber(appended, c.value);
    EXPECT_EQ(appended, std::string("[") + c.text);
    EXPECT_EQ(delimitedNumber(c.value), c.text);
  }
}

// NaN (a figure that does not exist) and the infinities (which JSON cannot hold) have no
// number: null in either kind of JSON, an empty cell in CSV and TSV.
TEST(PairTable, AFigureWithoutANumberIsNullOrAnEmptyCell) {
  for (const double value : {std::nan(""), -std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(value);
    EXPECT_TRUE(jsonNumber(value).is_null());
    std::string appended;
    appendJsonNumber(appended, value);
    EXPECT_EQ(appended, "null");
    EXPECT_EQ(delimitedNumber(value), "");
  }
}

TEST(PairTable, JsonIsMadeSafeForATerminal) {
  EXPECT_EQ(terminalSafeJson("\"a\x7f" "b\xc2\x9b" "c\xc3\xa9\""), "\"a\\u007fb\\u009bc\xc3\xa9\"");
  EXPECT_EQ(terminalSafeJson("{\"x\": 1}"), "{\"x\": 1}");
}

TEST(PairTable, RecordsCarryTheirExtraColumnsInEveryFormat) {
  const fs::path dir = freshTestDirectory("vtab");
  PairRecord record;
  record.xColumn = 2;
  record.yColumn = 5;
  record.xName = "Ref, \"lab\"";
  record.yName = "Tab\there";
  record.result.nPairs = 12;
  record.result.slope = 0.1;
  record.extra = {{"demingSlope", 1.25}, {"concordance", std::nan("")}};
  for (const char* format : {"csv", "tsv", "json"}) {
    SCOPED_TRACE(format);
    TableFormat tableFormat = TableFormat::kCsv;
    ASSERT_TRUE(parseTableFormat(format, tableFormat));
    const fs::path path = dir / (std::string("table.") + format);
    SafeOutput out;
    OutputFailure failure;
    ASSERT_TRUE(out.open(path.string(), failure));
    PairTableWriter writer(tableFormat, false, out, {"demingSlope", "concordance"});
    writer.begin();
    writer.add(record);
    writer.end();
    ASSERT_TRUE(out.commit(failure));
    const std::string text = fileText(path);
    if (tableFormat == TableFormat::kJson) {
      const nlohmann::json table = nlohmann::json::parse(text);
      ASSERT_EQ(table.size(), 1u);
      EXPECT_EQ(table[0].at("xName"), "Ref, \"lab\"");
      EXPECT_EQ(table[0].at("yName"), "Tab\there");
      EXPECT_EQ(table[0].at("n"), 12);
      EXPECT_EQ(table[0].at("slope"), 0.1);
      EXPECT_EQ(table[0].at("demingSlope"), 1.25);
      EXPECT_TRUE(table[0].at("concordance").is_null());
    } else {
      const char separator = tableFormat == TableFormat::kCsv ? ',' : '\t';
      const std::string header = pairTableHeader(tableFormat, false, {"demingSlope", "concordance"});
      EXPECT_EQ(text.substr(0, header.size() + 1), header + "\n");
      EXPECT_EQ(header.substr(header.size() - 34), std::string("unpairedNy") + separator +
                                                      "demingSlope" + separator + "concordance");
      EXPECT_EQ(text.substr(text.size() - 7), std::string(1, separator) + "1.25" + separator + "\n");
      // CSV quotes the name with a comma; TSV shows its tab as a space.
      if (tableFormat == TableFormat::kCsv)
        EXPECT_NE(text.find("\n2,\"Ref, \"\"lab\"\"\",5,Tab here,12,"), std::string::npos) << text;
      else
        EXPECT_NE(text.find("\n2\tRef, \"lab\"\t5\tTab here\t12\t"), std::string::npos) << text;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
