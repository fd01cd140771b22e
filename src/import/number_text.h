// Numbers written as text, read as the C library's strtod reads them in the C locale.
#pragma once

#include <string_view>

// True when the whole text, white space around it dropped, is one number as strtod reads it
// in the C locale (decimal point, optional exponent, inf, nan, hexadecimal); value is then
// that number, correctly rounded. False for an empty text or any character left over.
bool parseNumber(std::string_view text, double& value);
