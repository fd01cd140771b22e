#include "report/markup_text.h"

#include <cstdint>
#include <cstdio>

#include "worksheet/name_text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the UTF-8 sequence at text[i] and its code point; 0 when the bytes there are no
// well-formed sequence (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
size_t utf8Sequence(std::string_view text, size_t i, char32_t& code) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  size_t length = 0;
  char32_t lowest = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (byte(i + k) & 0x3Fu);
  }
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool isValidUtf8(std::string_view text) {
  char32_t code = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8Sequence(text, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Calls visit with every code point of the text, read as UTF-8 or else as Latin-1.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
  if (isValidUtf8(text)) {
    char32_t code = 0;
    for (size_t i = 0; i < text.size();) {
      const size_t length = utf8Sequence(text, i, code);
      visit(code);
      i += length;
    }
  } else {
    for (char c : text) visit(static_cast<char32_t>(static_cast<uint8_t>(c)));
  }
}

bool isControl(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || isBidiControl(code);
}

void appendHexReference(std::string& out, const char* format, unsigned value) {
  char reference[16];
  std::snprintf(reference, sizeof reference, format, value);
  out += reference;
}

// A character of character data or an attribute value outside ASCII, or a control.
void appendNonAscii(std::string& out, char32_t code) {
  if (isControl(code)) {
    out += ' ';
    return;
  }
  if (code == 0xFFFE || code == 0xFFFF) code = kReplacement;
  appendHexReference(out, "&#x%X;", static_cast<unsigned>(code));
}

}  // namespace

void appendAsciiMarkup(std::string& out, std::string_view markup) {
  forEachCodePoint(markup, [&out](char32_t code) {
    if (code == '\t' || code == '\n' || code == '\r' || (code >= 0x20 && code < 0x7F))
      out += static_cast<char>(code);
    else
      appendNonAscii(out, code);
  });
}

void appendMarkupText(std::string& out, std::string_view text) {
  forEachCodePoint(text, [&out](char32_t code) {
    switch (code) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (code >= 0x20 && code < 0x7F)
          out += static_cast<char>(code);
        else
          appendNonAscii(out, code);
    }
  });
}

std::string markupText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  appendMarkupText(out, text);
  return out;
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  forEachCodePoint(text, [&out](char32_t code) {
    switch (code) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case '\n': out += "\\n"; return;
      case '\t': out += "\\t"; return;
      default: break;
    }
    if (code >= 0x20 && code < 0x7F && code != '<' && code != '>' && code != '&') {
      out += static_cast<char>(code);
    } else if (code <= 0xFFFF) {
      appendHexReference(out, "\\u%04x", static_cast<unsigned>(code));
    } else {
      // UTF-16 surrogate pair (RFC 8259, section 7).
      const char32_t v = code - 0x10000;
      appendHexReference(out, "\\u%04x", static_cast<unsigned>(0xD800 + (v >> 10)));
      appendHexReference(out, "\\u%04x", static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    }
  });
  out += '"';
}
