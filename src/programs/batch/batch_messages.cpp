#include "batch/batch_messages.h"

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
