// The zip archive's expansion limit, and what its refusals say.
#include "import/zip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/workbook_builder.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

bool streamWhole(ZipArchive& archive, const std::string& name, std::string& reason) {
  return archive.stream(name, [](const char*, std::size_t) { return true; }, reason);
}

TEST(ZipArchive, ARefusalSaysHowMuchOfTheLimitWasLeft) {
  // Two members of 3 MiB each under a limit of 5 MiB: the first fits, the second does not;
  // the message names the 2 MiB that were left, not the whole limit.
  const std::vector<uint8_t> bytes =
      zipArchive({{"first.xml", std::string(3 * kMiB, 'a')}, {"second.xml", std::string(3 * kMiB, 'b')}});
  ZipArchive archive;
  std::string reason;
  ASSERT_TRUE(archive.open(bytes.data(), bytes.size(), 5 * kMiB, reason)) << reason;
  ASSERT_TRUE(streamWhole(archive, "first.xml", reason)) << reason;
  EXPECT_FALSE(streamWhole(archive, "second.xml", reason));
  EXPECT_EQ(reason, "the archive member \"second.xml\" declares 3 MiB uncompressed, more than the "
                    "2 MiB left of the 5 MiB a workbook may expand to (3 MiB went to the members "
                    "read before) (a zip bomb?)");
  // The first member alone is refused against the whole limit.
  ZipArchive fresh;
  ASSERT_TRUE(fresh.open(bytes.data(), bytes.size(), 2 * kMiB, reason)) << reason;
  EXPECT_FALSE(streamWhole(fresh, "second.xml", reason));
  EXPECT_EQ(reason, "the archive member \"second.xml\" declares 3 MiB uncompressed, more than the "
                    "2 MiB a workbook may expand to (a zip bomb?)");
}

}  // namespace
