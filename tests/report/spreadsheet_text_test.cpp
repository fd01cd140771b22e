// CSV and TSV fields that a spreadsheet opens as text, never runs as a formula.
#include "report/spreadsheet_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SpreadsheetText, FieldsThatWouldRunAsFormulasGetAQuote) {
  struct Case {
    std::string field, written;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
      {"+A1", "'+A1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rCR", "'\rCR"},
      {"-A1", "'-A1"},
      {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
      {"-z", "'-z"},
      // Left as they are: numbers, a lone or final sign, text that starts otherwise.
      {"-1.5", "-1.5"},
      {"-", "-"},
      {"- A", "- A"},
      {"Glucose=Ref", "Glucose=Ref"},
      {"'quoted", "'quoted"},
      {" =1", " =1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(formulaSafeText(c.field), c.written) << c.field;
}

}  // namespace
