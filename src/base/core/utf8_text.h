// UTF-8 as RFC 3629 defines it, for the readers and the worksheet's names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence that starts at text[at] (at < text.size()): 1 for
// an ASCII byte, 2 to 4 for a multi-byte sequence, or 0 when the bytes there form none (an
// overlong form, a surrogate, a code point above U+10FFFF, a stray continuation byte, or a
// sequence cut by the end of the text). Table 3-7 of the Unicode standard.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// The UTF-8 form of code point code (at most U+10FFFF) written to out, which has room for four
// bytes: the number of bytes written.
std::size_t encodeUtf8(uint32_t code, char* out);

// The UTF-8 form of code point code appended to out.
void appendUtf8(std::string& out, uint32_t code);
