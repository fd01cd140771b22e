// Numbers read from text: the panel's fields, the settings file, the selection list's lines
// and the command line. Each reader follows one of the C library's conversions, but none of
// them depends on the process locale (a Qt program takes it from the environment) or can
// overflow.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The leading number of a text as strtod reads a decimal number: blanks, an optional sign,
// digits with an optional decimal point, an optional exponent; reading stops at the first
// character that does not fit, and a text without a leading number gives 0. Hexadecimal,
// "inf" and "nan" are not numbers here. Beyond the double range: +-HUGE_VAL; below it: 0.
double leadingDecimal(std::string_view text);

// The number as the shortest text that reads back as the same double ("0.1", "1e-300");
// "inf", "-inf" and "nan" for the values that have no decimal form.
std::string shortestNumberText(double value);

// True when the whole text, white space around it dropped, is one number as strtod reads it
// in the C locale (an optional sign; decimal digits with an optional point and exponent; 0x
// and hexadecimal digits with an optional binary exponent; inf, infinity, nan, nan(...));
// value is then that number, correctly rounded, +-HUGE_VAL beyond the double range and +-0
// below it. False for an empty text or any character left over.
bool parseNumber(std::string_view text, double& value);

// The leading integer of a text as atol reads it (blanks, an optional sign, decimal digits;
// none gives 0), brought into [lowest, highest] (lowest <= highest). Any number of digits is
// read without overflow.
int64_t leadingInteger(std::string_view text, int64_t lowest, int64_t highest);

// A text that is one decimal integer as a whole, as std::stoi reads it (leading blanks, an
// optional sign, digits, nothing after them), within the range of int: true with its value.
bool wholeInteger(std::string_view text, int& value);
