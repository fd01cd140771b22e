#include "import/number_text.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <system_error>

namespace {

bool isSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// The C locale as an object, so that the user's locale (a decimal comma, set by a GUI toolkit
// at start) never changes what a file's number means.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

bool parseNumber(std::string_view text, double& value) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // The common decimal forms take the fast correctly rounded path, which gives the same
  // double as strtod; a leading '+', hexadecimal and results out of range go to strtod.
  double fast = 0.0;
  const auto [end, error] = std::from_chars(first, last, fast, std::chars_format::general);
  if (error == std::errc() && end == last) {
    value = fast;
    return true;
  }
  const std::string copy(text);
  char* stop = nullptr;
  const double slow = strtod_l(copy.c_str(), &stop, cLocale());
  if (stop != copy.c_str() + copy.size()) return false;
  value = slow;
  return true;
}
