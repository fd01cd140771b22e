// parseMember inflates on a thread of its own while the parser reads: on sound, damaged,
// oversized and malformed members it must hand the parser exactly what parsing in turn hands
// it, and end with the same result and reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "import/workbook_parts.h"
#include "import/xml_parser.h"
#include "import/zip_archive.h"
#include "support/test_directory.h"
#include "support/workbook_builder.h"

namespace {

// Every event the parser gives, folded into a hash, and how many there were.
struct Recording {
  uint64_t hash = 1469598103934665603ULL;
  uint64_t events = 0;

  void add(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      hash ^= static_cast<unsigned char>(bytes[i]);
      hash *= 1099511628211ULL;
    }
  }
  void add(const char* text) { add(text, std::strlen(text) + 1); }
};

void recordStart(void* user, const char* name, const char** attributes) {
  auto& r = *static_cast<Recording*>(user);
  ++r.events;
  r.add("<");
  r.add(name);
  for (std::size_t i = 0; attributes[i] != nullptr; ++i) r.add(attributes[i]);
}

void recordEnd(void* user, const char* name) {
  auto& r = *static_cast<Recording*>(user);
  ++r.events;
  r.add(">");
  r.add(name);
}

void recordText(void* user, const char* text, int length) {
  auto& r = *static_cast<Recording*>(user);
  ++r.events;
  r.add("t");
  r.add(text, static_cast<std::size_t>(length));
}

struct Outcome {
  bool parsed = false;
  std::string reason;
  Recording recording;
};

Outcome parseWith(bool (*parse)(ZipArchive&, const std::string&, XmlParser&, std::string&),
                  const std::vector<uint8_t>& bytes, const std::string& member, uint64_t limit) {
  Outcome outcome;
  ZipArchive archive;
  if (!archive.open(bytes.data(), bytes.size(), limit, outcome.reason)) return outcome;
  XmlParser parser({&outcome.recording, recordStart, recordEnd, recordText}, member);
  outcome.parsed = parse(archive, member, parser, outcome.reason);
  return outcome;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  const std::string text = fileText(path);
  return {text.begin(), text.end()};
}

// A table of many rows, so that content.xml inflates in many pieces.
TestTable largeTable() {
  TestTable table;
  for (int c = 0; c < 24; ++c) table.names.push_back("Column " + std::to_string(c));
  std::mt19937_64 random(23);
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  for (int r = 0; r < 3000; ++r) {
    std::vector<std::optional<double>> row;
    for (int c = 0; c < 24; ++c) {
      if ((r * 7 + c) % 11 == 0) row.emplace_back();
      else row.emplace_back(value(random));
    }
    table.rows.push_back(row);
  }
  return table;
}

// The offset of a stored member's data in a zip archive, from its local header.
std::size_t memberData(const std::vector<uint8_t>& zip, const std::string& name) {
  for (std::size_t i = 0; i + 30 + name.size() <= zip.size(); ++i) {
    if (std::memcmp(&zip[i], "PK\x03\x04", 4) != 0) continue;
    const std::size_t nameLength = zip[i + 26] | (zip[i + 27] << 8);
    const std::size_t extraLength = zip[i + 28] | (zip[i + 29] << 8);
    if (nameLength == name.size() && std::memcmp(&zip[i + 30], name.data(), nameLength) == 0)
      return i + 30 + nameLength + extraLength;
  }
  ADD_FAILURE() << "no member " << name;
  return 0;
}

struct MemberCase {
  std::string what;
  std::vector<uint8_t> bytes;
  std::string member;
  uint64_t limit = kDefaultMaxExpandedBytes;
  bool parses = false;
  std::string reasonPart;  // of the reason of a refusal
};

std::vector<MemberCase> memberCases() {
  std::vector<MemberCase> cases;
  const std::string formats = VELMORA_SOURCE_DIR "/tests/fixtures/formats/";
  cases.push_back({"lab.ods", fileBytes(formats + "lab.ods"), "content.xml", kDefaultMaxExpandedBytes,
                   true, ""});
  cases.push_back({"sheets.ods", fileBytes(formats + "sheets.ods"), "content.xml",
                   kDefaultMaxExpandedBytes, true, ""});
  cases.push_back({"lab.xlsx workbook", fileBytes(formats + "lab.xlsx"), "xl/workbook.xml",
                   kDefaultMaxExpandedBytes, true, ""});

  const TestTable table = largeTable();
  const std::vector<uint8_t> ods = tableAsOds(table);
  cases.push_back({"large ODS", ods, "content.xml", kDefaultMaxExpandedBytes, true, ""});
  cases.push_back({"large XLSX", tableAsXlsx(table), "xl/worksheets/sheet1.xml",
                   kDefaultMaxExpandedBytes, true, ""});
  cases.push_back({"missing member", ods, "styles.xml", kDefaultMaxExpandedBytes, false,
                   "has no member"});

  // Damage in the middle of the deflated data: inflating fails, or the text it makes is no
  // XML, well after the first pieces were parsed.
  for (const double at : {0.3, 0.6, 0.9}) {
    std::vector<uint8_t> damaged = ods;
    const std::size_t start = memberData(damaged, "content.xml");
    const std::size_t spot = start + static_cast<std::size_t>(at * static_cast<double>(damaged.size() - start - 200));
    for (std::size_t i = spot; i < spot + 16; ++i) damaged[i] ^= 0x5A;
    cases.push_back({"damaged at " + std::to_string(at), damaged, "content.xml",
                     kDefaultMaxExpandedBytes, false, "content.xml"});
  }

  // A member that declares a small size and inflates beyond the limit while it is parsed.
  std::vector<uint8_t> lying = ods;
  EXPECT_TRUE(patchDeclaredSize(lying, "content.xml", 1000));
  cases.push_back({"expands beyond the limit", lying, "content.xml", uint64_t{1} << 20, false,
                   "expands beyond the"});

  // Malformed XML far into the document, and a refusal at its very start.
  std::string rows;
  for (int r = 0; r < 20000; ++r)
    rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" +
            std::to_string(r) + "\"><text:p>" + std::to_string(r) + "</text:p></table:table-cell>"
            "</table:table-row>";
  std::string content = odsContent("<table:table table:name=\"S\">" + rows + "</table:table>");
  const std::string unclosed = content.substr(0, content.size() - 40) + "<table:bad";
  cases.push_back({"malformed near the end", zipArchive({{"content.xml", unclosed}}),
                   "content.xml", kDefaultMaxExpandedBytes, false, "content.xml, line"});
  const std::string entity =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e \"x\">]>" + content.substr(content.find("<office"));
  cases.push_back({"declares an entity", zipArchive({{"content.xml", entity}}), "content.xml",
                   kDefaultMaxExpandedBytes, false, "the document declares an entity"});
  return cases;
}

TEST(MemberParse, InflatingAheadGivesTheParserWhatParsingInTurnGives) {
  for (const MemberCase& c : memberCases()) {
    SCOPED_TRACE(c.what);
    const Outcome inTurn = parseWith(parseMemberInTurn, c.bytes, c.member, c.limit);
    EXPECT_EQ(inTurn.parsed, c.parses) << inTurn.reason;
    if (c.parses) {
      EXPECT_GT(inTurn.recording.events, 10u);
    } else {
      EXPECT_NE(inTurn.reason.find(c.reasonPart), std::string::npos) << inTurn.reason;
    }
    for (int run = 0; run < 3; ++run) {
      const Outcome ahead = parseWith(parseMember, c.bytes, c.member, c.limit);
      EXPECT_EQ(ahead.parsed, inTurn.parsed);
      EXPECT_EQ(ahead.reason, inTurn.reason);
      EXPECT_EQ(ahead.recording.events, inTurn.recording.events);
      EXPECT_EQ(ahead.recording.hash, inTurn.recording.hash);
    }
  }
}

}  // namespace
