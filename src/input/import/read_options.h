// What the caller chooses when a worksheet file is read.
#pragma once

#include <cstdint>
#include <string>

#include "import/zip_archive.h"

struct ReadOptions {
  // The sheet of a workbook (XLSX, ODS): empty for the first worksheet; otherwise a sheet's
  // name, or its 1-based number in the workbook's order when no sheet has that name. Files
  // of one sheet (WK1, CSV) take empty or 1.
  std::string sheet;
  // The sheet is taken by its 1-based number only, never by name (listing a workbook's sheets).
  bool sheetByNumber = false;
  // At most this many bytes are inflated from a workbook's archive; more is refused.
  uint64_t maxExpandedBytes = kDefaultMaxExpandedBytes;
  // An OpenDocument content.xml is read by the quick scanner first (expat only where it
  // gives up); false reads it with expat alone, which gives the same sheet or reason, slower.
  bool quickScan = true;
};
