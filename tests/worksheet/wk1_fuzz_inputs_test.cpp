// The fuzzer's seed corpus and every input it ever crashed on (fuzz/regressions) are read
// here too, so that a returning fault shows in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/wk1_builder.h"
#include "support/worksheet_checks.h"
#include "worksheet/wk1_reader.h"

TEST(Wk1FuzzInputs, EveryCorpusAndRegressionInputIsReadOrRefusedSoundly) {
  int inputs = 0;
  for (const char* folder : {"fuzz/corpus", "fuzz/regressions"}) {
    const auto dir = std::filesystem::path(VELMORA_SOURCE_DIR) / folder;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::vector<uint8_t> bytes = readBytesFromFile(entry.path().string());
      Worksheet sheet;
      std::string reason;
      const bool read = readWk1Bytes(bytes.data(), bytes.size(), sheet, reason);
      EXPECT_TRUE(readOutcomeIsSound(read, sheet, reason)) << entry.path() << ": " << reason;
      ++inputs;
    }
  }
  EXPECT_GT(inputs, 0) << "the seed corpus is missing";
}
