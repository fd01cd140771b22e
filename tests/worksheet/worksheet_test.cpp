/*
 * Checks the worksheet itself, apart from any file format: what creation sets up, which ranges it
 * refuses, what release clears and what happens when memory runs out. Creation takes rows before
 * columns and either builds all arrays or leaves the sheet empty with a reason. The memory test
 * lowers a limit that applies to the whole process, so it runs in a child process and reports
 * through its exit code.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "worksheet/worksheet.h"

namespace {

// Every promise of a freshly created worksheet, including the entries just outside the range.
void expectInitialContent(const Worksheet& sheet, int32_t rows, int32_t columns) {
  // A failed ASSERT leaves only this helper, not the test that called it. It comes first so that
  // the sizes below are not checked on a sheet that was never built.
  ASSERT_EQ(sheet.worksheetAllocated, 1);
  EXPECT_EQ(sheet.rowCount, rows);
  EXPECT_EQ(sheet.columnCount, columns);
  EXPECT_EQ(sheet.lastDataRow, 0);
  EXPECT_EQ(sheet.lastLabelledColumn, 0);
  ASSERT_EQ(sheet.values.size(), static_cast<std::size_t>(columns) + 1);
  ASSERT_EQ(sheet.columnNames.size(), static_cast<std::size_t>(columns) + 1);
  // Runs up to and including the column count, to cover the spare column; each column likewise has
  // one spare row.
  for (int32_t c = 0; c <= columns; ++c) {
    const auto& column = sheet.values[static_cast<std::size_t>(c)];
    ASSERT_EQ(column.size(), static_cast<std::size_t>(rows) + 1);
    for (double v : column) ASSERT_EQ(v, kEmptyCell) << "column " << c;
    EXPECT_EQ(sheet.columnNames[static_cast<std::size_t>(c)], " Noname");
  }
  // Two entries per column and two more: 5 columns give 12.
  ASSERT_EQ(sheet.selection.size(), 2 * static_cast<std::size_t>(columns) + 2);
  for (int16_t s : sheet.selection) EXPECT_EQ(s, 0);
}

}  // namespace

TEST(Worksheet, EmptyCellMarkerIsTheWidenedSinglePattern) {
  // CC CC CC CC as a float is -107374176 exactly.
  const uint32_t bits = 0xCCCCCCCCu;
  float f = 0.0f;
  static_assert(sizeof f == sizeof bits);
  // Copies the bit pattern, where a conversion would give the float nearest to the integer
  // 3435973836. Widening a float to double is exact, so the comparison below can be too.
  std::memcpy(&f, &bits, sizeof f);
  EXPECT_EQ(static_cast<double>(f), kEmptyCell);
}

TEST(Worksheet, CreatesEveryAcceptedRangeWithItsInitialContent) {
  struct Case {
    int32_t rows, columns;
    const char* why;
  } cases[] = {
      {1, 1, "a range ending at row 0: only the names row"},
      {61, 5, "a small sheet"},
      {4095, 3, "largest range the 16-bit work arrays could hold (8191 values each)"},
      {4096, 2, "beyond the 16-bit limit, work arrays sized without it"},
      {8192, 256, "the format's own limits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    // Stops at a failed creation, because the content check would have nothing to look at.
    ASSERT_TRUE(createWorksheet(sheet, c.rows, c.columns, reason)) << reason;
    expectInitialContent(sheet, c.rows, c.columns);
  }
}

TEST(Worksheet, RefusesRangesOutsideTheFormatAndLeavesNothingBuilt) {
  struct Case {
    int32_t rows, columns;
    const char* why;
  } cases[] = {
      {0, 5, "end row -1"},         {-100, 5, "end row far negative"},
      {5, 0, "end column -1"},      {5, -7, "end column negative"},
      {8193, 5, "one row too many"}, {5, 257, "one column too many"},
      {32767, 32767, "both ends at the 16-bit maximum"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Worksheet sheet;
    std::string reason;
    EXPECT_FALSE(createWorksheet(sheet, c.rows, c.columns, reason));
    // The reason names columns first although the call takes rows first: 0 rows and 5 columns read
    // as "5 columns and 0 rows".
    EXPECT_EQ(reason, "the declared range of " + std::to_string(c.columns) + " columns and " +
                          std::to_string(c.rows) +
                          " rows is outside 1 to 256 columns and 1 to 8192 rows");
    EXPECT_EQ(sheet.worksheetAllocated, 0);
    EXPECT_TRUE(sheet.values.empty());
    EXPECT_TRUE(sheet.columnNames.empty());
    EXPECT_TRUE(sheet.selection.empty());
  }
}

TEST(Worksheet, ReleaseFreesEverything) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, 10, 4, reason));
  // Puts data and bookkeeping in place, so that the zeros below come from the release and not from
  // creation.
  sheet.values[1][2] = 3.5;
  sheet.lastDataRow = 2;
  releaseWorksheet(sheet);
  EXPECT_EQ(sheet.worksheetAllocated, 0);
  EXPECT_EQ(sheet.rowCount, 0);
  EXPECT_EQ(sheet.columnCount, 0);
  EXPECT_EQ(sheet.lastDataRow, 0);
  EXPECT_TRUE(sheet.values.empty());
  EXPECT_TRUE(sheet.columnNames.empty());
  EXPECT_TRUE(sheet.selection.empty());
}

namespace {

// Reads the VmSize line of the Linux process status, which is given in kilobytes. Returns 0 if the
// file cannot be opened or has no such line.
long virtualMemoryBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kilobytes = 0;
  while (status >> key) {
    if (key == "VmSize:") {
      status >> kilobytes;
      break;
    }
    // Skips the rest of the line, so that the next word read is again a key and not a value.
    status.ignore(1 << 20, '\n');
  }
  return kilobytes * 1024;
}

// Run in a child process: caps the address space a few megabytes above its current size, so
// that the largest range (about 17 MB) cannot be had; creation must say so and build nothing.
[[noreturn]] void createLargestRangeUnderMemoryCap() {
  // The values alone need 257 * 8193 * 8 = 16,844,808 bytes, against about 4 million left free. A
  // single column takes only 65,544, so some may be allocated before one fails, and those have to
  // be given back.
  const auto limit = static_cast<rlim_t>(virtualMemoryBytes() + (4L << 20));
  const rlimit cap{limit, limit};
  // Exit code 3 keeps a limit that could not be set apart from a creation that behaved wrongly,
  // which gives 1.
  if (setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
  Worksheet sheet;
  std::string reason;
  const bool created = createWorksheet(sheet, 8192, 256, reason);
  const bool sound = !created && sheet.worksheetAllocated == 0 && sheet.values.empty() &&
                     reason.find("not enough memory") != std::string::npos;
  // Ends at once without running destructors or exit handlers, which might need memory under the
  // cap.
  std::_Exit(sound ? 0 : 1);
}

}  // namespace

// AddressSanitizer reserves terabytes of shadow memory and its allocator does not honour an
// address-space limit, so the cap cannot make an allocation fail there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCapWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an inner #if because a compiler without __has_feature could not parse
// it on the same line as the defined() check.
constexpr bool kAddressSpaceCapWorks = false;
#else
constexpr bool kAddressSpaceCapWorks = true;
#endif
#else
constexpr bool kAddressSpaceCapWorks = true;
#endif

TEST(WorksheetDeathTest, MemoryShortageRefusesTheRange) {
  if (!kAddressSpaceCapWorks)
    GTEST_SKIP() << "AddressSanitizer ignores RLIMIT_AS, so no allocation can be made to fail";
  // The fast style forks and runs the statement directly in the child, so the size measured there
  // is that of the already running test program.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(createLargestRangeUnderMemoryCap(), ::testing::ExitedWithCode(0), "");
}
