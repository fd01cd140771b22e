// libFuzzer target: see xlsReaderKeepsItsPromise in tests/support/fuzz_targets.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/fuzz_targets.h"
#include "xls_child.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  forgetFuzzerDeathReportInChildren();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!xlsReaderKeepsItsPromise(data, size)) std::abort();
  return 0;
}
