// The one reader interface: the format is told by the content whatever the file is called,
// one table saved in every format reads as the same worksheet, and refusals are one line.
#include "import/worksheet_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "support/workbook_builder.h"

namespace {

namespace fs = std::filesystem;

// Three named columns with a gap, negative and tiny values and values that need 17 digits.
TestTable labTable() {
  return {{"Sample", "Reference", "Analyser A"},
          {{1.0, 5.5, 5.61},
           {2.0, 0.1 + 0.2, 1.0 / 3.0},
           {3.0, std::nullopt, -4.9406564584124654e-324},
           {4.0, 1e300, -12.75}}};
}

std::vector<uint8_t> textBytes(const std::string& text) { return {text.begin(), text.end()}; }

void expectSameWorksheet(const Worksheet& a, const Worksheet& b) {
  ASSERT_EQ(a.rowCount, b.rowCount);
  ASSERT_EQ(a.columnCount, b.columnCount);
  EXPECT_EQ(a.lastDataRow, b.lastDataRow);
  EXPECT_EQ(a.lastLabelledColumn, b.lastLabelledColumn);
  EXPECT_EQ(a.columnNames, b.columnNames);
  EXPECT_EQ(a.values, b.values);
}

}  // namespace

TEST(WorksheetReader, TheFormatIsToldByTheContentNotTheName) {
  const fs::path dir = freshTestDirectory("vimport");
  const TestTable lab = labTable();
  struct Case {
    const char* name;  // misleading on purpose where it can be
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"LAB.WK1", tableAsWk1(lab)},
      {"lab.csv.WK1", textBytes(tableAsText(lab, ','))},
      {"lab.tsv", textBytes(tableAsText(lab, '\t'))},
      {"lab.xlsx", textBytes(tableAsText(lab, ';', true))},
      {"lab.ods", tableAsXlsx(lab)},
      {"LAB.TXT", tableAsOds(lab)},
  };
  Worksheet reference;
  std::string reason;
  ASSERT_TRUE(readWorksheetBytes(cases[0].bytes.data(), cases[0].bytes.size(), {}, reference, reason))
      << reason;
  EXPECT_EQ(reference.columnNames[2], "'Analyser A");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    ASSERT_TRUE(writeBytesToFile(path, c.bytes));
    Worksheet sheet;
    ASSERT_TRUE(readWorksheetFile(path, {}, sheet, reason)) << reason;
    expectSameWorksheet(sheet, reference);
  }
  fs::remove_all(dir);
}

TEST(WorksheetReader, RefusalsSayWhyOnOneLine) {
  ReadOptions second;
  second.sheet = "2";
  ReadOptions first;
  first.sheet = "1";
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    ReadOptions options;
    std::string reason;
  } cases[] = {
      {"an empty file", {}, {}, "the file is empty"},
      {"a sheet choice for a text file", textBytes("a\n1\n"), second,
       "the file is a CSV or text file, which has one sheet; there is no sheet \"2\""},
      {"a sheet choice for a WK1 file", tableAsWk1(labTable()), second,
       "the file is a Lotus 1-2-3 worksheet, which has one sheet; there is no sheet \"2\""},
      {"a sheet named with a line break", xlsxWorkbook({{"Line\nbreak", "<sheetData/>"}}), second,
       "the workbook has 1 sheet (\"Line break\"); there is no sheet 2"},
      {"a 1-2-3 release 3 worksheet", [] {
         std::vector<uint8_t> wk3 = {0x00, 0x00, 0x1A, 0x00, 0x00, 0x10, 0x04, 0x00};
         wk3.resize(30, 0);
         return wk3;
       }(),
       {}, "the file is a 1-2-3 release 3/4 worksheet (.WK3/.WK4), which cannot be read: save it "
           "as .WK1, .CSV, .XLSX or .ODS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorksheetBytes(c.bytes.data(), c.bytes.size(), c.options, sheet, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(sheet.worksheetAllocated, 0);
  }
  // The first sheet may be named by number whatever the format.
  for (const auto& bytes : {textBytes("a\n1\n"), tableAsWk1(labTable())}) {
    Worksheet sheet;
    std::string reason;
    EXPECT_TRUE(readWorksheetBytes(bytes.data(), bytes.size(), first, sheet, reason)) << reason;
  }
  Worksheet sheet;
  std::string reason;
  EXPECT_FALSE(readWorksheetFile("/nonexistent/velmora/LAB.CSV", {}, sheet, reason));
  EXPECT_EQ(reason, "the file cannot be opened: No such file or directory");
}

// Each row's sample label is its first label cell from the left below the names, in every
// format: what the report's raw data and the outlier lists name a sample by.
TEST(WorksheetReader, EveryRowKeepsItsSampleLabel) {
  const fs::path dir = freshTestDirectory("vlabels");
  Wk1Builder b;
  b.beginningOfFile().range(2, 4);
  b.labelCell(0, 0, "'Sample").labelCell(1, 0, "'Ref").labelCell(2, 0, "'New");
  b.labelCell(0, 1, "'P-001").numberCell(1, 1, 5.0).numberCell(2, 1, 5.2);
  b.numberCell(1, 2, 6.0).labelCell(2, 2, "^n/a");  // no label in column 0: column 2's
  b.labelCell(2, 3, "'late").labelCell(0, 3, "'P\x1B" "003").numberCell(1, 3, 7.0);
  b.numberCell(0, 4, 4.0).numberCell(1, 4, 8.0);  // a row without a label
  const std::string wk1 = (dir / "labels.wk1").string();
  ASSERT_TRUE(writeBytesToFile(wk1, b.endOfFile().bytes));
  const std::string csv = (dir / "labels.csv").string();
  const std::string text = "Sample,Ref,New\nP-001,5,5.2\n,6,n/a\nP 003,7,late\n4,8,\n";
  ASSERT_TRUE(writeBytesToFile(csv, textBytes(text)));
  for (const std::string& path : {wk1, csv}) {
    SCOPED_TRACE(path);
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWorksheetFile(path, ReadOptions{}, sheet, reason)) << reason;
    EXPECT_EQ(sampleLabel(sheet, 1), "P-001");
    EXPECT_EQ(sampleLabel(sheet, 2), "n/a");
    EXPECT_EQ(sampleLabel(sheet, 3), "P 003") << "the leftmost label, control bytes as spaces";
    EXPECT_EQ(sampleLabel(sheet, 4), "");
    EXPECT_EQ(sampleLabel(sheet, 0), "") << "the names are no sample";
    EXPECT_EQ(sampleLabel(sheet, 99), "");
  }
  // A long label is cut to kRowLabelBytes without splitting a character.
  std::vector<RowLabel> labels;
  noteRowLabel(labels, 1, 0, std::string(kRowLabelBytes - 1, 'a') + "\xC3\xA9z");
  EXPECT_EQ(labels[1].text, std::string(kRowLabelBytes - 1, 'a'));
}
