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

// The sheet of tests/fixtures/formats as comma, tab, space-aligned and semicolon text (decimal
// commas, points grouping thousands), and as XLSX, ODS and XLS saved by gnumeric
// (scripts/make-format-fixtures.sh): the dump of each is that of the WK1 of the same table
// (whose reader cuts the long name to 21 characters, as WK1 labels do) and that of the others
// with the name whole; the results file, which cuts names to its columns, is the WK1's.
TEST_F(ImportFormats, FilesSavedEveryWayGiveOneDumpAndOneResultsFile) {
  const std::string longName = "Glucose reference method (mmol/L)";
  const TestTable lab{{"Sample", longName, "Analyser A"},
                      {{1.0, 1047.5, 1051.25},
                       {2.0, 5.5, 5.61},
                       {3.0, 12.75, 12.5},
                       {4.0, 2345.125, 2339.5},
                       {5.0, 880.25, 884.0},
                       {6.0, 7.25, 7.5}}};
  write("LAB.WK1", tableAsWk1(lab));
  const fs::path fixtures = VELMORA_SOURCE_DIR "/tests/fixtures/formats";
  const std::vector<std::string> files = {"lab.csv", "lab.tsv", "lab.prn", "lab-semicolon.csv",
                                          "lab.xlsx", "lab.ods", "lab.xls"};
  for (const std::string& file : files) fs::copy_file(fixtures / file, dir / file);

  const BatchRun wk1Dump = batch("dump LAB.WK1");
  ASSERT_EQ(wk1Dump.exitCode, 0) << wk1Dump.err;
  auto reference = nlohmann::json::parse(wk1Dump.out);
  ASSERT_EQ(reference["columns"][1]["shownName"], "Glucose reference met");
  ASSERT_EQ(reference["cells"].size(), 18u);
  reference["columns"][1]["name"] = "'" + longName;
  reference["columns"][1]["shownName"] = longName;

  const std::string options = " --mode paired --columns 2,3";
  const BatchRun wk1Run = batch("calc-all LAB.WK1 --results WK1.TMP" + options);
  ASSERT_EQ(wk1Run.exitCode, 0) << wk1Run.err;
  const std::string referenceResults = fileText(dir / "WK1.TMP");
  ASSERT_NE(referenceResults.find("Glucose ref <-> Analyser A"), std::string::npos)
      << referenceResults;

  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const BatchRun dump = batch("dump " + files[i]);
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(nlohmann::json::parse(dump.out), reference);
    const std::string results = "F" + std::to_string(i) + ".TMP";
    const BatchRun run = batch("calc-all " + files[i] + " --results " + results + options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
    EXPECT_EQ(fileText(dir / results), referenceResults);
  }
}

TEST_F(ImportFormats, SheetsListsAWorkbooksSheetsAndCommandsWarnOfTextCells) {
  const fs::path fixtures = VELMORA_SOURCE_DIR "/tests/fixtures/formats";
  fs::copy_file(fixtures / "sheets.ods", dir / "sheets.ods");
  const BatchRun list = batch("dump sheets.ods --sheets");
  ASSERT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(nlohmann::json::parse(list.out),
            nlohmann::json::parse(R"({"sheets": [
              {"index": 1, "name": "Notes", "hidden": true, "columns": 1, "rows": 2},
              {"index": 2, "name": "Dates", "hidden": false, "columns": 3, "rows": 4},
              {"index": 3, "name": "Second", "hidden": false, "columns": 2, "rows": 3}]})"));
  const std::string warning =
      "velmora-batch: warning: column 2 (Glucose): 2 cells are text, e.g. '<0.5', '7.2 mmol/L'\n";
  for (const char* command : {"pair sheets.ods 2 3", "calc-all sheets.ods --results R.TMP",
                              "calc-all sheets.ods --columns 1,2 --results R.TMP",
                              "agreement sheets.ods 3 2"}) {
    SCOPED_TRACE(command);
    const BatchRun run = batch(command);
    EXPECT_EQ(run.err.substr(0, warning.size()), warning) << run.err;
  }
  const BatchRun otherColumns = batch("calc-all sheets.ods --columns 1,3 --results R.TMP");
  EXPECT_EQ(otherColumns.err.find("cells are text"), std::string::npos) << otherColumns.err;
}
