#include "support/workbook_reading.h"

#include <gtest/gtest.h>

#include "import/worksheet_reader.h"

bool readWorkbookBytes(const std::vector<uint8_t>& bytes, const ReadOptions& options,
                       Worksheet& sheet, std::string& reason) {
  return readWorksheetBytes(bytes.data(), bytes.size(), options, sheet, reason);
}

void expectSheetChoices(const std::vector<uint8_t>& bytes,
                        const std::vector<SheetChoiceCase>& cases) {
  for (const SheetChoiceCase& c : cases) {
    SCOPED_TRACE("--sheet " + c.choice);
    ReadOptions options;
    options.sheet = c.choice;
    Worksheet sheet;
    std::string reason;
    const bool read = readWorkbookBytes(bytes, options, sheet, reason);
    if (c.mark == 0) {
      EXPECT_FALSE(read);
      EXPECT_EQ(reason, c.reason);
    } else {
      ASSERT_TRUE(read) << reason;
      EXPECT_EQ(sheetCell(sheet, 0, 0), c.mark);
    }
  }
}
