// Hostile Excel 97-2003 workbooks: every truncation of a workbook saved by gnumeric, sheets
// that declare more cells than any worksheet holds, a shared string table that declares more
// strings than it holds, and damaged containers. Each is refused with a reason, or read into
// a sound worksheet, and none costs more than a worksheet's memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "import/worksheet_reader.h"
#include "support/test_directory.h"
#include "support/worksheet_checks.h"

namespace {

std::vector<uint8_t> fixture(const char* name) {
  const std::string text = fileText(VELMORA_SOURCE_DIR "/tests/fixtures/formats/" +
                                    std::string(name));
  return {text.begin(), text.end()};
}

// Every DIMENSIONS record of the workbook (BIFF8: 0x0200, 14 bytes) set to the range given.
int declareRange(std::vector<uint8_t>& bytes, uint32_t rows, uint16_t columns) {
  int patched = 0;
  const uint8_t header[] = {0x00, 0x02, 0x0E, 0x00};
  for (std::size_t at = 0; at + 18 <= bytes.size(); ++at) {
    if (std::memcmp(bytes.data() + at, header, 4) != 0) continue;
    for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<uint8_t>(rows >> (8 * i));
    bytes[at + 14] = static_cast<uint8_t>(columns);
    bytes[at + 15] = static_cast<uint8_t>(columns >> 8);
    ++patched;
  }
  return patched;
}

}  // namespace

TEST(XlsReader, EveryTruncationIsReadSoundlyOrRefused) {
  const std::vector<uint8_t> whole = fixture("lab.xls");
  ASSERT_GT(whole.size(), 1000u);
  int read = 0;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    Worksheet sheet;
    std::string reason;
    const bool ok = readWorksheetBytes(whole.data(), size, {}, sheet, reason);
    ASSERT_TRUE(readOutcomeIsSound(ok, sheet, reason)) << size << ": " << reason;
    read += ok;
  }
  // The container keeps its sectors in the file's first part; a cut past them still reads.
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(readWorksheetBytes(whole.data(), whole.size(), {}, sheet, reason)) << reason;
  EXPECT_EQ(sheet.columnCount, 3);
  EXPECT_LT(read, static_cast<int>(whole.size()));
}

TEST(XlsReader, DeclarationsBeyondAWorksheetAreRefusedBeforeTheyCostMemory) {
  struct Case {
    const char* why;
    uint32_t rows;
    uint16_t columns;
    std::string reason;  // empty: read
  } cases[] = {
      {"every sheet of the largest BIFF8 range", 65536, 256,
       "the workbook's sheets declare 50331648 cells; at most 4194304 can be read"},
      {"a row count beyond any spreadsheet's", 0xFFFFFFFFu, 256,
       "the workbook's sheets declare 3298534882560 cells; at most 4194304 can be read"},
      {"three sheets of 5000 rows fit", 5000, 256, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> bytes = fixture("sheets.xls");
    ASSERT_EQ(declareRange(bytes, c.rows, c.columns), 3);
    Worksheet sheet;
    std::string reason;
    const bool ok = readWorksheetBytes(bytes.data(), bytes.size(), {}, sheet, reason);
    EXPECT_TRUE(readOutcomeIsSound(ok, sheet, reason));
    if (c.reason.empty()) {
      EXPECT_TRUE(ok) << reason;
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(reason, c.reason);
    }
  }
}

TEST(XlsReader, DamagedContainersAreRefused) {
  std::vector<uint8_t> badSectorSize = fixture("lab.xls");
  badSectorSize[0x1E] = 7;
  std::vector<uint8_t> strings = fixture("sheets.xls");
  // The SST record (0x00FC): its count of unique strings made huge.
  bool patched = false;
  for (std::size_t at = 0; at + 12 <= strings.size() && !patched; ++at) {
    if (strings[at] == 0xFC && strings[at + 1] == 0x00 && strings[at + 3] == 0x00 &&
        strings[at + 2] >= 8) {
      for (int i = 0; i < 4; ++i) strings[at + 8 + i] = 0x7F;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"a sector size no compound file has", badSectorSize,
       "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: its compound file "
       "structure is damaged"},
      {"a shared string table that declares two billion strings", strings,
       "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: its shared string "
       "table declares more strings than it holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorksheetBytes(c.bytes.data(), c.bytes.size(), {}, sheet, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(sheet.worksheetAllocated, 0);
  }
}
