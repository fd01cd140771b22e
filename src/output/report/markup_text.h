// Worksheet texts (column names, file names, option values) made safe for the report's markup
// and its embedded data. A text is read as UTF-8 when it is valid UTF-8, otherwise byte for
// byte as Latin-1, as the graphs show it. The results are plain ASCII: every other character
// is written as a numeric reference, so the page reads the same under any encoding.
#pragma once

#include <string>
#include <string_view>

// Character data or an attribute value for HTML and XML alike: & < > " ' as references,
// characters outside ASCII as &#xH; references. Control characters (U+0000..U+001F, U+007F,
// U+0080..U+009F) become a space: XML 1.0 forbids most of them, and HTML maps references to
// U+0080..U+009F to other characters. U+FFFE and U+FFFF, which XML forbids, become U+FFFD.
void appendMarkupText(std::string& out, std::string_view text);
std::string markupText(std::string_view text);

// Markup written by another program (an SVG document) made as ASCII as the rest of the
// page: its characters outside ASCII become &#xH; references and its control characters
// (but tab, line feed and carriage return) spaces, by the rules above; markup characters
// are left as they are. Bytes that are no UTF-8 are read as Latin-1.
void appendAsciiMarkup(std::string& out, std::string_view markup);

// A JSON string literal, quotes included, in ASCII: \" \\ and \uXXXX escapes (surrogate pairs
// above U+FFFF), with < > & escaped as well, so that the literal can stand inside a script
// element of an HTML or XHTML page without ending it or being read as markup. Control
// characters are escaped, not replaced.
void appendJsonString(std::string& out, std::string_view text);
