#include "report/spreadsheet_text.h"

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool opensAsFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text[0]) {
    case '=':
    case '+':
    case '@':
    case '\t':
    case '\r':
      return true;
    case '-':
      return text.size() > 1 && isLetter(text[1]);
    default:
      return false;
  }
}

}  // namespace

std::string formulaSafeText(std::string_view text) {
  return opensAsFormula(text) ? "'" + std::string(text) : std::string(text);
}
