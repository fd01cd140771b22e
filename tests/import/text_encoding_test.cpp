// Which bytes are UTF-8 (RFC 3629), how names are cut, and UTF-16 text made UTF-8.
#include "import/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextEncoding, Utf8IsToldFromLatin1) {
  struct Case {
    std::string bytes;
    bool utf8;
    const char* why;
  } cases[] = {
      {"plain ASCII", true, "ASCII"},
      {"Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5g", true, "two-byte sequences"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true, "three and four bytes"},
      {"Gr\xF6\xDF" "e", false, "Latin-1 bytes"},
      {"\xC0\xAF", false, "an overlong slash"},
      {"\xE0\x80\xAF", false, "an overlong three-byte form"},
      {"\xED\xA0\x80", false, "a surrogate"},
      {"\xF4\x90\x80\x80", false, "above U+10FFFF"},
      {"\xC3", false, "a sequence cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(isValidUtf8(c.bytes), c.utf8);
  }
  EXPECT_EQ(bytesAsUtf8("Gr\xF6\xDF" "e \xB5g"), "Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5g");
  EXPECT_EQ(bytesAsUtf8("Gr\xC3\xB6\xC3\x9F" "e"), "Gr\xC3\xB6\xC3\x9F" "e") << "kept as it is";
}

TEST(TextEncoding, CutsKeepWholeCharacters) {
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string cut;
  } cases[] = {
      {"abcdef", 4, "abcd"},
      {"ab\xC3\xB6" "cd", 3, "ab"},
      {"ab\xC3\xB6" "cd", 4, "ab\xC3\xB6"},
      {"a\xF0\x9F\x98\x80", 4, "a"},
      {"ab\xF6\xDF", 3, "ab\xF6"},  // not UTF-8: bytes
      {"short", 22, "short"},
  };
  for (const auto& c : cases) EXPECT_EQ(cutToBytes(c.text, c.maxBytes), c.cut) << c.text;
}

TEST(TextEncoding, Utf16WithItsMarkBecomesUtf8) {
  std::string out;
  const uint8_t little[] = {0xFF, 0xFE, 'A', 0, 0xF6, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8, 'z', 0};
  ASSERT_TRUE(utf16ToUtf8(little, sizeof little, out));
  EXPECT_EQ(out, "A\xC3\xB6\xF0\x9F\x98\x80\xEF\xBF\xBDz") << "a pair, then an unpaired surrogate";
  const uint8_t big[] = {0xFE, 0xFF, 0, 'O', 0, 'K', 0x20};
  ASSERT_TRUE(utf16ToUtf8(big, sizeof big, out));
  EXPECT_EQ(out, "OK\xEF\xBF\xBD") << "an odd last byte";
  const uint8_t none[] = {'A', 0};
  EXPECT_FALSE(utf16ToUtf8(none, sizeof none, out));
}
