// What velmora-batch tells a person. Standard output carries only data (tables, JSON, CSV);
// every error, warning and status line goes to standard error through these, with control
// characters (of worksheet names, of paths) shown as spaces and stored 8-bit text as UTF-8.
#pragma once

#include <string>

#include "core/safe_output.h"

void printError(const std::string& text);    // "velmora-batch: <text>"
void printWarning(const std::string& text);  // "velmora-batch: warning: <text>"
void printStatus(const std::string& text);   // "<text>", a status line

// "cannot write <path>: <reason>", and for a replaced file that it was kept as it was.
std::string outputFailureText(const OutputFailure& failure);
