// The quick XML scanner against expat: each form it reads gives expat's events, whole and cut
// into pieces anywhere; everything else makes it give up, and the reader then gives exactly
// what expat alone gives (the same sheet, or the same reason at the same place).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/ods_reader.h"
#include "import/worksheet_reader.h"
#include "import/zip_archive.h"
#include "support/wk1_builder.h"
#include "support/workbook_builder.h"
#include "support/workbook_reading.h"
#include "support/xml_scan_checks.h"

namespace {

std::string ods(const std::string& cells) {
  return odsContent("<table:table table:name=\"T\"><table:table-row>" + cells +
                    "</table:table-row></table:table>");
}

const std::string kNumber =
    "<table:table-cell office:value-type=\"float\" office:value=\"2.5\" "
    "calcext:value-type=\"float\"><text:p>2.5</text:p></table:table-cell>";

struct Form {
  const char* what;
  std::string xml;
};

std::vector<Form> acceptedForms() {
  return {
      {"an empty root", "<a/>"},
      {"the declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a></a>\n"},
      {"the declaration in single quotes, lower case, standalone",
       "<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>"},
      {"the declaration without an encoding", "<?xml version=\"1.0\" standalone=\"no\" ?><a/>"},
      {"blanks around the root and in tags", "\n <a \n x = '1'\ty=\"2\" ></a\n>\n\t"},
      {"quotes of the other kind inside values", "<a x=\"it's\" y='say \"hi\"'/>"},
      {"tab and line feed in a value become spaces", "<a x=\"l1\nl2\tz\"/>"},
      {"references in a value",
       "<a x=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#x0a;&#9;&#0000067;\"/>"},
      {"references in text", "<a>x &amp; y &lt;z&gt; &#x20AC;&#128512;&#xD;&#xd7ff;</a>"},
      {"UTF-8 text of every length",
       "<a>\x7F\xC2\x80\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBD\xEF\xBF\xBD</a>"},
      {"UTF-8 in a value", "<a x=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"/>"},
      {"brackets that do not close a section", "<a>]] ]>]]x]</a>"},
      {"'>' in text and values", "<a x='>'>></a>"},
      {"text between elements", "<a>one<b>two</b> three <c/>four</a>"},
      {"nesting", "<a><b><c><d/></c></b><b/></a>"},
      {"names with digits, dots, dashes, underscores", "<_a.b-c1 d_e.f-2='v'/>"},
      {"the default namespace, redeclared and undeclared",
       "<a xmlns=\"urn:x\"><b xmlns=\"urn:y\"/><c xmlns=\"\"/></a>"},
      {"prefixes declared on the element itself and around it",
       "<p:a xmlns:p=\"urn:x\" p:x=\"1\"><q:b xmlns:q=\"urn:y\" p:y=\"2\" q:y=\"3\"/></p:a>"},
      {"one local name in two namespaces",
       "<r xmlns:a=\"u1\" xmlns:b=\"u2\"><e a:x=\"1\" b:x=\"2\" x=\"3\"/></r>"},
      {"a prefix rebound inside", "<p:a xmlns:p=\"u1\"><p:b xmlns:p=\"u2\"/><p:c/></p:a>"},
      {"the xml prefix without a declaration", "<a xml:lang=\"en\" xml:space='preserve'/>"},
      {"a content.xml as written",
       ods(kNumber + "<table:table-cell office:value-type=\"string\" "
                     "calcext:value-type=\"string\"><text:p>Dose &amp; "
                     "time<text:s text:c=\"2\"/>(h)</text:p></table:table-cell>")},
  };
}

std::vector<Form> refusedForms() {
  return {
      {"nothing", ""},
      {"blanks only", " \n"},
      {"a mismatched end tag", "<a><b></a>"},
      {"an end tag without a start", "<a/></a>"},
      {"a name starting with a digit", "<a><1/></a>"},
      {"a name with two colons", "<a b:c:d='1' xmlns:b='u'/>"},
      {"a name ending in a colon", "<a: xmlns:a='u'/>"},
      {"a name beyond ASCII", "<\xC3\xA9/>"},
      {"an attribute name beyond ASCII", "<a \xC3\xA9='1'/>"},
      {"a cut UTF-8 sequence", "<a>\xC3</a>"},
      {"an overlong UTF-8 sequence", "<a>\xC0\x80</a>"},
      {"a surrogate in UTF-8", "<a>\xED\xA0\x80</a>"},
      {"U+FFFE", "<a>\xEF\xBF\xBE</a>"},
      {"a code point beyond U+10FFFF", "<a>\xF4\x90\x80\x80</a>"},
      {"a stray continuation byte", "<a x='\x80'/>"},
      {"a control character", "<a>\x01</a>"},
      {"a NUL", std::string("<a>\0</a>", 8)},
      {"a carriage return", "<a>\r\n</a>"},
      {"an unknown entity", "<a>&nbsp;</a>"},
      {"a reference to NUL", "<a>&#0;</a>"},
      {"a reference to a surrogate", "<a>&#xD800;</a>"},
      {"a reference beyond U+10FFFF", "<a>&#x110000;</a>"},
      {"a hexadecimal reference with a capital X", "<a>&#X41;</a>"},
      {"an empty reference", "<a>&#;</a>"},
      {"an ampersand alone", "<a>a & b</a>"},
      {"an unknown entity in a value", "<a x='&copy;'/>"},
      {"an unclosed reference in a value", "<a x='&amp'/>"},
      {"a document type declaration", "<!DOCTYPE a><a/>"},
      {"an entity declaration", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
      {"a comment", "<a><!-- c --></a>"},
      {"a comment after the root", "<a/><!-- c -->"},
      {"a CDATA section", "<a><![CDATA[x]]></a>"},
      {"a processing instruction", "<a><?pi x?></a>"},
      {"a processing instruction before the root", "<?pi?><a/>"},
      {"a byte order mark", "\xEF\xBB\xBF<a/>"},
      {"an undeclared element prefix", "<p:a/>"},
      {"an undeclared attribute prefix", "<a p:x='1'/>"},
      {"a prefix declared on a sibling only", "<a><b xmlns:p='u'/><p:c/></a>"},
      {"the xmlns prefix on an element", "<xmlns:a/>"},
      {"the xml prefix rebound", "<a xmlns:xml='urn:x'/>"},
      {"a prefix bound to the xml namespace",
       "<a xmlns:p='http://www.w3.org/XML/1998/namespace'/>"},
      {"a prefix undeclared", "<a xmlns:p=''/>"},
      {"a duplicate attribute", "<a x='1' x='2'/>"},
      {"a duplicate attribute by namespace", "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>"},
      {"'<' in a value", "<a x='<'/>"},
      {"a value without quotes", "<a x=1/>"},
      {"an attribute without a value", "<a x/>"},
      {"attributes not parted by blanks", "<a x='1'y='2'/>"},
      {"a cut start tag", "<a"},
      {"a cut value", "<a x='1"},
      {"a cut document", "<a>text"},
      {"a cut end tag", "<a></a"},
      {"a cut declaration", "<?xml version=\"1.0\""},
      {"\"]]>\" in text", "<a>x]]>y</a>"},
      {"a second root", "<a/><b/>"},
      {"text after the root", "<a/>x"},
      {"text before the root", "x<a/>"},
      {"a declaration of version 1.1", "<?xml version=\"1.1\"?><a/>"},
      {"a declaration of another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"},
      {"a declaration after a blank", " <?xml version=\"1.0\"?><a/>"},
      {"a declaration out of order", "<?xml encoding=\"UTF-8\" version=\"1.0\"?><a/>"},
      {"a declaration without blanks between its parts",
       "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>"},
      {"a processing instruction named like the declaration", "<?xml-stylesheet href='s'?><a/>"},
      {"a content.xml with a comment between its cells", ods(kNumber + "<!-- note -->" + kNumber)},
      {"a content.xml cut in a cell", ods(kNumber).substr(0, ods(kNumber).size() - 60)},
  };
}

}  // namespace

TEST(XmlQuickScan, ReadsTheFormsSpreadsheetsWriteAsExpatDoes) {
  for (const Form& form : acceptedForms()) {
    SCOPED_TRACE(form.what);
    const XmlEventLog expat = recordXmlEvents(form.xml, XmlEngine::kExpat);
    ASSERT_TRUE(expat.accepted) << expat.reason;
    const XmlEventLog quick = recordXmlEvents(form.xml, XmlEngine::kQuickScan);
    EXPECT_TRUE(quick.accepted) << quick.reason;
    EXPECT_FALSE(quick.gaveUp);
    EXPECT_EQ(quick.events, expat.events);
    EXPECT_TRUE(expatAcceptsWithNamespaces(form.xml));
    // In pieces of every size: each token cut at every place.
    for (std::size_t piece = 1; piece < form.xml.size(); ++piece) {
      const XmlEventLog pieces = recordXmlEvents(form.xml, XmlEngine::kQuickScan, piece);
      EXPECT_TRUE(pieces.accepted) << "in pieces of " << piece << ": " << pieces.reason;
      EXPECT_EQ(pieces.events, expat.events) << "in pieces of " << piece;
    }
    std::string why;
    EXPECT_TRUE(quickScanAgreesWithExpat(form.xml, 3, &why)) << why;
  }
}

TEST(XmlQuickScan, GivesUpOnEverythingElseAndTheReaderGivesExpatsAnswer) {
  for (const Form& form : refusedForms()) {
    SCOPED_TRACE(form.what);
    const XmlEventLog quick = recordXmlEvents(form.xml, XmlEngine::kQuickScan);
    EXPECT_TRUE(quick.gaveUp);
    EXPECT_FALSE(quick.accepted);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{5}}) {
      const XmlEventLog pieces = recordXmlEvents(form.xml, XmlEngine::kQuickScan, piece);
      EXPECT_TRUE(pieces.gaveUp) << "in pieces of " << piece;
    }
    std::string why;
    EXPECT_TRUE(quickScanAgreesWithExpat(form.xml, 7, &why)) << why;
  }
}

// What the scanner delivered before it gave up is dropped: the table it had half read is
// read once, by expat, and the reasons are expat's, at expat's line and column.
TEST(XmlQuickScan, TheReaderStartsAgainFromNothingWhenTheScannerGivesUp) {
  struct Case {
    const char* what;
    std::string xml;
    bool read;
    std::string reason;
  } cases[] = {
      {"a comment after a table",
       odsContent("<table:table table:name=\"T\"><table:table-row>" + kNumber +
                  "</table:table-row></table:table><!-- c --><table:table table:name=\"U\"/>"),
       true, ""},
      {"a cell a handler refuses",
       ods(kNumber + "<table:table-cell table:number-columns-repeated=\"0\"/>"), false,
       "content.xml, line 2, column 525: a cell gives a repeat count that cannot be read"},
      {"a mismatched tag", ods(kNumber + "<table:table-cell></text:p>"), false,
       "content.xml, line 2, column 545: mismatched tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool quickScan : {true, false}) {
      ReadOptions options;
      options.quickScan = quickScan;
      Worksheet sheet;
      std::string reason;
      EXPECT_EQ(readOdsContentXml(c.xml, options, sheet, reason), c.read) << reason;
      EXPECT_EQ(reason, c.reason);
      if (!c.read) continue;
      ASSERT_EQ(sheet.workbookSheets.size(), 2u);
      EXPECT_EQ(sheet.workbookSheets[0].name, "T");
      EXPECT_EQ(sheet.workbookSheets[1].name, "U");
      EXPECT_EQ(sheet.columnCount, 1);
      EXPECT_EQ(sheet.columnNames[0], " Noname");
    }
  }
}

// A content.xml read a second time (the scanner gave up) counts once against the limit of
// what a workbook may expand to.
TEST(XmlQuickScan, APartReadAgainCountsOnceAgainstTheExpansionLimit) {
  std::string cells;
  for (int i = 0; i < 200; ++i) cells += kNumber;
  const std::string content = ods(cells + "<!-- c -->");
  const std::vector<uint8_t> bytes = odsDocument(
      "<table:table table:name=\"T\"><table:table-row>" + cells +
      "<!-- c --></table:table-row></table:table>");
  ReadOptions options;
  options.maxExpandedBytes = content.size() + 4096;  // room for one reading, not two
  ASSERT_LT(options.maxExpandedBytes, 2 * content.size());
  for (const bool quickScan : {true, false}) {
    options.quickScan = quickScan;
    Worksheet sheet;
    std::string reason;
    ASSERT_TRUE(readWorkbookBytes(bytes, options, sheet, reason)) << reason;
    EXPECT_EQ(sheet.columnCount, 200);
    EXPECT_EQ(sheet.values[199][0], 2.5);
  }
}

// The differential fuzzer's seeds and every input it failed on, in the ordinary test run.
TEST(XmlQuickScan, EveryFuzzSeedAndRegressionAgrees) {
  int seeds = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const auto dir = std::filesystem::path(VELMORA_SOURCE_DIR) / "fuzz/xml_scan" / kind;
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::vector<uint8_t> bytes = readBytesFromFile(entry.path().string());
      const std::string document(bytes.begin(), bytes.end());
      std::string why;
      EXPECT_TRUE(quickScanAgreesWithExpat(document, 1 + document.size() % 61, &why))
          << entry.path() << ": " << why;
      const std::string scripted = xmlFromScript(document);
      EXPECT_TRUE(quickScanAgreesWithExpat(scripted, 1 + scripted.size() % 37, &why))
          << entry.path() << " as a script: " << why;
      seeds += std::string(kind) == "corpus";
    }
  }
  EXPECT_GT(seeds, 0) << "the seed corpus is missing";
}

// Every ODS fixture, every sheet of it, and a sheet of many rows read from the archive give
// the same worksheet with the scanner as with expat alone (and the scanner reads them all).
TEST(XmlQuickScan, EveryOdsFixtureReadsAsWithExpatAlone) {
  TestTable table;
  for (int c = 0; c < 12; ++c) table.names.push_back("Column " + std::to_string(c));
  for (int r = 0; r < 2000; ++r) {
    std::vector<std::optional<double>> row;
    for (int c = 0; c < 12; ++c) {
      if ((r + c) % 7 == 0) row.emplace_back();
      else row.emplace_back(r * 0.37 - c * 11.25);
    }
    table.rows.push_back(row);
  }
  const std::string formats = std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/formats/";
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"lab.ods", readBytesFromFile(formats + "lab.ods")},
      {"sheets.ods", readBytesFromFile(formats + "sheets.ods")},
      {"2000 rows", tableAsOds(table)},
  };
  for (const auto& [what, bytes] : files) {
    for (const std::string choice : {"", "1", "2", "3"}) {
      SCOPED_TRACE(what + ", sheet \"" + choice + "\"");
      std::string fingerprints[2], reasons[2];
      bool read[2] = {};
      for (const bool quickScan : {true, false}) {
        ReadOptions options;
        options.sheet = choice;
        options.quickScan = quickScan;
        Worksheet sheet;
        read[quickScan] = readWorkbookBytes(bytes, options, sheet, reasons[quickScan]);
        fingerprints[quickScan] = worksheetFingerprint(sheet);
      }
      EXPECT_EQ(read[true], read[false]);
      EXPECT_EQ(reasons[true], reasons[false]);
      EXPECT_EQ(fingerprints[true], fingerprints[false]);
      if (choice.empty()) {
        EXPECT_TRUE(read[true]) << reasons[true];
      }
    }
    // The scanner itself reads the file's content.xml to its end.
    ZipArchive archive;
    std::string reason;
    ASSERT_TRUE(archive.open(bytes.data(), bytes.size(), kDefaultMaxExpandedBytes, reason));
    std::string content;
    const auto keep = [&content](const char* data, std::size_t size) {
      content.append(data, size);
      return true;
    };
    ASSERT_TRUE(archive.stream("content.xml", keep, reason));
    const XmlEventLog quick = recordXmlEvents(content, XmlEngine::kQuickScan);
    EXPECT_TRUE(quick.accepted) << quick.reason;
  }
}
