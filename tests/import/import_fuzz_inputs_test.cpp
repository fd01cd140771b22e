// The seed corpora of the import fuzzers and every input they ever failed on are read here
// too, through the same functions the fuzzers call, so that a returning fault shows in the
// ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fuzz_targets.h"
#include "support/wk1_builder.h"

TEST(ImportFuzzInputs, EverySeedAndRegressionIsReadOrRefusedSoundly) {
  struct Target {
    const char* folder;
    bool (*keepsPromise)(const uint8_t*, std::size_t);
  } targets[] = {
      {"fuzz/csv_reader", csvReaderKeepsItsPromise},
      {"fuzz/xlsx_xml", xlsxXmlReaderKeepsItsPromise},
      {"fuzz/ods_xml", odsXmlReaderKeepsItsPromise},
      {"fuzz/workbook", worksheetReaderKeepsItsPromise},
      {"fuzz/xls_reader", xlsReaderKeepsItsPromise},
  };
  for (const auto& target : targets) {
    int seeds = 0;
    for (const char* kind : {"corpus", "regressions"}) {
      const auto dir = std::filesystem::path(VELMORA_SOURCE_DIR) / target.folder / kind;
      if (!std::filesystem::exists(dir)) continue;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::vector<uint8_t> bytes = readBytesFromFile(entry.path().string());
        EXPECT_TRUE(target.keepsPromise(bytes.data(), bytes.size())) << entry.path();
        seeds += std::string(kind) == "corpus";
      }
    }
    EXPECT_GT(seeds, 0) << target.folder << ": the seed corpus is missing";
  }
}
