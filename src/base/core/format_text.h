// printf-style formatting into a text: the formats of the titles, graph texts and boxes are
// C printf formats, used verbatim (std::format does not share their semantics).
#pragma once

#include <string>

// The text std::snprintf makes of the format and arguments, whatever its length; the
// compiler checks the arguments against the format.
[[gnu::format(printf, 1, 2)]] std::string formatText(const char* format, ...);
