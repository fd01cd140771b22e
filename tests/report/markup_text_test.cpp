#include <gtest/gtest.h>

#include <string>

#include "report/markup_text.h"

namespace {

struct TextCase {
  const char* what;
  std::string input;
  std::string markup;  // appendMarkupText
  std::string json;    // appendJsonString
};

// Expected texts worked by hand from the rules in markup_text.h (code points from the
// Unicode charts; Latin-1 bytes are their own code points).
const TextCase kCases[] = {
    {"plain ASCII", "Reference", "Reference", "\"Reference\""},
    {"markup characters", "a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;",
     "\"a\\u003cb \\u0026 \\\"c\\\" 'd'\\u003e\""},
    {"end of a script element", "</script>", "&lt;/script&gt;", "\"\\u003c/script\\u003e\""},
    {"UTF-8 e acute", "Gluk\xC3\xA9", "Gluk&#xE9;", "\"Gluk\\u00e9\""},
    {"Latin-1 e acute (not UTF-8)", "Gluk\xE9", "Gluk&#xE9;", "\"Gluk\\u00e9\""},
    {"Latin-1 micro and degree", "\xB5mol \xB0" "C", "&#xB5;mol &#xB0;C",
     "\"\\u00b5mol \\u00b0C\""},
    {"UTF-8 euro sign", "\xE2\x82\xAC", "&#x20AC;", "\"\\u20ac\""},
    {"UTF-8 beyond the BMP", "\xF0\x9F\xA7\xAA", "&#x1F9EA;", "\"\\ud83e\\uddea\""},
    {"C0 controls", "a\x01" "b\x1B[31m\x07", "a b [31m ",
     "\"a\\u0001b\\u001b[31m\\u0007\""},
    {"line feed and tab", "a\nb\tc", "a b c", "\"a\\nb\\tc\""},
    {"DEL", "a\x7F" "b", "a b", "\"a\\u007fb\""},
    {"Latin-1 C1 control", "a\x85" "b", "a b", "\"a\\u0085b\""},
    {"overlong UTF-8 is read as Latin-1", "\xC0\xBC", "&#xC0;&#xBC;", "\"\\u00c0\\u00bc\""},
    {"UTF-8 surrogate is read as Latin-1", "\xED\xA0\x80", "&#xED;&#xA0; ",
     "\"\\u00ed\\u00a0\\u0080\""},
    {"truncated UTF-8 is read as Latin-1", "x\xC3", "x&#xC3;", "\"x\\u00c3\""},
    {"noncharacter U+FFFF", "\xEF\xBF\xBF", "&#xFFFD;", "\"\\uffff\""},
    {"empty", "", "", "\"\""},
    // Text after these would show backwards: a space in the page, escaped in its data.
    {"right-to-left override U+202E", "Ev\xE2\x80\xAEil", "Ev il", "\"Ev\\u202eil\""},
    {"first isolate U+2068", "a\xE2\x81\xA8" "b", "a b", "\"a\\u2068b\""},
    {"U+2069 ends the isolates, U+206A is none", "\xE2\x81\xA9\xE2\x81\xAA", " &#x206A;",
     "\"\\u2069\\u206a\""},
};

TEST(MarkupText, EscapesEveryCaseAsTheTableSays) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(markupText(c.input), c.markup);
    std::string json;
    appendJsonString(json, c.input);
    EXPECT_EQ(json, c.json);
  }
}

TEST(MarkupText, OutputIsAsciiWithoutRawMarkupCharacters) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& out : {markupText(all), [&] {
                                   std::string json;
                                   appendJsonString(json, all);
                                   return json.substr(1, json.size() - 2);
                                 }()}) {
    for (char c : out) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 0x20 && u < 0x7F) << "byte " << static_cast<int>(u);
      EXPECT_NE(c, '<');
      EXPECT_NE(c, '>');
    }
  }
}

}  // namespace
