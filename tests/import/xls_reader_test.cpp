// Hostile Excel 97-2003 workbooks: every truncation of a workbook saved by gnumeric, sheets
// that declare more cells than any worksheet holds, a shared string table that declares more
// strings than it holds, damaged containers, and names, texts and streams whose lengths run
// past the bytes that hold them. Each is refused with a reason, or read into a sound
// worksheet, and none costs more than a worksheet's memory. Workbooks as gnumeric saves them,
// shared strings split over CONTINUE records included, read as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "import/worksheet_reader.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"
#include "support/worksheet_checks.h"

namespace {

namespace fs = std::filesystem;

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

uint16_t le16(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}
void put16(std::vector<uint8_t>& bytes, std::size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// gnumeric writes the workbook stream (and the mini stream that holds a small one) from the
// first sector on, in order: the file offset of the nth record of the type in it.
std::size_t recordAt(const std::vector<uint8_t>& bytes, uint16_t type, int nth = 0) {
  for (std::size_t at = 512; at + 4 <= bytes.size(); at += 4 + std::size_t{le16(bytes, at + 2)})
    if (le16(bytes, at) == type && nth-- == 0) return at;
  return 0;
}

// The offset of the directory entry of the name (its UTF-16 characters).
std::size_t entryAt(const std::vector<uint8_t>& bytes, const std::string& name) {
  std::vector<uint8_t> wide;
  for (const char ch : name) {
    wide.push_back(static_cast<uint8_t>(ch));
    wide.push_back(0);
  }
  for (std::size_t at = 512; at + 128 <= bytes.size(); at += 128)
    if (std::equal(wide.begin(), wide.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
      return at;
  return 0;
}

const std::string kCannotRead = "the file is an Excel 97-2003 workbook (.XLS) that cannot be read: ";

struct Record {
  uint16_t type;
  std::vector<uint8_t> body;
};

// A compound file of 512-byte sectors holding a BIFF8 workbook stream of the records: the
// allocation table's sectors first, then the directory (root and Workbook), then the stream,
// whose directory entry gives its size (or declaredSize).
std::vector<uint8_t> compoundFile(const std::vector<Record>& records, uint32_t declaredSize = 0) {
  std::vector<uint8_t> stream;
  for (const Record& r : records) {
    const std::size_t at = stream.size();
    stream.resize(at + 4);
    put16(stream, at, r.type);
    put16(stream, at + 2, static_cast<uint16_t>(r.body.size()));
    stream.insert(stream.end(), r.body.begin(), r.body.end());
  }
  const uint32_t streamSectors = static_cast<uint32_t>((stream.size() + 511) / 512);
  uint32_t fatSectors = 1;
  while (fatSectors * 128 < fatSectors + 1 + streamSectors) ++fatSectors;
  std::vector<uint8_t> file(512 * (1 + fatSectors + 1 + streamSectors), 0);
  const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(magic, magic + 8, file.begin());
  put16(file, 0x1A, 3);
  put16(file, 0x1C, 0xFFFE);
  put16(file, 0x1E, 9);
  put16(file, 0x20, 6);
  put32(file, 0x2C, fatSectors);
  put32(file, 0x30, fatSectors);  // the directory
  put32(file, 0x38, 4096);
  put32(file, 0x3C, 0xFFFFFFFE);
  put32(file, 0x44, 0xFFFFFFFE);
  for (uint32_t i = 0; i < 109; ++i) put32(file, 0x4C + 4 * i, i < fatSectors ? i : 0xFFFFFFFF);
  const auto fat = [&](uint32_t s, uint32_t next) { put32(file, 512 + 4 * std::size_t{s}, next); };
  for (uint32_t s = 0; s < fatSectors * 128; ++s) fat(s, 0xFFFFFFFF);
  for (uint32_t s = 0; s < fatSectors; ++s) fat(s, 0xFFFFFFFD);
  fat(fatSectors, 0xFFFFFFFE);
  const uint32_t first = fatSectors + 1;
  for (uint32_t s = 0; s < streamSectors; ++s)
    fat(first + s, s + 1 == streamSectors ? 0xFFFFFFFE : first + s + 1);
  const std::size_t directory = 512 * std::size_t{fatSectors + 1};
  const auto entry = [&](std::size_t at, const std::string& name, uint8_t type, uint32_t start,
                         uint32_t size) {
    for (std::size_t i = 0; i < name.size(); ++i) file[at + 2 * i] = static_cast<uint8_t>(name[i]);
    put16(file, at + 64, static_cast<uint16_t>(2 * name.size() + 2));
    file[at + 66] = type;
    put32(file, at + 68, 0xFFFFFFFF);
    put32(file, at + 72, 0xFFFFFFFF);
    put32(file, at + 76, type == 5 ? 1 : 0xFFFFFFFF);
    put32(file, at + 116, start);
    put32(file, at + 120, size);
  };
  entry(directory, "Root Entry", 5, 0xFFFFFFFE, 0);
  entry(directory + 128, "Workbook", 2, first,
        declaredSize != 0 ? declaredSize : static_cast<uint32_t>(stream.size()));
  for (std::size_t e = 2; e < 4; ++e) {
    put32(file, directory + 128 * e + 68, 0xFFFFFFFF);
    put32(file, directory + 128 * e + 72, 0xFFFFFFFF);
    put32(file, directory + 128 * e + 76, 0xFFFFFFFF);
  }
  std::copy(stream.begin(), stream.end(), file.begin() + 512 * std::ptrdiff_t{first + 1});
  return file;
}

std::vector<uint8_t> le(std::initializer_list<uint32_t> values, int width) {
  std::vector<uint8_t> bytes;
  for (const uint32_t v : values)
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return bytes;
}
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A workbook of one sheet: the globals' records, the sheet (at the stream offset its BOUNDSHEET
// gives), its DIMENSIONS, then the sheet's records.
std::vector<uint8_t> workbookOf(std::vector<Record> globals, const std::vector<Record>& cells,
                                int rows, int columns, bool lastRecordPastTheSize = false) {
  const std::vector<uint8_t> bof = le({0x0600, 0x0005, 0x2775, 0x07CD}, 2) + le({0, 0}, 4);
  std::vector<Record> records = {{0x0809, bof}};
  records.insert(records.end(), globals.begin(), globals.end());
  std::size_t sheetAt = 0;
  for (const Record& r : records) sheetAt += 4 + r.body.size();
  sheetAt += 4 + 12 + 4;  // the BOUNDSHEET and EOF records that follow
  records.push_back({0x0085, le({static_cast<uint32_t>(sheetAt)}, 4) + std::vector<uint8_t>{
                                 0, 0, 4, 0, 'D', 'a', 't', 'a'}});
  records.push_back({0x000A, {}});
  std::vector<uint8_t> sheetBof = bof;
  sheetBof[2] = 0x10;
  records.push_back({0x0809, sheetBof});
  records.push_back({0x0200, le({0, static_cast<uint32_t>(rows)}, 4) +
                                 le({0, static_cast<uint32_t>(columns), 0}, 2)});
  records.insert(records.end(), cells.begin(), cells.end() - (lastRecordPastTheSize ? 1 : 0));
  if (!lastRecordPastTheSize) {
    records.push_back({0x000A, {}});
    return compoundFile(records);
  }
  // A filler record, so that the last record's header ends a sector; the stream's size ends
  // one byte into the next, its last: the last record's fields lie past the size, in the
  // sector's slack.
  std::size_t at = 0;
  for (const Record& r : records) at += 4 + r.body.size();
  const std::size_t filler = (512 - (at + 4 + 4) % 512) % 512;
  records.push_back({0x00EF, std::vector<uint8_t>(filler, 0)});
  records.push_back(cells.back());
  return compoundFile(records, static_cast<uint32_t>(at + 4 + filler + 4 + 1));
}

std::vector<uint8_t> numberCell(uint16_t row, uint16_t column, uint16_t xf, double value) {
  std::vector<uint8_t> body = le({row, column, xf}, 2);
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return body;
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

// Each form would have FreeXL read a name, a text or a stream past the bytes that hold it (or
// loop over its allocation table for ever): each is refused, naming what is damaged, before
// FreeXL is given the file.
TEST(XlsReader, LengthsBeyondTheirBytesAreRefusedBeforeFreeXlReadsThem) {
  const std::vector<uint8_t> lab = fixture("lab.xls"), sheets = fixture("sheets.xls"),
                             strings = fixture("strings.xls");
  // The records patched below, where gnumeric put them.
  const std::size_t boundSheet = recordAt(sheets, 0x0085), format = recordAt(lab, 0x041E),
                    labSst = recordAt(lab, 0x00FC), sst = recordAt(strings, 0x00FC),
                    calcMode = recordAt(lab, 0x000D);
  ASSERT_EQ(recordAt(lab, 0x0809), 512u);
  ASSERT_EQ(boundSheet, 512u + 1544);
  ASSERT_EQ(format, 512u + 388);
  ASSERT_EQ(labSst, 512u + 1633);
  ASSERT_EQ(sst, 512u + 1665);
  ASSERT_EQ(le16(strings, sst + 2), 8224);
  ASSERT_EQ(recordAt(strings, 0x003C), 512u + 9893);
  ASSERT_EQ(calcMode, 512u + 1765);
  const std::size_t labWorkbook = entryAt(lab, "Workbook"), labRoot = entryAt(lab, "Root Entry"),
                    stringsWorkbook = entryAt(strings, "Workbook");
  ASSERT_NE(labWorkbook, 0u);
  ASSERT_NE(labRoot, 0u);
  ASSERT_NE(stringsWorkbook, 0u);

  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reason;
  };
  std::vector<Case> cases;
  const auto add = [&](const char* why, std::vector<uint8_t> bytes, const std::string& reason) {
    cases.push_back({why, std::move(bytes), reason});
  };
  {
    std::vector<uint8_t> b = lab;
    put16(b, labWorkbook + 64, 8384);
    add("a directory entry whose name runs 8384 bytes, past the directory sector", b,
        kCannotRead + "its directory entry 1 declares a name of 8384 bytes, longer than the entry");
  }
  {
    // The workbook (2577 bytes) lies in the mini stream, now 2570 bytes: its last record
    // would be read past the mini stream's buffer.
    std::vector<uint8_t> b = lab;
    ASSERT_EQ(b[labRoot + 120] | (b[labRoot + 121] << 8), 2880);
    put32(b, labRoot + 120, 2570);
    add("a workbook stream longer than the mini stream that holds it", b,
        kCannotRead + "its workbook stream is longer than the mini stream that holds it");
  }
  {
    std::vector<uint8_t> b = strings;
    put32(b, stringsWorkbook + 120, 5000);
    add("a workbook stream whose sector chain runs on past its size", b,
        kCannotRead + "the sector chain of its workbook stream runs on past the stream's size");
  }
  {
    // One more sector, free but for its last entry, which names the sector itself as the next
    // of the DIFAT chain; the header declares the most DIFAT sectors there can be.
    std::vector<uint8_t> b = lab;
    const uint32_t self = static_cast<uint32_t>(b.size() / 512 - 1);
    b.resize(b.size() + 512, 0xFF);
    put32(b, b.size() - 4, self);
    put32(b, 0x44, self);
    put32(b, 0x48, 0xFFFFFFFF);
    add("a DIFAT chain that leads back to itself", b,
        kCannotRead + "its chain of allocation table sectors loops");
  }
  {
    std::vector<uint8_t> b = sheets;
    b[boundSheet + 4 + 6] = 200;
    add("a sheet name of 200 characters in a record of 13 bytes", b,
        kCannotRead + "the record 0x0085 at byte 1544 of its workbook stream holds a text that "
                      "runs past the record");
  }
  {
    std::vector<uint8_t> b = sheets;
    b[boundSheet + 4 + 7] = 0x08;
    add("a sheet name whose flags are neither 8-bit nor UTF-16", b,
        kCannotRead + "the record 0x0085 at byte 1544 of its workbook stream gives a text flags "
                      "no text has");
  }
  {
    std::vector<uint8_t> b = lab;
    put16(b, format + 4 + 2, 0x7FFF);
    add("a number format of 32767 characters in a record of 22 bytes", b,
        kCannotRead + "the record 0x041E at byte 388 of its workbook stream holds a text that "
                      "runs past the record");
  }
  {
    std::vector<uint8_t> b = lab;
    b[labSst + 4 + 8 + 2] |= 0x40;
    add("a shared string whose flags set a reserved bit", b,
        kCannotRead + "the record 0x00FC at byte 1633 of its workbook stream gives a text flags "
                      "no text has");
  }
  {
    // The first shared string made 65535 characters long: it does not fit the SST record,
    // and the CONTINUE record after it holds far fewer than the rest.
    std::vector<uint8_t> b = strings;
    put16(b, sst + 4 + 8, 0xFFFF);
    add("a shared string longer than its record and the record that continues it", b,
        kCannotRead + "the record 0x003C at byte 9893 of its workbook stream does not hold the "
                      "rest of a shared string that the record before it began");
  }
  {
    // A record of two bytes taken for DIMENSIONS: FreeXL would take the range from whatever
    // the record before it left in its buffer.
    std::vector<uint8_t> b = lab;
    put16(b, calcMode, 0x0200);
    add("a DIMENSIONS record of two bytes", b,
        kCannotRead + "the record 0x0200 at byte 1765 of its workbook stream is shorter than its "
                      "fields");
  }

  const fs::path dir = freshTestDirectory("vxls");
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = (dir / ("damaged" + std::to_string(k++) + ".xls")).string();
    ASSERT_TRUE(writeBytesToFile(path, c.bytes));
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorksheetFile(path, {}, sheet, reason));
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(sheet.worksheetAllocated, 0);
  }
  fs::remove_all(dir);
}

// gnumeric's shared string table for 400 sample names runs over two CONTINUE records, with a
// UTF-16 and an 8-bit string split across them: the workbook reads as the text it was saved
// from, every name, label and number alike.
TEST(XlsReader, SharedStringsSplitOverContinueRecordsReadAsSaved) {
  const std::string dir = VELMORA_SOURCE_DIR "/tests/fixtures/formats/";
  Worksheet xls, csv;
  std::string reason;
  ASSERT_TRUE(readWorksheetFile(dir + "strings.xls", {}, xls, reason)) << reason;
  ASSERT_TRUE(readWorksheetFile(dir + "strings.csv", {}, csv, reason)) << reason;
  ASSERT_EQ(xls.rowCount, 401);
  ASSERT_EQ(xls.columnCount, csv.columnCount);
  for (int c = 0; c < csv.columnCount; ++c) {
    EXPECT_EQ(shownColumnName(xls, c), shownColumnName(csv, c));
    EXPECT_EQ(xls.values[static_cast<std::size_t>(c)], csv.values[static_cast<std::size_t>(c)]);
  }
  int greek = 0;
  for (int r = 1; r <= 400; ++r) {
    const std::string label = sampleLabel(xls, r);
    EXPECT_EQ(label, sampleLabel(csv, r)) << r;
    greek += label.find("\xCE") != std::string::npos;
  }
  EXPECT_GT(greek, 200);
}

// Workbooks built record by record: one that is sound reads, and each damaged form is refused
// before FreeXL reads past its buffers.
TEST(XlsReader, BuiltWorkbooksReadOrAreRefusedBeforeFreeXlReadsPastTheirRecords) {
  const auto label = [](uint16_t row, uint16_t column, uint16_t count, std::string text) {
    return Record{0x0204, le({row, column, 0, count}, 2) + std::vector<uint8_t>{0} +
                              std::vector<uint8_t>(text.begin(), text.end())};
  };
  const std::vector<Record> cells = {label(0, 0, 1, "x"), label(0, 1, 1, "y"),
                                     {0x0203, numberCell(1, 0, 0, 2.5)},
                                     {0x0203, numberCell(1, 1, 0, 3.5)}};
  const std::vector<Record> oneFormat = {{0x00E0, le({0, 0}, 2)}};
  const fs::path dir = freshTestDirectory("vxlsb");
  {
    const std::string path = (dir / "sound.xls").string();
    ASSERT_TRUE(writeBytesToFile(path, workbookOf(oneFormat, cells, 2, 2)));
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWorksheetFile(path, {}, sheet, reason)) << reason;
    EXPECT_EQ(shownColumnName(sheet, 0), "x");
    EXPECT_EQ(shownColumnName(sheet, 1), "y");
    EXPECT_EQ(sheet.values[0][1], 2.5);
    EXPECT_EQ(sheet.values[1][1], 3.5);
  }

  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      // The stream: BOF (20 bytes), the XF records (8 each), BOUNDSHEET (16), EOF (4), the
      // sheet's BOF (20) and DIMENSIONS (18): with one XF the first cell is at byte 86; of
      // 8193 XF records the last is at byte 20 + 8 * 8192.
      {"8193 cell formats, one more than FreeXL's table holds",
       workbookOf(std::vector<Record>(8193, {0x00E0, le({0, 0}, 2)}), cells, 2, 2),
       kCannotRead + "the record 0x00E0 at byte 65556 of its workbook stream is the cell format "
                     "8193; at most 8192 can be read"},
      // FreeXL reads a record whose header lies within the stream's size to its end, from the
      // chain's next sector whole: a DIMENSIONS record there declares 32768 x 256 cells.
      {"a DIMENSIONS record whose fields lie past the stream's size, in its last sector",
       workbookOf(oneFormat, {{0x0200, le({0, 32768}, 4) + le({0, 256, 0}, 2)}}, 2, 2, true),
       "the workbook's sheets declare 8388612 cells; at most 4194304 can be read"},
      {"a label of 50 characters in a record of 12 bytes",
       workbookOf(oneFormat, {label(0, 0, 50, "xyz")}, 2, 2),
       kCannotRead + "the record 0x0204 at byte 86 of its workbook stream holds a text that "
                     "runs past the record"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = (dir / ("damaged" + std::to_string(k++) + ".xls")).string();
    ASSERT_TRUE(writeBytesToFile(path, c.bytes));
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(readWorksheetFile(path, {}, sheet, reason));
    EXPECT_EQ(reason, c.reason);
  }
  fs::remove_all(dir);
}
