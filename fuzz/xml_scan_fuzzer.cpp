// libFuzzer target: the quick XML scanner against expat (quickScanAgreesWithExpat in
// tests/support/xml_scan_checks.h). The input is the document; its size picks the pieces the
// scanner is fed in as well, so that tokens are cut at every place. The same bytes read as a
// script (xmlFromScript) make a second document, mostly well-formed, for the scanner's
// accepting paths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/xml_scan_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const std::size_t pieceSize = 1 + size % 61;
  std::string why;
  if (!quickScanAgreesWithExpat(document, pieceSize, &why)) {
    std::fprintf(stderr, "xml_scan: %s\n", why.c_str());
    std::abort();
  }
  const std::string scripted = xmlFromScript(document);
  if (!quickScanAgreesWithExpat(scripted, 1 + scripted.size() % 37, &why)) {
    std::fprintf(stderr, "xml_scan (scripted document): %s\n%s\n", why.c_str(), scripted.c_str());
    std::abort();
  }
  return 0;
}
