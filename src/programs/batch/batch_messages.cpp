#include "batch/batch_messages.h"

#include <algorithm>
#include <cstdio>

#include "worksheet/name_text.h"

namespace {

void printLine(const std::string& text) {
  const std::string line = terminalText(text, true) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void printError(const std::string& text) { printLine("velmora-batch: " + text); }

void printWarning(const std::string& text) { printLine("velmora-batch: warning: " + text); }

void printStatus(const std::string& text) { printLine(text); }

std::string outputFailureText(const OutputFailure& failure) {
  const std::string name = failure.path == "-" ? "standard output" : failure.path;
  std::string text = "cannot write " + name + ": " + failure.reason;
  if (failure.replacing) text += "; the earlier file is left as it was";
  return text;
}

void warnAboutTextCells(const Worksheet& sheet, const std::vector<int>& columns) {
  std::vector<int> used;
  if (columns.size() >= 2) {
    for (const int number : columns) used.push_back(number - 1);
  } else {
    for (int c = 0; c <= sheet.lastLabelledColumn; ++c) used.push_back(c);
  }
  std::vector<bool> warned(static_cast<std::size_t>(std::max(sheet.columnCount, 0)), false);
  for (const int column : used) {
    if (column < 0 || column >= sheet.columnCount || warned[static_cast<std::size_t>(column)])
      continue;
    warned[static_cast<std::size_t>(column)] = true;
    for (const std::string& line : columnWarnings(sheet, column)) printWarning(line);
  }
}
