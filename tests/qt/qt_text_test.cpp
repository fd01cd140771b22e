// The one conversion between the program's bytes and Qt text, both ways.
#include "platform/qt/qt_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QtText, Utf8IsReadAsUtf8AndAnythingElseAsLatin1) {
  struct Case {
    std::string bytes;
    QString text;
  };
  const Case cases[] = {
      {"RESCORR.TMP", "RESCORR.TMP"},
      {"/data/Gl\xC3\xBC" "cose.WK1", QString::fromUtf8("/data/Gl\xC3\xBC" "cose.WK1")},
      {"'Gl\xFC" "cose", QString::fromLatin1("'Gl\xFC" "cose")},  // a single-byte label
      {"\xC3", QString::fromLatin1("\xC3")},                      // a cut UTF-8 sequence
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qtText(c.bytes), c.text) << c.bytes;
}

TEST(QtText, TypedTextBecomesUtf8CutBeforeACharacterThatDoesNotFit) {
  const QString typed = QString::fromUtf8("A\xC3\xA9\xE2\x82\xAC" "B");  // A, e acute, euro, B
  struct Case {
    std::size_t maxBytes;
    std::string bytes;
  };
  const Case cases[] = {
      {0, ""}, {1, "A"}, {2, "A"}, {3, "A\xC3\xA9"}, {5, "A\xC3\xA9"},
      {6, "A\xC3\xA9\xE2\x82\xAC"}, {7, "A\xC3\xA9\xE2\x82\xAC" "B"}, {40, "A\xC3\xA9\xE2\x82\xAC" "B"},
  };
  for (const Case& c : cases) EXPECT_EQ(textBytes(typed, c.maxBytes), c.bytes) << c.maxBytes;
  // What a field shows from UTF-8 bytes reads back as the same bytes.
  const std::string path = "C:\\GR\xC3\x84" "FIK\\";
  EXPECT_EQ(textBytes(qtText(path), 39), path);
}

}  // namespace
