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

bool isHexDigit(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Whether a number that from_chars found outside the double range lies above it rather than
// below it. No number between 1e-308 and 1e308 is out of range, so the sign of its order of
// magnitude decides: the power of the radix at its first nonzero digit, plus its exponent
// (of ten for decimal digits, of two after 'p' for hexadecimal ones, whose digits count four
// powers of two each).
bool aboveRange(std::string_view number, bool hex) {
  const auto isNumberDigit = [hex](char c) { return hex ? isHexDigit(c) : isDigit(c); };
  int64_t leading = 0;  // the power of the radix at the first nonzero digit
  bool seenPoint = false, seenNonzero = false;
  int64_t integerDigits = 0, zerosAfterPoint = 0;
  std::size_t at = 0;
  for (; at < number.size(); ++at) {
    const char c = number[at];
    if (c == '.') {
      seenPoint = true;
    } else if (isNumberDigit(c)) {
      if (c != '0') seenNonzero = true;
      if (!seenPoint && seenNonzero) ++integerDigits;
      if (seenPoint && !seenNonzero) ++zerosAfterPoint;
    } else {
      break;
    }
  }
  leading = integerDigits > 0 ? integerDigits - 1 : -zerosAfterPoint - 1;
  if (hex) leading *= 4;
  int64_t exponent = 0;
  if (at < number.size()) {  // e, E, p or P, then a sign and digits, saturated
    ++at;
    const bool negative = readSign(number, at);
    for (; at < number.size() && isDigit(number[at]); ++at)
      exponent = std::min<int64_t>(exponent * 10 + (number[at] - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  return leading + exponent > 0;
}

}  // namespace

bool parseNumber(std::string_view text, double& value) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  std::size_t at = 0;
  const bool negative = readSign(text, at);
  std::string_view body = text.substr(at);
  // from_chars reads what strtod reads except a leading '+' (taken above) and the 0x of a
  // hexadecimal number; a second sign, or a sign or inf/nan after the 0x, is no number.
  if (body.empty() || body.front() == '+' || body.front() == '-') return false;
  const bool hex = body.size() >= 2 && body[0] == '0' && (body[1] | 0x20) == 'x';
  if (hex) {
    body.remove_prefix(2);
    if (body.empty() || !(isHexDigit(body.front()) || body.front() == '.')) return false;
  }
  double read = 0.0;
  const char* last = body.data() + body.size();
  const auto [end, error] = std::from_chars(
      body.data(), last, read, hex ? std::chars_format::hex : std::chars_format::general);
  if (end != last || error == std::errc::invalid_argument) return false;
  if (error == std::errc::result_out_of_range) read = aboveRange(body, hex) ? HUGE_VAL : 0.0;
  value = negative ? -read : read;
  return true;
}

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

std::string shortestNumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("nan");
}
