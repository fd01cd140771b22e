#include "import/xlsx_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <vector>

#include "core/number_text.h"
#include "import/serial_date.h"
#include "import/sheet_builder.h"
#include "import/workbook_parts.h"
#include "import/xml_parser.h"

namespace {

// The namespaces of ECMA-376, in its transitional and its strict form.
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kStrictMainNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr std::string_view kRelationshipNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kStrictRelationshipNs =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
constexpr std::string_view kPackageRelationshipNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// More shared strings than this are refused: far more than a sheet of the largest worksheet
// size can use, and each costs memory.
constexpr std::size_t kMaxSharedStrings = std::size_t{1} << 24;

// A number's text longer than this is no number.
constexpr std::size_t kMaxNumberText = 256;

// Row and column numbers beyond any spreadsheet's are held at this value.
constexpr int64_t kFar = int64_t{1} << 40;

std::string_view mainLocal(const char* name) { return localName(name, kMainNs, kStrictMainNs); }

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// ---- relationships (ECMA-376-2, Open Packaging Conventions, 9.3) ----

struct Relationship {
  std::string id, type, target;
  bool external = false;
};

struct RelationshipsParse {
  std::vector<Relationship> relationships;
};

void relationshipStart(void* user, const char* name, const char** attributes) {
  auto& parse = *static_cast<RelationshipsParse*>(user);
  if (localName(name, kPackageRelationshipNs) != "Relationship") return;
  Relationship r;
  const char* id = findAttribute(attributes, "", "Id");
  const char* type = findAttribute(attributes, "", "Type");
  const char* target = findAttribute(attributes, "", "Target");
  const char* mode = findAttribute(attributes, "", "TargetMode");
  if (id == nullptr || type == nullptr || target == nullptr) return;
  r.id = id;
  r.type = type;
  r.target = target;
  r.external = mode != nullptr && std::strcmp(mode, "External") == 0;
  parse.relationships.push_back(std::move(r));
}

bool readRelationships(ZipArchive& archive, const std::string& part,
                       std::vector<Relationship>& relationships, std::string& reason) {
  RelationshipsParse parse;
  XmlParser parser({&parse, relationshipStart, nullptr, nullptr}, part);
  if (!parseMember(archive, part, parser, reason)) return false;
  relationships = std::move(parse.relationships);
  return true;
}

// The part a relationship of sourcePart points to: an absolute target from the package root,
// a relative one from the source's folder. False for a target that leaves the package.
bool resolveTarget(const std::string& sourcePart, const std::string& target, std::string& part) {
  std::string path;
  if (!target.empty() && target.front() == '/') {
    path = target.substr(1);
  } else {
    const std::size_t slash = sourcePart.rfind('/');
    path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) + target;
  }
  std::vector<std::string> segments;
  std::size_t from = 0;
  while (from <= path.size()) {
    const std::size_t to = std::min(path.find('/', from), path.size());
    const std::string segment = path.substr(from, to - from);
    if (segment == "..") {
      if (segments.empty()) return false;
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    from = to + 1;
  }
  part.clear();
  for (const auto& segment : segments) part += (part.empty() ? "" : "/") + segment;
  return !part.empty();
}

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
std::string relationshipsPartOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// ---- the workbook part ----

struct XlsxSheet {
  std::string name, relationshipId;
  bool hidden = false;
};

struct WorkbookParse {
  XmlParser* parser = nullptr;
  bool rootSeen = false, isWorkbook = false, date1904 = false;
  std::vector<XlsxSheet> sheets;
};

bool isTrue(const char* value) {
  return value != nullptr && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

void workbookStart(void* user, const char* name, const char** attributes) {
  auto& parse = *static_cast<WorkbookParse*>(user);
  const std::string_view local = mainLocal(name);
  if (!parse.rootSeen) {
    parse.rootSeen = true;
    parse.isWorkbook = local == "workbook";
    if (!parse.isWorkbook) parse.parser->stop("the main part is not a workbook");
    return;
  }
  if (local == "workbookPr") {
    parse.date1904 = isTrue(findAttribute(attributes, "", "date1904"));
  } else if (local == "sheet") {
    XlsxSheet sheet;
    const char* sheetName = findAttribute(attributes, "", "name");
    const char* id = findAttribute(attributes, kRelationshipNs, "id");
    if (id == nullptr) id = findAttribute(attributes, kStrictRelationshipNs, "id");
    const char* state = findAttribute(attributes, "", "state");
    sheet.name = sheetName != nullptr ? sheetName : "";
    sheet.relationshipId = id != nullptr ? id : "";
    sheet.hidden = state != nullptr && std::strcmp(state, "visible") != 0;
    parse.sheets.push_back(std::move(sheet));
  }
}

// ---- the shared strings part ----

// Of each string, the part a label needs (appendLabelText): whether it is empty and its name.
struct SharedStrings {
  std::vector<uint32_t> ends;  // string i is text[ends[i - 1], ends[i])
  std::string text;

  std::size_t size() const { return ends.size(); }
  std::string_view at(std::size_t i) const {
    const uint32_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(begin, ends[i] - begin);
  }
};

struct SharedStringsParse {
  XmlParser* parser = nullptr;
  SharedStrings* strings = nullptr;
  bool inItem = false, inText = false;
  int phonetic = 0;  // depth inside phonetic runs, whose text is no part of the string
  std::string current;
};

void sharedStringStart(void* user, const char* name, const char**) {
  auto& parse = *static_cast<SharedStringsParse*>(user);
  const std::string_view local = mainLocal(name);
  if (local == "si") {
    parse.inItem = true;
    parse.current.clear();
  } else if (local == "rPh") {
    ++parse.phonetic;
  } else if (local == "t") {
    parse.inText = parse.inItem && parse.phonetic == 0;
  }
}

void sharedStringEnd(void* user, const char* name) {
  auto& parse = *static_cast<SharedStringsParse*>(user);
  const std::string_view local = mainLocal(name);
  if (local == "si" && parse.inItem) {
    parse.inItem = false;
    SharedStrings& strings = *parse.strings;
    if (strings.size() == kMaxSharedStrings) {
      parse.parser->stop("the shared strings table holds more than " +
                         std::to_string(kMaxSharedStrings) + " strings");
      return;
    }
    strings.text += parse.current;
    strings.ends.push_back(static_cast<uint32_t>(strings.text.size()));
  } else if (local == "rPh") {
    --parse.phonetic;
  } else if (local == "t") {
    parse.inText = false;
  }
}

void sharedStringText(void* user, const char* text, int length) {
  auto& parse = *static_cast<SharedStringsParse*>(user);
  if (parse.inText) appendLabelText(parse.current, std::string_view(text, static_cast<std::size_t>(length)));
}

// ---- the worksheet part ----

enum class CellType { Number, SharedString, FormulaString, InlineString, Boolean, Error, Date };

bool cellTypeOf(const char* t, CellType& type) {
  if (t == nullptr || std::strcmp(t, "n") == 0) type = CellType::Number;
  else if (std::strcmp(t, "s") == 0) type = CellType::SharedString;
  else if (std::strcmp(t, "str") == 0) type = CellType::FormulaString;
  else if (std::strcmp(t, "inlineStr") == 0) type = CellType::InlineString;
  else if (std::strcmp(t, "b") == 0) type = CellType::Boolean;
  else if (std::strcmp(t, "e") == 0) type = CellType::Error;
  else if (std::strcmp(t, "d") == 0) type = CellType::Date;
  else return false;
  return true;
}

// "B7" as 0-based row 6 and column 1; letters of either case.
bool parseCellReference(std::string_view ref, int64_t& row, int64_t& column) {
  std::size_t i = 0;
  int64_t c = 0;
  for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
    c = std::min(kFar, c * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1));
  std::size_t j = i;
  int64_t r = 0;
  for (; j < ref.size() && ref[j] >= '0' && ref[j] <= '9'; ++j) r = std::min(kFar, r * 10 + (ref[j] - '0'));
  if (i == 0 || j == i || j != ref.size() || r == 0) return false;
  row = r - 1;
  column = c - 1;
  return true;
}

bool parseRowNumber(const char* text, int64_t& row) {
  int64_t r = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, r);
  if (error != std::errc() || stop != end || r < 1) return false;
  row = std::min(kFar, r) - 1;
  return true;
}

struct SheetParse {
  XmlParser* parser = nullptr;
  SheetBuilder* builder = nullptr;
  const SharedStrings* strings = nullptr;
  CivilDate nullDate;
  bool rootSeen = false, inSheetData = false, inCell = false, inValue = false;
  bool inInline = false, inInlineText = false;
  int phonetic = 0;
  int64_t row = -1, nextColumn = 0;
  int64_t cellRow = 0, cellColumn = 0;
  CellType type = CellType::Number;
  bool hasValue = false, hasFormula = false;
  std::string value;      // the <v> text as written, up to kMaxNumberText + 1 bytes
  std::string labelText;  // the label text of the cell (appendLabelText)
};

void startCell(SheetParse& parse, const char** attributes) {
  const char* ref = findAttribute(attributes, "", "r");
  if (ref != nullptr) {
    if (!parseCellReference(ref, parse.cellRow, parse.cellColumn)) {
      parse.parser->stop("the cell reference \"" + std::string(ref) + "\" cannot be read");
      return;
    }
  } else {
    parse.cellRow = std::max<int64_t>(parse.row, 0);
    parse.cellColumn = parse.nextColumn;
  }
  parse.nextColumn = std::min(kFar, parse.cellColumn + 1);
  const char* t = findAttribute(attributes, "", "t");
  if (!cellTypeOf(t, parse.type)) {
    parse.parser->stop("the cell " + cellName(parse.cellRow, parse.cellColumn) +
                       " has the unknown type \"" + std::string(t) + "\"");
    return;
  }
  parse.inCell = true;
  parse.hasValue = parse.hasFormula = false;
  parse.value.clear();
  parse.labelText.clear();
}

void sheetStart(void* user, const char* name, const char** attributes) {
  auto& parse = *static_cast<SheetParse*>(user);
  const std::string_view local = mainLocal(name);
  if (!parse.rootSeen) {
    parse.rootSeen = true;
    if (local != "worksheet") parse.parser->stop("the part is not a worksheet");
    return;
  }
  if (parse.inCell) {
    if (local == "v") {
      parse.inValue = parse.hasValue = true;
    } else if (local == "f") {
      parse.hasFormula = true;
    } else if (local == "is") {
      parse.inInline = true;
    } else if (local == "rPh") {
      ++parse.phonetic;
    } else if (local == "t") {
      parse.inInlineText = parse.inInline && parse.phonetic == 0;
    }
  } else if (local == "c" && parse.inSheetData) {
    startCell(parse, attributes);
  } else if (local == "row" && parse.inSheetData) {
    const char* r = findAttribute(attributes, "", "r");
    if (r == nullptr) {
      parse.row = std::min(kFar, parse.row + 1);
    } else if (!parseRowNumber(r, parse.row)) {
      parse.parser->stop("the row number \"" + std::string(r) + "\" cannot be read");
    }
    parse.nextColumn = 0;
  } else if (local == "sheetData") {
    parse.inSheetData = true;
  } else if (local == "mergeCell") {
    const char* ref = findAttribute(attributes, "", "ref");
    const std::string_view range = ref != nullptr ? ref : "";
    const std::size_t colon = range.find(':');
    SheetBuilder::CellRange m{};
    if (!parseCellReference(range.substr(0, colon), m.firstRow, m.firstColumn) ||
        !parseCellReference(colon == std::string_view::npos ? range.substr(0) : range.substr(colon + 1),
                            m.lastRow, m.lastColumn)) {
      parse.parser->stop("the merged range \"" + std::string(range) + "\" cannot be read");
      return;
    }
    if (m.lastRow < m.firstRow) std::swap(m.firstRow, m.lastRow);
    if (m.lastColumn < m.firstColumn) std::swap(m.firstColumn, m.lastColumn);
    parse.builder->merges.push_back(m);
  }
}

void emitCell(SheetParse& parse) {
  SheetBuilder& builder = *parse.builder;
  const int64_t row = parse.cellRow, column = parse.cellColumn;
  if (!parse.hasValue && parse.type != CellType::InlineString) {  // no cached value
    if (parse.hasFormula) builder.formulaWithoutValue(row, column);
    return;
  }
  const auto refuse = [&](const std::string& what) {
    parse.parser->stop("the cell " + cellName(row, column) + " " + what);
  };
  switch (parse.type) {
    case CellType::Number: {
      double value = 0.0;
      if (parse.value.find_first_not_of(" \t\r\n") == std::string::npos) return;
      if (parse.value.size() > kMaxNumberText || !parseNumber(parse.value, value)) {
        refuse("holds \"" + parse.value.substr(0, 40) + "\" where a number belongs");
        return;
      }
      builder.number(row, column, value);
      return;
    }
    case CellType::SharedString: {
      uint64_t index = 0;
      const char* end = parse.value.data() + parse.value.size();
      const auto [stop, error] = std::from_chars(parse.value.data(), end, index);
      if (error != std::errc() || stop != end || index >= parse.strings->size()) {
        refuse("refers to shared string \"" + parse.value.substr(0, 40) + "\", but the workbook has " +
               std::to_string(parse.strings->size()));
        return;
      }
      builder.label(row, column, parse.strings->at(static_cast<std::size_t>(index)), true);
      return;
    }
    case CellType::Boolean:
      builder.label(row, column, parse.value == "1" ? "TRUE" : parse.value == "0" ? "FALSE"
                                                                                  : parse.labelText);
      return;
    case CellType::Date: {
      double serial = 0.0;
      if (!isoDateToSerial(parse.value, parse.nullDate, serial)) {
        refuse("holds the date \"" + parse.value.substr(0, 40) + "\", which cannot be read");
        return;
      }
      builder.number(row, column, serial);
      return;
    }
    case CellType::InlineString:
      builder.label(row, column, parse.labelText, true);
      return;
    case CellType::FormulaString:
    case CellType::Error:
      builder.label(row, column, parse.labelText);
      return;
  }
}

void sheetEnd(void* user, const char* name) {
  auto& parse = *static_cast<SheetParse*>(user);
  const std::string_view local = mainLocal(name);
  if (parse.inCell) {
    if (local == "c") {
      parse.inCell = parse.inValue = parse.inInline = parse.inInlineText = false;
      parse.phonetic = 0;
      emitCell(parse);
    } else if (local == "v") {
      parse.inValue = false;
    } else if (local == "is") {
      parse.inInline = false;
    } else if (local == "rPh") {
      --parse.phonetic;
    } else if (local == "t") {
      parse.inInlineText = false;
    }
  } else if (local == "sheetData") {
    parse.inSheetData = false;
  }
}

void sheetText(void* user, const char* text, int length) {
  auto& parse = *static_cast<SheetParse*>(user);
  const std::string_view piece(text, static_cast<std::size_t>(length));
  if (parse.inValue) {
    if (parse.value.size() <= kMaxNumberText)
      parse.value.append(piece.substr(0, kMaxNumberText + 1 - parse.value.size()));
    if (parse.type != CellType::Number) appendLabelText(parse.labelText, piece);
  } else if (parse.inInlineText) {
    appendLabelText(parse.labelText, piece);
  }
}

XmlEvents sheetEvents(SheetParse& parse) { return {&parse, sheetStart, sheetEnd, sheetText}; }
XmlEvents sharedStringEvents(SharedStringsParse& parse) {
  return {&parse, sharedStringStart, sharedStringEnd, sharedStringText};
}

// ---- the package ----

// The workbook part, from the package relationships (or where writers put it).
bool findWorkbookPart(ZipArchive& archive, std::string& part, std::string& reason) {
  part = "xl/workbook.xml";
  if (archive.has("_rels/.rels")) {
    std::vector<Relationship> relationships;
    if (!readRelationships(archive, "_rels/.rels", relationships, reason)) return false;
    for (const auto& r : relationships) {
      if (!r.external && endsWith(r.type, "/officeDocument") && resolveTarget("", r.target, part)) break;
    }
  }
  if (!archive.has(part)) {
    reason = "the file is an Office Open XML package without a workbook";
    return false;
  }
  return true;
}

const Relationship* findRelationship(const std::vector<Relationship>& relationships,
                                     const std::string& id) {
  for (const auto& r : relationships)
    if (r.id == id) return &r;
  return nullptr;
}

bool isWorksheetRelationship(const Relationship* r) {
  return r != nullptr && !r->external && endsWith(r->type, "/worksheet");
}

// The default sheet: the first visible worksheet, else the first worksheet, else the first.
std::size_t defaultSheet(const std::vector<XlsxSheet>& sheets,
                         const std::vector<Relationship>& relationships) {
  for (const bool visibleOnly : {true, false})
    for (std::size_t i = 0; i < sheets.size(); ++i)
      if ((!visibleOnly || !sheets[i].hidden) &&
          isWorksheetRelationship(findRelationship(relationships, sheets[i].relationshipId)))
        return i;
  return 0;
}

bool readSharedStrings(ZipArchive& archive, const std::string& workbookPart,
                       const std::vector<Relationship>& relationships, SharedStrings& strings,
                       std::string& reason) {
  for (const auto& r : relationships) {
    std::string part;
    if (r.external || !endsWith(r.type, "/sharedStrings") ||
        !resolveTarget(workbookPart, r.target, part)) {
      continue;
    }
    SharedStringsParse parse;
    XmlParser parser(sharedStringEvents(parse), part);
    parse.parser = &parser;
    parse.strings = &strings;
    return parseMember(archive, part, parser, reason);
  }
  return true;
}

}  // namespace

bool readXlsxArchive(ZipArchive& archive, const ReadOptions& options, Worksheet& sheet,
                     std::string& reason) {
  releaseWorksheet(sheet);
  std::string workbookPart;
  if (!findWorkbookPart(archive, workbookPart, reason)) return false;
  WorkbookParse workbook;
  {
    XmlParser parser({&workbook, workbookStart, nullptr, nullptr}, workbookPart);
    workbook.parser = &parser;
    if (!parseMember(archive, workbookPart, parser, reason)) {
      if (workbook.rootSeen && !workbook.isWorkbook)
        reason = "the file is an Office Open XML document, but not a workbook";
      return false;
    }
  }
  std::vector<Relationship> relationships;
  const std::string relationshipsPart = relationshipsPartOf(workbookPart);
  if (archive.has(relationshipsPart) &&
      !readRelationships(archive, relationshipsPart, relationships, reason)) {
    return false;
  }
  std::vector<std::string> names;
  for (const auto& s : workbook.sheets) names.push_back(s.name);
  std::size_t index = 0;
  if (!chooseSheet(names, options.sheet, defaultSheet(workbook.sheets, relationships), index,
                   reason, options.sheetByNumber)) {
    return false;
  }
  const XlsxSheet& chosen = workbook.sheets[index];
  const Relationship* r = findRelationship(relationships, chosen.relationshipId);
  if (!isWorksheetRelationship(r)) {
    reason = "the sheet " + quotedName(chosen.name) +
             (r != nullptr && endsWith(r->type, "/chartsheet") ? " is a chart, not a worksheet"
                                                                : " is not a worksheet");
    return false;
  }
  std::string sheetPart;
  if (!resolveTarget(workbookPart, r->target, sheetPart)) {
    reason = "the sheet " + quotedName(chosen.name) + " points outside the package (to " +
             quotedName(r->target) + ")";
    return false;
  }
  SharedStrings strings;
  if (!readSharedStrings(archive, workbookPart, relationships, strings, reason)) return false;

  SheetBuilder builder;
  SheetParse parse;
  XmlParser parser(sheetEvents(parse), sheetPart);
  parse.parser = &parser;
  parse.builder = &builder;
  parse.strings = &strings;
  if (workbook.date1904) parse.nullDate = kNullDate1904;
  if (!parseMember(archive, sheetPart, parser, reason)) return false;
  if (!builder.finish(sheet, "the sheet " + quotedName(chosen.name), reason)) return false;
  for (const auto& s : workbook.sheets) sheet.workbookSheets.push_back({s.name, s.hidden});
  sheet.sheetIndex = static_cast<int32_t>(index);
  return true;
}

bool readXlsxSheetXml(std::string_view sheetXml, std::string_view sharedStringsXml,
                      Worksheet& sheet, std::string& reason) {
  releaseWorksheet(sheet);
  SharedStrings strings;
  if (!sharedStringsXml.empty()) {
    SharedStringsParse parse;
    XmlParser parser(sharedStringEvents(parse), "xl/sharedStrings.xml");
    parse.parser = &parser;
    parse.strings = &strings;
    if (!parser.parse(sharedStringsXml)) {
      reason = parser.reason();
      return false;
    }
  }
  SheetBuilder builder;
  SheetParse parse;
  XmlParser parser(sheetEvents(parse), "xl/worksheets/sheet1.xml");
  parse.parser = &parser;
  parse.builder = &builder;
  parse.strings = &strings;
  if (!parser.parse(sheetXml)) {
    reason = parser.reason();
    return false;
  }
  return builder.finish(sheet, "the sheet", reason);
}
