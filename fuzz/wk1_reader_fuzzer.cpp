// libFuzzer target for the WK1 reader: any byte sequence is either read into a consistent
// worksheet or refused with a reason, leaving no worksheet behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/worksheet_checks.h"
#include "worksheet/wk1_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Worksheet sheet;
  std::string reason;
  const bool read = readWk1Bytes(data, size, sheet, reason);
  if (!readOutcomeIsSound(read, sheet, reason)) std::abort();
  return 0;
}
