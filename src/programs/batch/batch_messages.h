// What velmora-batch tells a person. Standard output carries only data (tables, JSON, CSV);
// every error, warning and status line goes to standard error through these, with control
// characters (of worksheet names, of paths) shown as spaces and stored 8-bit text as UTF-8.
#pragma once

#include <string>
#include <vector>

#include "core/safe_output.h"
#include "worksheet/worksheet.h"

void printError(const std::string& text);    // "velmora-batch: <text>"
void printWarning(const std::string& text);  // "velmora-batch: warning: <text>"
void printStatus(const std::string& text);   // "<text>", a status line

// "cannot write <path>: <reason>", and for a replaced file that it was kept as it was.
std::string outputFailureText(const OutputFailure& failure);

// Warns of the text cells of each column a command uses that may be meant as numbers
// (columnWarnings), for the 1-based columns; fewer than two stand for every labelled column,
// as the runs then take them.
void warnAboutTextCells(const Worksheet& sheet, const std::vector<int>& columns);
