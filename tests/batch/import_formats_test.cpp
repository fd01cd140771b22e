// velmora-batch on one sheet saved as WK1, CSV, TSV, semicolon CSV with decimal commas, XLSX
// and ODS: every format gives the dump and the Calc All results file of the WK1; and --sheet
// chooses a workbook's sheet on every command.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "support/workbook_builder.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

// Six named columns of twenty rows: related, scattered and partly empty columns, so that
// every test of the results table has something to find; values with all their digits.
TestTable labTable() {
  TestTable t{{"Sample", "Reference", "Analyser A", "Drift", "Analyser B", "Sparse"}, {}};
  for (int r = 1; r <= 20; ++r) {
    const double x = r;
    std::vector<std::optional<double>> row = {
        x, 3.5 + 0.7 * x, 3.7 + 0.72 * x + ((r * 7) % 5 - 2) * 0.05, 50.0 + ((r * 5) % 7) / 3.0,
        2 * x + ((r * 3) % 4 - 1.5) * 0.2, std::nullopt};
    if (r == 9) row[4] = std::nullopt;
    if (r % 3 == 0) row[5] = 20 + ((r * 4) % 9) * 1.1;
    t.rows.push_back(row);
  }
  return t;
}

std::vector<uint8_t> textBytes(const std::string& text) { return {text.begin(), text.end()}; }

class ImportFormats : public ::testing::Test {
 protected:
  void SetUp() override { dir = freshTestDirectory("vfmt"); }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    EXPECT_TRUE(writeBytesToFile((dir / name).string(), bytes));
    return name;
  }
  BatchRun batch(const std::string& arguments) { return runBatch(arguments, dir); }

  fs::path dir;
};

}  // namespace

TEST_F(ImportFormats, EveryFormatGivesTheDumpAndTheResultsOfTheWk1) {
  const TestTable lab = labTable();
  const std::vector<std::string> files = {
      write("LAB.WK1", tableAsWk1(lab)),
      write("lab.csv", textBytes(tableAsText(lab, ','))),
      write("lab.tsv", textBytes(tableAsText(lab, '\t'))),
      write("lab_de.csv", textBytes(tableAsText(lab, ';', true))),
      write("lab.xlsx", tableAsXlsx(lab)),
      write("lab.ods", tableAsOds(lab)),
  };
  const BatchRun wk1Dump = batch("dump LAB.WK1");
  ASSERT_EQ(wk1Dump.exitCode, 0) << wk1Dump.err;
  const auto reference = nlohmann::json::parse(wk1Dump.out);
  ASSERT_EQ(reference["columns"][2]["shownName"], "Analyser A");
  ASSERT_GT(reference["cells"].size(), 100u);

  const std::string options = " --mode paired --columns 2,3,4,5,6";
  const BatchRun wk1Run = batch("calc-all LAB.WK1 --results WK1.TMP" + options);
  ASSERT_EQ(wk1Run.exitCode, 0) << wk1Run.err;
  const std::string referenceResults = fileText(dir / "WK1.TMP");
  ASSERT_NE(referenceResults.find("Analyser A"), std::string::npos) << referenceResults;

  for (std::size_t i = 1; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const BatchRun dump = batch("dump " + files[i]);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(nlohmann::json::parse(dump.out), reference);
    const std::string results = "R" + std::to_string(i) + ".TMP";
    const BatchRun run = batch("calc-all " + files[i] + " --results " + results + options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fileText(dir / results), referenceResults);
  }
}

TEST_F(ImportFormats, SheetChoosesAWorkbooksSheetOnEveryCommand) {
  // An ODS workbook of two tables: "First" holds two names only, "Second" a dose and its effect.
  write("two.ods", odsDocument(
                       "<table:table table:name=\"First\"><table:table-row><table:table-cell "
                       "office:value-type=\"string\"><text:p>X</text:p></table:table-cell>"
                       "<table:table-cell office:value-type=\"string\"><text:p>Y</text:p>"
                       "</table:table-cell></table:table-row></table:table>"
                       "<table:table table:name=\"Second\"><table:table-row><table:table-cell "
                       "office:value-type=\"string\"><text:p>Dose</text:p></table:table-cell>"
                       "<table:table-cell office:value-type=\"string\"><text:p>Effect</text:p>"
                       "</table:table-cell></table:table-row>" +
                       [] {
                         std::string rows;
                         for (int r = 1; r <= 6; ++r)
                           rows += "<table:table-row><table:table-cell office:value-type=\"float\" "
                                   "office:value=\"" + std::to_string(r) + "\"/><table:table-cell "
                                   "office:value-type=\"float\" office:value=\"" +
                                   std::to_string(r * r) + "\"/></table:table-row>";
                         return rows;
                       }() + "</table:table>"));

  const BatchRun first = batch("dump two.ods");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(nlohmann::json::parse(first.out)["columns"][0]["shownName"], "X");

  for (const char* choice : {"Second", "2"}) {
    SCOPED_TRACE(choice);
    const BatchRun dump = batch(std::string("dump two.ods --sheet ") + choice);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const auto json = nlohmann::json::parse(dump.out);
    EXPECT_EQ(json["columns"][1]["shownName"], "Effect");
    EXPECT_EQ(json["cells"].size(), 12u);
  }
  const BatchRun pair = batch("pair two.ods 1 2 --sheet Second");
  ASSERT_EQ(pair.exitCode, 0) << pair.err;
  EXPECT_EQ(nlohmann::json::parse(pair.out)["pointCount"], 6);
  const BatchRun calcAll = batch("calc-all two.ods --sheet Second --results S.TMP");
  ASSERT_EQ(calcAll.exitCode, 0) << calcAll.err;
  EXPECT_NE(fileText(dir / "S.TMP").find("Dose"), std::string::npos);
  const BatchRun plot = batch("plot two.ods 1 2 --sheet 2 --out g.svg");
  EXPECT_EQ(plot.exitCode, 0) << plot.err;
  const BatchRun shoestrap = batch("shoestrap two.ods 1 2 --sheet 2 --iterations 21 --results B.TMP");
  EXPECT_EQ(shoestrap.exitCode, 0) << shoestrap.err;

  const BatchRun missing = batch("dump two.ods --sheet Third");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "velmora-batch: cannot read two.ods: the workbook has no sheet named \"Third\" (its "
            "sheets: \"First\", \"Second\")\n");
}
