// Text of a CSV or TSV field that a spreadsheet opens as a value, never as a formula.
#pragma once

#include <string>
#include <string_view>

// A spreadsheet that opens a CSV or TSV file runs a field starting with "=", "+", "@", a
// tab or a carriage return as a formula, and so one starting with "-" and a letter
// ("-cmd|..."); such a field gets a leading "'", which shows it as the text it is. Any other
// field, a negative number ("-1.5") among them, is returned as it is.
std::string formulaSafeText(std::string_view text);
