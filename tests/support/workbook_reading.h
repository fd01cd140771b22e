// Reading workbook bytes built in a test through the one reader interface, and the checks the
// XLSX and ODS reader tests share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/read_options.h"
#include "support/read_checks.h"
#include "worksheet/worksheet.h"

// readWorksheetBytes over a whole byte vector.
bool readWorkbookBytes(const std::vector<uint8_t>& bytes, const ReadOptions& options,
                       Worksheet& sheet, std::string& reason);

// One --sheet choice and what it reads: the number in A1 of the chosen sheet, or 0 for a
// refusal with reason (for a sheet that is read, reason only says why it is the one).
struct SheetChoiceCase {
  std::string choice;
  double mark;
  std::string reason;
};

// Reads the workbook once for each choice and checks the chosen sheet's A1, or the refusal
// and its reason.
void expectSheetChoices(const std::vector<uint8_t>& bytes,
                        const std::vector<SheetChoiceCase>& cases);
