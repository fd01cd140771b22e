// The bundled example worksheet is made by the WK1 builder; this keeps the committed file and
// its generator in step. Regenerate with scripts/make-example.sh (it sets
// VELMORA_WRITE_EXAMPLE=1, which makes this test write the file before checking it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"

namespace {

const std::string kExamplePath = std::string(VELMORA_SOURCE_DIR) + "/examples/GLUCOSE.WK1";

}  // namespace

TEST(GlucoseExample, CommittedFileIsWhatTheGeneratorMakes) {
  const std::vector<uint8_t> generated = glucoseExampleWorksheet();
  const char* write = std::getenv("VELMORA_WRITE_EXAMPLE");
  if (write != nullptr && std::string(write) == "1") {
    ASSERT_TRUE(writeBytesToFile(kExamplePath, generated));
  }
  EXPECT_TRUE(readBytesFromFile(kExamplePath) == generated)
      << kExamplePath << " differs from glucoseExampleWorksheet(); run scripts/make-example.sh";
}

TEST(GlucoseExample, HoldsSixtySamplesOfFourNamedVariables) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWk1File(kExamplePath, sheet, reason)) << reason;
  EXPECT_EQ(sheet.rowCount, 61);
  EXPECT_EQ(sheet.columnCount, 5);
  EXPECT_EQ(sheet.lastDataRow, 60);
  EXPECT_EQ(sheet.lastLabelledColumn, 4);
  const char* names[] = {"'Sample", "^Reference", "^AnalyserA", "^AnalyserB", "^Haematocrit"};
  for (std::size_t c = 0; c < 5; ++c) EXPECT_EQ(sheet.columnNames[c], names[c]);

  struct Empty {
    std::size_t column, row;
  } empties[] = {{1, 52}, {2, 33}, {3, 17}, {3, 41}};
  for (const auto& e : empties) EXPECT_EQ(sheet.values[e.column][e.row], kEmptyCell);
  for (std::size_t r = 1; r <= 60; ++r) {
    EXPECT_EQ(sheet.values[0][r], kEmptyCell) << "row labels hold no number";
    for (std::size_t c = 1; c <= 3; ++c) {
      const double v = sheet.values[c][r];
      if (v == kEmptyCell) continue;
      EXPECT_GT(v, 1.5) << "glucose in mmol/L, column " << c << ", row " << r;
      EXPECT_LT(v, 30.0) << "glucose in mmol/L, column " << c << ", row " << r;
    }
    EXPECT_GE(sheet.values[4][r], 25.0) << "haematocrit in %";
    EXPECT_LE(sheet.values[4][r], 60.0) << "haematocrit in %";
  }
}
