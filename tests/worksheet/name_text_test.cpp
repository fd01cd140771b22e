// Names as displays show them: control bytes as spaces, stored 8-bit text as UTF-8.
#include "worksheet/name_text.h"

#include <gtest/gtest.h>

#include <string>

#include "worksheet/worksheet.h"

namespace {

struct TextCase {
  const char* what;
  std::string stored;
  std::string spaced;    // withControlsAsSpaces
  std::string utf8;      // utf8FromStoredText
  std::string terminal;  // terminalText
};

// Expected bytes worked by hand from the Latin-1 and UTF-8 tables (RFC 3629).
const TextCase kCases[] = {
    {"plain ASCII stays", "Glucose_Ref", "Glucose_Ref", "Glucose_Ref", "Glucose_Ref"},
    {"escape sequence and bell", "A\x1b[2JB\x07", "A [2JB ", "A\x1b[2JB\x07", "A [2JB "},
    {"line feed and carriage return", "Na\nme\r", "Na me ", "Na\nme\r", "Na me "},
    {"tab and DEL", "a\tb\x7f", "a b ", "a\tb\x7f", "a b "},
    {"Latin-1 e acute", "Caf\xe9", "Caf\xe9", "Caf\xc3\xa9", "Caf\xc3\xa9"},
    {"Latin-1 micro sign and degree", "\xb5g/L \xb0" "C", "\xb5g/L \xb0" "C",
     "\xc2\xb5g/L \xc2\xb0" "C", "\xc2\xb5g/L \xc2\xb0" "C"},
    {"UTF-8 stays UTF-8", "Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac",
     "Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac"},
    {"a UTF-8 sequence cut short is Latin-1", "ab\xc3", "ab\xc3", "ab\xc3\x83", "ab\xc3\x83"},
    {"overlong and surrogate forms are Latin-1", "\xc0\xaf\xed\xa0\x80", "\xc0\xaf\xed\xa0\x80",
     "\xc3\x80\xc2\xaf\xc3\xad\xc2\xa0\xc2\x80", "\xc3\x80\xc2\xaf\xc3\xad\xc2\xa0 "},
    {"C1 controls as Latin-1 and as UTF-8", "\x9b" "1m\xc2\x9b", "\x9b" "1m\xc2\x9b",
     "\xc2\x9b" "1m\xc2\x9b", " 1m "},
    // U+202E (E2 80 AE) and U+2066 (E2 81 A6) turn the text after them; their neighbours
    // U+2029 (E2 80 A9) and U+206A (E2 81 AA) do not, nor does a sequence cut short.
    {"right-to-left override", "Ev\xe2\x80\xaeil", "Ev il", "Ev\xe2\x80\xaeil", "Ev il"},
    {"every embedding, override and isolate",
     "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae|"
     "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
     "     |    ", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae|"
     "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "     |    "},
    {"neighbours of the bidirectional controls stay", "\xe2\x80\xa9\xe2\x81\xaa\xe2\x80\xaf",
     "\xe2\x80\xa9\xe2\x81\xaa\xe2\x80\xaf", "\xe2\x80\xa9\xe2\x81\xaa\xe2\x80\xaf",
     "\xe2\x80\xa9\xe2\x81\xaa\xe2\x80\xaf"},
    {"a bidirectional control cut short is Latin-1", "a\xe2\x80", "a\xe2\x80",
     "a\xc3\xa2\xc2\x80", "a\xc3\xa2 "},
};

TEST(NameText, ShowsControlBytesAsSpacesAndStoredTextAsUtf8) {
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(withControlsAsSpaces(c.stored), c.spaced);
    EXPECT_EQ(utf8FromStoredText(c.stored), c.utf8);
    EXPECT_EQ(terminalText(c.stored), c.terminal);
    // What a terminal gets is already UTF-8 and free of controls, so it passes unchanged.
    EXPECT_EQ(terminalText(c.terminal), c.terminal);
    EXPECT_EQ(withControlsAsSpaces(c.spaced), c.spaced);
  }
}

TEST(NameText, TerminalTextCanKeepItsLines) {
  EXPECT_EQ(terminalText("row 1\nrow\x1b 2\n", true), "row 1\nrow  2\n");
  EXPECT_EQ(terminalText("row 1\nrow 2\n", false), "row 1 row 2 ");
}

TEST(NameText, ShownColumnNamesHaveNoControlBytes) {
  Worksheet sheet;
  std::string reason;
  ASSERT_TRUE(createWorksheet(sheet, 4, 3, reason)) << reason;
  sheet.columnNames[0] = "'Ref\x1b]0;pwned\x07";
  sheet.columnNames[1] = "^Two\nLines";
  sheet.columnNames[2] = "\"Caf\xe9";
  EXPECT_EQ(shownColumnName(sheet, 0), "Ref ]0;pwned ");
  EXPECT_EQ(shownColumnName(sheet, 1), "Two Lines");
  // The 8-bit bytes stay as stored: the results file keeps them.
  EXPECT_EQ(shownColumnName(sheet, 2), "Caf\xe9");
  releaseWorksheet(sheet);
}

}  // namespace
