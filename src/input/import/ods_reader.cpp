#include "import/ods_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/number_text.h"
#include "import/serial_date.h"
#include "import/sheet_builder.h"
#include "import/workbook_parts.h"
#include "import/xml_parser.h"

namespace {

// The namespaces of OpenDocument 1.2/1.3, and of the LibreOffice extension that marks errors.
constexpr std::string_view kOfficeNs = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTableNs = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kTextNs = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kStyleNs = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr std::string_view kCalcExtNs =
    "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

constexpr std::string_view kSpreadsheetType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::string_view kOpenDocumentType = "application/vnd.oasis.opendocument.";

// Row and column positions beyond any spreadsheet's are held at this value.
constexpr int64_t kFar = int64_t{1} << 40;

int64_t saturatedSum(int64_t a, int64_t b) { return std::min(kFar, a + b); }

// number-rows-repeated, number-columns-repeated: a positive count, 1 when absent.
bool repeatCount(const char* text, int64_t& count) {
  count = 1;
  if (text == nullptr) return true;
  const char* end = text + std::strlen(text);
  int64_t n = 0;
  const auto [stop, error] = std::from_chars(text, end, n);
  if (error != std::errc() || stop != end || n < 1) return false;
  count = std::min(n, kFar);
  return true;
}

// A formula cell without a saved value: no cell, counted for the warning.
constexpr auto kFormulaWithoutValue = static_cast<SheetBuilder::Kind>(0x80);

struct OdsCell {
  int64_t column = 0, repeat = 1;
  SheetBuilder::Kind kind = SheetBuilder::kNone;
  bool workbookText = false;  // a string cell
  double value = 0.0;
  std::string text;
};

// A table whose cells are kept: one that the choice may turn out to name.
struct Candidate {
  std::size_t table;
  SheetBuilder builder;
};

struct OdsParse {
  XmlParser* parser = nullptr;
  const std::string* choice = nullptr;
  std::size_t choiceNumber = 0;  // the choice as a 1-based number, 0 when it is none
  bool byNumber = false;         // the choice is a number only
  bool haveExactName = false, haveCaseBlindName = false;
  // Table styles that hide their tables (table:display="false"), and the style being read.
  std::vector<std::string> hidingStyles;
  std::string tableStyle;
  std::vector<bool> tableHidden;
  std::size_t firstVisible = SIZE_MAX;

  int depth = 0;             // of the element being started
  int spreadsheetDepth = -1; // depth of office:spreadsheet, -1 before it
  double nullDateOffset = 0.0;  // the null date, in days after 1899-12-30
  std::vector<std::string> tableNames;
  std::vector<std::unique_ptr<Candidate>> candidates;

  int tableDepth = -1;       // depth of the table being read, -1 outside one
  SheetBuilder* builder = nullptr;  // of the table being read, when it is a candidate
  bool inRow = false, inCell = false;
  int64_t row = 0, rowRepeat = 1, column = 0;
  std::vector<OdsCell> rowCells;

  OdsCell cell;
  bool covered = false, isError = false;
  std::string valueType, value, stringValue, booleanValue;
  bool hasStringValue = false, hasFormula = false;
  bool needText = true;  // the cell's text may be its content (not for a number with a value)
  int cellDepth = -1, paragraphDepth = 0, annotationDepth = 0, paragraphs = 0;
};

bool isCandidate(OdsParse& parse, std::size_t index, const std::string& name) {
  const std::string& choice = *parse.choice;
  bool keep = false;
  // With no choice, the first visible table, and the first in case every table is hidden.
  if (choice.empty()) keep = index == parse.firstVisible || index == 0;
  if (!parse.byNumber && !choice.empty() && name == choice && !parse.haveExactName)
    keep = parse.haveExactName = true;
  if (!parse.byNumber && !choice.empty() && sameIgnoringCase(name, choice) &&
      !parse.haveCaseBlindName)
    keep = parse.haveCaseBlindName = true;
  if (parse.choiceNumber == index + 1) keep = true;
  return keep;
}

void startTable(OdsParse& parse, const char** attributes) {
  const char* name = findAttribute(attributes, kTableNs, "name");
  const std::size_t index = parse.tableNames.size();
  parse.tableNames.emplace_back(name != nullptr ? name : "");
  const char* style = findAttribute(attributes, kTableNs, "style-name");
  const bool hidden = style != nullptr && std::find(parse.hidingStyles.begin(),
                                                    parse.hidingStyles.end(),
                                                    style) != parse.hidingStyles.end();
  parse.tableHidden.push_back(hidden);
  if (!hidden && parse.firstVisible == SIZE_MAX) parse.firstVisible = index;
  parse.tableDepth = parse.depth;
  parse.row = 0;
  parse.builder = nullptr;
  if (isCandidate(parse, index, parse.tableNames.back())) {
    parse.candidates.push_back(std::make_unique<Candidate>(Candidate{index, {}}));
    parse.builder = &parse.candidates.back()->builder;
  }
}

void startCell(OdsParse& p, bool covered, const char** attributes) {
  p.inCell = true;
  p.cellDepth = p.depth;
  p.covered = covered;
  p.cell = OdsCell{};
  p.cell.column = p.column;
  p.paragraphDepth = p.annotationDepth = p.paragraphs = 0;
  p.valueType.clear();
  p.value.clear();
  p.stringValue.clear();
  p.booleanValue.clear();
  p.hasStringValue = p.isError = p.hasFormula = false;
  // Each attribute's namespace is looked up only when its local name is one of interest.
  const char* repeat = nullptr;
  for (std::size_t i = 0; attributes[i] != nullptr; i += 2) {
    const char* name = attributes[i];
    const char* value = attributes[i + 1];
    const char* local = unprefixedName(name);
    if (spells(local, "value-type")) {
      if (isAttribute(name, kOfficeNs, "value-type")) p.valueType = value;
      else if (isAttribute(name, kCalcExtNs, "value-type"))
        p.isError = std::strcmp(value, "error") == 0;
    } else if (spells(local, "value") || spells(local, "date-value") ||
               spells(local, "time-value")) {
      if (isAttribute(name, kOfficeNs, local)) p.value = value;
    } else if (spells(local, "string-value")) {
      if (isAttribute(name, kOfficeNs, "string-value")) {
        p.stringValue.clear();
        appendLabelText(p.stringValue, value);
        p.hasStringValue = true;
      }
    } else if (spells(local, "boolean-value")) {
      if (isAttribute(name, kOfficeNs, "boolean-value")) p.booleanValue = value;
    } else if (spells(local, "formula")) {
      if (isAttribute(name, kTableNs, "formula")) p.hasFormula = true;
    } else if (spells(local, "number-columns-repeated")) {
      if (repeat == nullptr && isAttribute(name, kTableNs, "number-columns-repeated"))
        repeat = value;
    }
  }
  if (!repeatCount(repeat, p.cell.repeat)) {
    p.parser->stop("a cell gives a repeat count that cannot be read");
    return;
  }
  const std::string& type = p.valueType;
  const bool numberWithValue =
      (type == "float" || type == "percentage" || type == "currency") && !p.value.empty();
  p.needText = p.isError || !(numberWithValue || type == "date" || type == "time");
}

// The cell's content, from its value type and text, as a number or a label (or nothing).
void finishCell(OdsParse& parse) {
  OdsCell& cell = parse.cell;
  const auto refuse = [&](const std::string& what) {
    parse.parser->stop("the cell " + cellName(parse.row, cell.column) + " " + what);
  };
  const std::string& type = parse.valueType;
  if (parse.covered) return;  // the hidden part of merged cells
  if (parse.isError) {
    cell.kind = SheetBuilder::kLabel;
    if (cell.text.empty()) cell.text = "#ERROR";
  } else if (type == "float" || type == "percentage" || type == "currency") {
    // The value attribute holds the number; a writer that left it out has the text.
    if (!parseNumber(parse.value.empty() ? cell.text : parse.value, cell.value)) {
      refuse("holds \"" + parse.value.substr(0, 40) + "\" where a number belongs");
      return;
    }
    cell.kind = SheetBuilder::kNumber;
  } else if (type == "date") {
    if (!isoDateToSerial(parse.value, CivilDate{}, cell.value)) {
      refuse("holds the date \"" + parse.value.substr(0, 40) + "\", which cannot be read");
      return;
    }
    cell.value -= parse.nullDateOffset;
    cell.kind = SheetBuilder::kNumber;
  } else if (type == "time") {
    if (!isoDurationToDays(parse.value, cell.value)) {
      refuse("holds the time \"" + parse.value.substr(0, 40) + "\", which cannot be read");
      return;
    }
    cell.kind = SheetBuilder::kNumber;
  } else if (type == "boolean") {
    if (cell.text.empty()) cell.text = parse.booleanValue == "true" ? "TRUE" : "FALSE";
    cell.kind = SheetBuilder::kLabel;
  } else {
    // A string, or a cell without a value type whose text is its content.
    if (parse.hasStringValue) cell.text = parse.stringValue;
    if (!cell.text.empty()) cell.kind = SheetBuilder::kLabel;
    if (type.empty() && parse.hasFormula) cell.kind = kFormulaWithoutValue;
    else if (type == "string") cell.workbookText = true;
  }
}

void putCell(SheetBuilder& builder, int64_t row, int64_t column, const OdsCell& cell) {
  if (cell.kind == SheetBuilder::kNumber) {
    builder.number(row, column, cell.value);
  } else if (cell.kind == kFormulaWithoutValue) {
    builder.formulaWithoutValue(row, column);
  } else {
    builder.label(row, column, cell.text, cell.workbookText);
  }
}

// The row's cells in every row it repeats; past the worksheet's limits only the last position
// is given, which is all the size in a refusal needs.
void finishRow(OdsParse& parse) {
  if (parse.builder == nullptr) return;
  SheetBuilder& builder = *parse.builder;
  const int64_t lastRow = saturatedSum(parse.row, parse.rowRepeat - 1);
  for (const OdsCell& cell : parse.rowCells) {
    const int64_t lastColumn = saturatedSum(cell.column, cell.repeat - 1);
    const int64_t rowEnd = std::min<int64_t>(lastRow + 1, kMaxWorksheetRows);
    const int64_t columnEnd = std::min<int64_t>(lastColumn + 1, kMaxWorksheetColumns);
    for (int64_t r = parse.row; r < rowEnd; ++r)
      for (int64_t c = cell.column; c < columnEnd; ++c) putCell(builder, r, c, cell);
    if (lastRow >= kMaxWorksheetRows || lastColumn >= kMaxWorksheetColumns)
      putCell(builder, lastRow, lastColumn, cell);
  }
}

// Inside a cell: paragraphs and their spaces, tabs and line breaks make its text; comments
// (annotations) are no part of it.
void cellContentStart(OdsParse& p, const char* name) {
  if (isElement(name, kOfficeNs, "annotation")) {
    ++p.annotationDepth;
    return;
  }
  if (p.annotationDepth > 0) return;
  const std::string_view text = localName(name, kTextNs);
  if (text == "p" || text == "h") {
    if (p.paragraphs++ > 0) appendLabelText(p.cell.text, "\n");
    ++p.paragraphDepth;
  } else if (p.paragraphDepth > 0 && (text == "s" || text == "tab" || text == "line-break")) {
    appendLabelText(p.cell.text, " ");
  }
}

void odsStart(void* user, const char* name, const char** attributes) {
  auto& p = *static_cast<OdsParse*>(user);
  ++p.depth;
  if (p.inCell) {
    cellContentStart(p, name);
    return;
  }
  const std::string_view table = localName(name, kTableNs);
  if (p.tableDepth >= 0) {
    if (table == "table-row" && !p.inRow) {
      p.inRow = true;
      p.column = 0;
      p.rowCells.clear();
      if (!repeatCount(findAttribute(attributes, kTableNs, "number-rows-repeated"), p.rowRepeat))
        p.parser->stop("a row gives a repeat count that cannot be read");
    } else if (p.inRow && (table == "table-cell" || table == "covered-table-cell")) {
      startCell(p, table == "covered-table-cell", attributes);
    }
    return;
  }
  const std::string_view style = localName(name, kStyleNs);
  if (style == "style") {
    const char* family = findAttribute(attributes, kStyleNs, "family");
    const char* styleName = findAttribute(attributes, kStyleNs, "name");
    p.tableStyle = family != nullptr && std::strcmp(family, "table") == 0 && styleName != nullptr
                       ? styleName
                       : "";
  } else if (style == "table-properties" && !p.tableStyle.empty()) {
    const char* display = findAttribute(attributes, kTableNs, "display");
    if (display != nullptr && std::strcmp(display, "false") == 0)
      p.hidingStyles.push_back(p.tableStyle);
  }
  if (p.spreadsheetDepth >= 0 && p.depth == p.spreadsheetDepth + 1 && table == "table") {
    startTable(p, attributes);
  } else if (p.spreadsheetDepth >= 0 && table == "null-date") {
    const char* date = findAttribute(attributes, kTableNs, "date-value");
    if (date != nullptr && !isoDateToSerial(date, CivilDate{}, p.nullDateOffset))
      p.parser->stop("the null date \"" + std::string(date) + "\" cannot be read");
  } else if (localName(name, kOfficeNs) == "spreadsheet" && p.spreadsheetDepth < 0) {
    p.spreadsheetDepth = p.depth;
  }
}

void odsEnd(void* user, const char* name) {
  auto& p = *static_cast<OdsParse*>(user);
  const int depth = p.depth--;
  if (p.inCell) {
    if (depth == p.cellDepth) {
      p.inCell = false;
      finishCell(p);
      const int64_t repeat = p.cell.repeat;
      if (p.cell.kind != SheetBuilder::kNone) p.rowCells.push_back(std::move(p.cell));
      p.column = saturatedSum(p.column, repeat);
    } else if (isElement(name, kOfficeNs, "annotation")) {
      --p.annotationDepth;
    } else if (p.annotationDepth == 0) {
      const std::string_view text = localName(name, kTextNs);
      if (text == "p" || text == "h") --p.paragraphDepth;
    }
    return;
  }
  if (p.inRow && isElement(name, kTableNs, "table-row")) {
    p.inRow = false;
    finishRow(p);
    p.row = saturatedSum(p.row, p.rowRepeat);
  } else if (depth == p.tableDepth) {
    p.tableDepth = -1;
    p.builder = nullptr;
  } else if (depth == p.spreadsheetDepth) {
    p.spreadsheetDepth = -2;  // seen and closed
  }
}

void odsText(void* user, const char* text, int length) {
  auto& p = *static_cast<OdsParse*>(user);
  if (p.inCell && p.needText && p.paragraphDepth > 0 && p.annotationDepth == 0)
    appendLabelText(p.cell.text, std::string_view(text, static_cast<std::size_t>(length)));
}

// Picks the chosen table among those the parse kept.
bool finishContent(OdsParse& parse, const ReadOptions& options, Worksheet& sheet,
                   std::string& reason) {
  if (parse.spreadsheetDepth == -1) {
    reason = "the OpenDocument file holds no spreadsheet";
    return false;
  }
  std::size_t index = 0;
  const std::size_t firstDefault = parse.firstVisible == SIZE_MAX ? 0 : parse.firstVisible;
  if (!chooseSheet(parse.tableNames, options.sheet, firstDefault, index, reason,
                   options.sheetByNumber)) {
    return false;
  }
  for (auto& candidate : parse.candidates) {
    if (candidate->table != index) continue;
    if (!candidate->builder.finish(sheet, "the sheet " + quotedName(parse.tableNames[index]),
                                   reason)) {
      return false;
    }
    for (std::size_t k = 0; k < parse.tableNames.size(); ++k)
      sheet.workbookSheets.push_back({parse.tableNames[k], parse.tableHidden[k]});
    sheet.sheetIndex = static_cast<int32_t>(index);
    return true;
  }
  reason = "the sheet " + quotedName(parse.tableNames[index]) + " cannot be read";
  return false;
}

// Parses content.xml with feed (which reads it from its start each time it is called), then
// picks the chosen table. The quick scanner goes first; when it gives up, or the part cannot
// be read to its end, all it built is dropped and expat reads the part again, so that every
// reason is expat's or the reader's at expat's position.
template <typename Feed>
bool readContent(const ReadOptions& options, Worksheet& sheet, std::string& reason, Feed feed) {
  releaseWorksheet(sheet);
  const auto parse = [&](XmlEngine engine, std::string& why) {
    auto state = std::make_unique<OdsParse>();
    state->choice = &options.sheet;
    state->choiceNumber = sheetNumber(options.sheet);
    state->byNumber = options.sheetByNumber;
    XmlParser parser({state.get(), odsStart, odsEnd, odsText}, "content.xml", engine);
    state->parser = &parser;
    if (!feed(parser, why)) state.reset();
    else state->parser = nullptr;  // the handlers are done with it
    return state;
  };
  if (options.quickScan) {
    std::string ignored;
    if (const auto state = parse(XmlEngine::kQuickScan, ignored))
      return finishContent(*state, options, sheet, reason);
  }
  const auto state = parse(XmlEngine::kExpat, reason);
  return state != nullptr && finishContent(*state, options, sheet, reason);
}

}  // namespace

bool readOdsArchive(ZipArchive& archive, const ReadOptions& options, Worksheet& sheet,
                    std::string& reason) {
  releaseWorksheet(sheet);
  if (archive.has("mimetype")) {
    std::string type;
    if (!archive.readPrefix("mimetype", 256, type, reason)) return false;
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
    if (type.compare(0, kSpreadsheetType.size(), kSpreadsheetType) != 0) {
      if (type.compare(0, kOpenDocumentType.size(), kOpenDocumentType) == 0) {
        std::string kind = type.substr(kOpenDocumentType.size(), 40);
        reason = "the file is an OpenDocument " + kind + " document, not a spreadsheet";
      } else {
        reason = "the file is a zip archive that holds no XLSX or ODS spreadsheet";
      }
      return false;
    }
  }
  if (!archive.has("content.xml")) {
    reason = "the OpenDocument file has no content.xml";
    return false;
  }
  // A second reading of the part counts against the expansion limit as the first did.
  const uint64_t room = archive.room();
  return readContent(options, sheet, reason, [&archive, room](XmlParser& parser, std::string& why) {
    archive.setRoom(room);
    return parseMember(archive, "content.xml", parser, why);
  });
}

bool readOdsContentXml(std::string_view contentXml, const ReadOptions& options,
                       Worksheet& sheet, std::string& reason) {
  return readContent(options, sheet, reason, [contentXml](XmlParser& parser, std::string& why) {
    if (parser.parse(contentXml)) return true;
    why = parser.reason();
    return false;
  });
}
