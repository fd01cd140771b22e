#include "support/read_checks.h"

#include <gtest/gtest.h>

#include "worksheet/wk1_reader.h"

double sheetCell(const Worksheet& sheet, int column, int row) {
  return sheet.values[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void expectCells(const Worksheet& sheet, const std::vector<ExpectedCell>& cells) {
  for (const ExpectedCell& e : cells)
    EXPECT_EQ(sheetCell(sheet, e.column, e.row), e.value) << e.what;
}

bool readWk1Vector(const std::vector<uint8_t>& bytes, Worksheet& sheet, std::string& reason) {
  return readWk1Bytes(bytes.data(), bytes.size(), sheet, reason);
}

void expectRefused(bool read, const Worksheet& sheet, const std::string& reason,
                   const std::string& expected) {
  EXPECT_FALSE(read);
  EXPECT_EQ(reason, expected);
  EXPECT_EQ(sheet.worksheetAllocated, 0);
}
