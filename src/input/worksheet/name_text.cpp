#include "worksheet/name_text.h"

#include <cstddef>
#include <cstdint>

#include "core/utf8_text.h"

namespace {

void appendLatin1(std::string& out, unsigned char byte) {
  out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
  out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

// Walks the text as utf8FromStoredText reads it, handing each character to emit as its
// code point and its UTF-8 bytes.
template <typename Emit>
void forEachCharacter(std::string_view text, Emit emit) {
  std::string latin1;
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      emit(static_cast<uint32_t>(byte), text.substr(at, 1));
      ++at;
      continue;
    }
    if (const std::size_t length = utf8SequenceLength(text, at)) {
      // The second byte's low six bits complete a two-byte code point; only those matter
      // to the caller (the C1 range is C2 80 .. C2 9F).
      const uint32_t code = length == 2 ? ((byte & 0x1Fu) << 6) |
                                              (static_cast<unsigned char>(text[at + 1]) & 0x3Fu)
                                        : 0x800u;
      emit(code, text.substr(at, length));
      at += length;
      continue;
    }
    latin1.clear();
    appendLatin1(latin1, byte);
    emit(static_cast<uint32_t>(byte), std::string_view(latin1));
    ++at;
  }
}

}  // namespace

bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

std::string withControlsAsSpaces(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (isControlByte(static_cast<unsigned char>(c))) c = ' ';
  return out;
}

std::string utf8FromStoredText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachCharacter(text, [&](uint32_t, std::string_view bytes) { out.append(bytes); });
  return out;
}

std::string terminalText(std::string_view text, bool keepLineFeeds) {
  std::string out;
  out.reserve(text.size());
  forEachCharacter(text, [&](uint32_t code, std::string_view bytes) {
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    if (control && !(keepLineFeeds && code == '\n'))
      out.push_back(' ');
    else
      out.append(bytes);
  });
  return out;
}
