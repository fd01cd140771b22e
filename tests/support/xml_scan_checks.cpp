#include "support/xml_scan_checks.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "import/ods_reader.h"

namespace {

struct Recorder {
  XmlEventLog* log;
  std::string text;

  void flush() {
    if (text.empty()) return;
    log->events.push_back("text " + text);
    text.clear();
  }
};

void recordStart(void* user, const char* name, const char** attributes) {
  auto& recorder = *static_cast<Recorder*>(user);
  recorder.flush();
  std::string event = "start " + std::string(name);
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    const std::string attributeName = attributes[i], value = attributes[i + 1];
    event += " " + std::to_string(attributeName.size()) + ":" + attributeName + "=" +
             std::to_string(value.size()) + ":" + value;
  }
  recorder.log->events.push_back(event);
}

void recordEnd(void* user, const char* name) {
  auto& recorder = *static_cast<Recorder*>(user);
  recorder.flush();
  recorder.log->events.push_back("end " + std::string(name));
}

void recordText(void* user, const char* text, int length) {
  static_cast<Recorder*>(user)->text.append(text, static_cast<std::size_t>(length));
}

void append(std::string& out, const void* data, std::size_t size) {
  out.append(static_cast<const char*>(data), size);
}

template <typename T>
void appendValue(std::string& out, const T& value) {
  append(out, &value, sizeof value);
}

void appendText(std::string& out, const std::string& text) {
  appendValue(out, text.size());
  out += text;
}

struct Read {
  bool read = false;
  std::string reason, sheet;
};

Read readOds(std::string_view document, bool quickScan) {
  ReadOptions options;
  options.maxExpandedBytes = std::size_t{64} << 20;
  options.quickScan = quickScan;
  Worksheet sheet;
  Read result;
  result.read = readOdsContentXml(document, options, sheet, result.reason);
  result.sheet = worksheetFingerprint(sheet);
  return result;
}

}  // namespace

XmlEventLog recordXmlEvents(std::string_view document, XmlEngine engine, std::size_t pieceSize) {
  XmlEventLog log;
  Recorder recorder{&log, {}};
  XmlParser parser({&recorder, recordStart, recordEnd, recordText}, "test.xml", engine);
  if (pieceSize == 0) {
    log.accepted = parser.parse(document);
  } else {
    bool going = true;
    for (std::size_t at = 0; going && at < document.size(); at += pieceSize)
      going = parser.feed(document.data() + at, std::min(pieceSize, document.size() - at), false);
    log.accepted = going && parser.feed(nullptr, 0, true);
  }
  recorder.flush();
  log.gaveUp = parser.gaveUp();
  log.reason = parser.reason();
  return log;
}

bool expatAcceptsWithNamespaces(std::string_view document) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
  if (parser == nullptr) return false;
  bool accepted = true;
  std::size_t at = 0;
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  do {
    const std::size_t slice = std::min(kSlice, document.size() - at);
    const bool last = at + slice == document.size();
    accepted = XML_Parse(parser, document.data() + at, static_cast<int>(slice),
                         last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    at += slice;
  } while (accepted && at < document.size());
  XML_ParserFree(parser);
  return accepted;
}

std::string worksheetFingerprint(const Worksheet& sheet) {
  std::string out;
  appendValue(out, sheet.rowCount);
  appendValue(out, sheet.columnCount);
  appendValue(out, sheet.values.size());
  for (const auto& column : sheet.values) {
    appendValue(out, column.size());
    append(out, column.data(), column.size() * sizeof(double));
  }
  appendValue(out, sheet.columnNames.size());
  for (const auto& name : sheet.columnNames) appendText(out, name);
  appendValue(out, sheet.lastDataRow);
  appendValue(out, sheet.lastLabelledColumn);
  appendValue(out, sheet.selection.size());
  append(out, sheet.selection.data(), sheet.selection.size() * sizeof(int16_t));
  appendValue(out, sheet.worksheetAllocated);
  appendValue(out, sheet.textCells.size());
  for (const auto& cells : sheet.textCells) {
    appendValue(out, cells.numberLike);
    appendValue(out, cells.numbersAsText);
    appendValue(out, cells.formulasWithoutValue);
    for (const auto* examples : {&cells.numberLikeExamples, &cells.numbersAsTextExamples}) {
      appendValue(out, examples->size());
      for (const auto& example : *examples) appendText(out, example);
    }
  }
  appendValue(out, sheet.workbookSheets.size());
  for (const auto& workbookSheet : sheet.workbookSheets) {
    appendText(out, workbookSheet.name);
    appendValue(out, workbookSheet.hidden);
  }
  appendValue(out, sheet.sheetIndex);
  appendValue(out, sheet.rowLabels.size());
  for (const auto& label : sheet.rowLabels) {
    appendValue(out, label.column);
    appendText(out, label.text);
  }
  return out;
}

bool quickScanAgreesWithExpat(std::string_view document, std::size_t pieceSize, std::string* why) {
  const auto broke = [why](const std::string& what) {
    if (why != nullptr) *why = what;
    return false;
  };
  const XmlEventLog quick = recordXmlEvents(document, XmlEngine::kQuickScan);
  const XmlEventLog pieces = recordXmlEvents(document, XmlEngine::kQuickScan, pieceSize);
  if (quick.accepted == quick.gaveUp) return broke("the scanner neither read nor gave up");
  if (pieces.accepted != quick.accepted || (quick.accepted && pieces.events != quick.events))
    return broke("the scanner in pieces of " + std::to_string(pieceSize) +
                 " bytes differs from the scanner in one piece");
  if (quick.accepted) {
    const XmlEventLog expat = recordXmlEvents(document, XmlEngine::kExpat);
    if (!expat.accepted) return broke("the scanner read what expat refuses: " + expat.reason);
    if (expat.events != quick.events) return broke("the scanner gave other events than expat");
    if (!expatAcceptsWithNamespaces(document))
      return broke("the scanner read what breaks the namespace rules");
  }
  const Read withScanner = readOds(document, true);
  const Read withExpat = readOds(document, false);
  if (withScanner.read != withExpat.read || withScanner.reason != withExpat.reason ||
      withScanner.sheet != withExpat.sheet) {
    return broke("the ODS reader differs with the scanner: \"" + withScanner.reason +
                 "\" against expat's \"" + withExpat.reason + "\"");
  }
  return true;
}

std::string xmlFromScript(std::string_view script) {
  // The prefix c is never declared, and a and t stand for one namespace: names with c, and
  // a:v beside t:v, break the namespace rules.
  static constexpr std::string_view kNames[] = {"p", "a:x", "b:y", "t:x", "q", "a:table-cell",
                                                "xml:z", "r", "c:w"};
  static constexpr std::string_view kAttributes[] = {
      "v", "a:v", "b:v", "xml:lang", "xmlns:d", "xmlns", "w", "xmlns:a", "t:v", "c:v"};
  static constexpr std::string_view kValues[] = {
      "1", "urn:u3", "", "x &amp; y", "&#65;&#x20AC;", "tab\there", "line\nbreak", "it's",
      "\xC3\xA9\xF0\x9F\x98\x80", "&lt;&gt;&quot;&apos;", "]]>", "urn:u1"};
  static constexpr std::string_view kTexts[] = {
      "text", " ", "\n", "\t", "&lt;", "&amp;", "&#x20AC;", "&#10;", "\xC3\xA9", "]]", "]", ">",
      "1.25", "\xE2\x82\xAC\xF0\x9F\x98\x80", "&#13;", "'\""};
  static constexpr std::string_view kBlanks[] = {" ", "  ", "\n", "\t", " \n "};
  static constexpr std::string_view kRaw[] = {"<", "&", "\r", "\x01", "\xC3", "<!-- c -->",
                                              "<![CDATA[x]]>", "<?pi?>", "\"", "'", "/", "="};
  std::size_t at = 0;
  const auto next = [&]() -> unsigned {
    return at < script.size() ? static_cast<unsigned char>(script[at++]) : 0u;
  };
  std::string xml = (next() & 1) ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" : "";
  xml += "<r xmlns:a=\"urn:u1\" xmlns:b=\"urn:u2\" xmlns:t=\"urn:u1\">";
  std::vector<std::string> open{"r"};
  while (at < script.size() && open.size() < 24) {
    const unsigned op = next();
    switch (op % 8) {
      case 0:
      case 1: {
        const unsigned pick = next();
        const std::size_t names = pick < 8 ? std::size(kNames) : std::size(kNames) - 1;
        const std::string name(kNames[pick % names]);
        xml += "<" + name;
        const unsigned count = next() % 4;
        unsigned used = 0;  // attributes of this tag (one of each, mostly)
        for (unsigned i = 0; i < count; ++i) {
          const unsigned which = next();
          // The last two (t:v, c:v) only now and then: each breaks a rule.
          const std::size_t kinds = which < 16 ? std::size(kAttributes) : std::size(kAttributes) - 2;
          const auto attribute = static_cast<unsigned>(which % kinds);
          if ((used & (1u << attribute)) != 0 && which != 255) continue;
          used |= 1u << attribute;
          const char quote = (next() & 1) ? '"' : '\'';
          xml += std::string(kBlanks[next() % std::size(kBlanks)]) +
                 std::string(kAttributes[attribute]) + ((op & 16) ? " = " : "=") + quote;
          std::string value(kValues[next() % std::size(kValues)]);
          for (char& c : value)
            if (c == quote) c = '_';
          xml += value + quote;
        }
        if (op & 8) {
          xml += (op & 32) ? " />" : "/>";
        } else {
          xml += ">";
          open.push_back(name);
        }
        break;
      }
      case 2:
      case 3:
        if (open.size() > 1) {
          xml += "</" + open.back() + ((op & 8) ? " >" : ">");
          open.pop_back();
        }
        break;
      case 4:
      case 5:
      case 6:
        xml += std::string(kTexts[next() % std::size(kTexts)]);
        break;
      default:
        // Now and then a byte or a form the scanner leaves to expat.
        if (op == 0xFF) xml += std::string(kRaw[next() % std::size(kRaw)]);
        else xml += std::string(kBlanks[next() % std::size(kBlanks)]);
        break;
    }
  }
  while (!open.empty()) {
    xml += "</" + open.back() + ">";
    open.pop_back();
  }
  return xml;
}
