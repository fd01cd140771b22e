// Byte-level text rules shared by the readers and the outputs: which bytes are UTF-8, how a
// name is cut without splitting a character, and UTF-16 text turned into UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF). Plain ASCII is UTF-8.
bool isValidUtf8(std::string_view bytes);

// The bytes as UTF-8: kept when they are UTF-8 already, otherwise each byte taken as a
// Latin-1 code point (the single-byte labels of older worksheets).
std::string bytesAsUtf8(std::string_view bytes);

// The longest prefix of at most maxBytes bytes that ends on a character boundary when the
// text is UTF-8; other text is cut at maxBytes exactly.
std::string_view cutToBytes(std::string_view text, std::size_t maxBytes);

// Text that starts with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian),
// as "Unicode text" exports write it; the mark itself is dropped from the UTF-8 result.
// Unpaired surrogates become U+FFFD. False when the bytes do not start with such a mark.
bool utf16ToUtf8(const uint8_t* bytes, std::size_t size, std::string& utf8);
