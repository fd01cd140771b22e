#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// The blanks of the C locale: space, tab, line feed, vertical tab, form feed, carriage return.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

// An optional sign at `at`: true for a minus, and `at` moves past the sign.
bool readSign(std::string_view text, std::size_t& at) {
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return false;
  return text[at++] == '-';
}

}  // namespace

double leadingDecimal(std::string_view text) {
  std::size_t at = skipBlanks(text, 0);
  const bool negative = readSign(text, at);
  const std::size_t start = at;
  std::size_t end = skipDigits(text, start);
  bool anyDigit = end > start;
  if (end < text.size() && text[end] == '.') {
    const std::size_t fractionEnd = skipDigits(text, end + 1);
    anyDigit = anyDigit || fractionEnd > end + 1;
    end = fractionEnd;
  }
  if (!anyDigit) return 0.0;
  bool negativeExponent = false;
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    std::size_t exponent = end + 1;
    negativeExponent = readSign(text, exponent);
    const std::size_t exponentEnd = skipDigits(text, exponent);
    if (exponentEnd > exponent) end = exponentEnd;
    else negativeExponent = false;  // a bare 'e' is not part of the number
  }
  double value = 0.0;
  const auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, value);
  // A result out of range leaves the double range through the exponent, as a text of a few
  // dozen digits cannot otherwise: its sign tells overflow (HUGE_VAL, as strtod) from
  // underflow (0).
  if (error == std::errc::result_out_of_range) value = negativeExponent ? 0.0 : HUGE_VAL;
  return negative ? -value : value;
}

int64_t leadingInteger(std::string_view text, int64_t lowest, int64_t highest) {
  std::size_t at = skipBlanks(text, 0);
  const bool negative = readSign(text, at);
  // The magnitude saturates at the largest int64_t, beyond every limit a caller sets.
  constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
  int64_t magnitude = 0;
  for (; at < text.size() && isDigit(text[at]); ++at) {
    const int digit = text[at] - '0';
    magnitude = magnitude > (kLargest - digit) / 10 ? kLargest : magnitude * 10 + digit;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return std::clamp(value, lowest, highest);
}

bool wholeInteger(std::string_view text, int& value) {
  std::size_t at = skipBlanks(text, 0);
  const std::size_t signAt = at;
  readSign(text, at);
  const std::size_t digitsEnd = skipDigits(text, at);
  if (digitsEnd == at || digitsEnd != text.size()) return false;
  constexpr int64_t kLowest = std::numeric_limits<int>::min();
  constexpr int64_t kHighest = std::numeric_limits<int>::max();
  const int64_t read = leadingInteger(text.substr(signAt), kLowest - 1, kHighest + 1);
  if (read < kLowest || read > kHighest) return false;
  value = static_cast<int>(read);
  return true;
}
