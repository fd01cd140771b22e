#include "import/text_encoding.h"

#include "core/utf8_text.h"

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string bytesAsUtf8(std::string_view bytes) {
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (const char ch : bytes) appendUtf8(out, static_cast<unsigned char>(ch));
  return out;
}

std::string_view cutToBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  if (!isValidUtf8(text)) return text.substr(0, maxBytes);
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + utf8SequenceLength(text, end);
    if (next > maxBytes) break;
    end = next;
  }
  return text.substr(0, end);
}

bool utf16ToUtf8(const uint8_t* bytes, std::size_t size, std::string& utf8) {
  if (size < 2) return false;
  bool bigEndian = false;
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
    bigEndian = true;
  } else if (!(bytes[0] == 0xFF && bytes[1] == 0xFE)) {
    return false;
  }
  const auto unitAt = [&](std::size_t i) -> uint32_t {
    return bigEndian ? (uint32_t{bytes[i]} << 8) | bytes[i + 1]
                     : (uint32_t{bytes[i + 1]} << 8) | bytes[i];
  };
  constexpr uint32_t kReplacement = 0xFFFD;
  utf8.clear();
  utf8.reserve(size / 2 + size / 8);
  std::size_t i = 2;
  for (; i + 1 < size; i += 2) {
    const uint32_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size) {
      const uint32_t next = unitAt(i + 2);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        appendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        i += 2;
        continue;
      }
    }
    appendUtf8(utf8, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  if (i < size) appendUtf8(utf8, kReplacement);  // an odd last byte
  return true;
}
