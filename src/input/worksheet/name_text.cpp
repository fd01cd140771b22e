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
      // Two- and three-byte code points matter to the caller (the C1 range is C2 80 ..
      // C2 9F, the bidirectional controls E2 80 AA .. E2 81 A9); longer ones do not.
      const auto next = [&](std::size_t k) {
        return static_cast<unsigned char>(text[at + k]) & 0x3Fu;
      };
      const uint32_t code = length == 2   ? ((byte & 0x1Fu) << 6) | next(1)
                            : length == 3 ? ((byte & 0x0Fu) << 12) | (next(1) << 6) | next(2)
                                          : 0x10000u;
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

bool isBidiControl(uint32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

std::string withControlsAsSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0xE2 && at + 2 < text.size()) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      const auto third = static_cast<unsigned char>(text[at + 2]);
      if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80 &&
          isBidiControl(((second & 0x3Fu) << 6) | (third & 0x3Fu) | 0x2000u)) {
        out.push_back(' ');
        at += 2;
        continue;
      }
    }
    out.push_back(isControlByte(byte) ? ' ' : static_cast<char>(byte));
  }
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
    const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || isBidiControl(code);
    if (control && !(keepLineFeeds && code == '\n'))
      out.push_back(' ');
    else
      out.append(bytes);
  });
  return out;
}
