#include "import/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/number_text.h"
#include "import/sheet_builder.h"
#include "import/text_encoding.h"

namespace {

// The separators in the order detection prefers them when several split the records alike:
// a tab is never part of a number, a semicolon is the separator of decimal-comma locales.
constexpr std::array<char, 3> kSeparators = {'\t', ';', ','};

// How much of the text the separator is told from.
constexpr std::size_t kDialectRecords = 64;
constexpr std::size_t kDialectBytes = 1 << 20;

bool isLineEnd(char ch) { return ch == '\n' || ch == '\r'; }

// Splits the text into records and fields (RFC 4180). Writers that put text after a closing
// quote, or a quote inside an unquoted field, have it kept as written, as spreadsheet
// programs read it.
struct CsvScanner {
  enum class End { Field, Record, Text };

  std::string_view text;
  char separator = ',';
  std::size_t position = 0;
  int64_t line = 1;          // the line the scanner is on, counted from 1
  int64_t fieldLine = 1;     // the line the last field started on
  std::string quoted;        // the last quoted field, its doubled quotes undone

  // Reads the next field and what ended it. False when a quoted field has no closing quote.
  bool next(std::string_view& field, End& end) {
    const std::size_t size = text.size();
    while (position < size && isPadding(text[position])) ++position;
    fieldLine = line;
    if (position < size && text[position] == '"') {
      if (!readQuoted()) return false;
      const std::size_t rest = position;
      position = fieldEnd(position);
      quoted.append(text.substr(rest, position - rest));
      field = quoted;
    } else {
      const std::size_t start = position;
      position = fieldEnd(position);
      field = text.substr(start, position - start);
    }
    if (position >= size) {
      end = End::Text;
    } else if (text[position] == separator) {
      ++position;
      end = End::Field;
    } else {
      position += text[position] == '\r' && position + 1 < size && text[position + 1] == '\n' ? 2 : 1;
      ++line;
      end = End::Record;
    }
    return true;
  }

 private:
  bool isPadding(char ch) const { return ch == ' ' || (ch == '\t' && separator != '\t'); }

  std::size_t fieldEnd(std::size_t from) const {
    const std::size_t size = text.size();
    while (from < size && text[from] != separator && !isLineEnd(text[from])) ++from;
    return from;
  }

  void countLines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (text[i] == '\n' && i > from && text[i - 1] == '\r') continue;  // CR LF is one
      if (isLineEnd(text[i])) ++line;
    }
  }

  // From the opening quote to just after the closing one.
  bool readQuoted() {
    quoted.clear();
    ++position;
    for (;;) {
      const std::size_t left = text.size() - position;
      const void* found = std::memchr(text.data() + position, '"', left);
      if (found == nullptr) return false;
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
      countLines(position, at);
      const bool doubled = at + 1 < text.size() && text[at + 1] == '"';
      quoted.append(text.substr(position, at - position + (doubled ? 1 : 0)));
      position = at + (doubled ? 2 : 1);
      if (!doubled) return true;
    }
  }
};

struct SeparatorCounts {
  std::array<int64_t, kSeparators.size()> counts{};
  bool blank = true;
};

// Counts the candidate separators of the first records outside quotes; quotes open and close
// wherever they stand, which keeps doubled quotes and quoted line breaks inside their field.
std::vector<SeparatorCounts> countSeparators(std::string_view text) {
  std::vector<SeparatorCounts> records(1);
  bool inQuotes = false;
  const std::size_t limit = std::min(text.size(), kDialectBytes);
  for (std::size_t i = 0; i < limit; ++i) {
    const char ch = text[i];
    if (ch == '"') inQuotes = !inQuotes;
    if (inQuotes) {
      records.back().blank = false;
      continue;
    }
    if (isLineEnd(ch)) {
      if (ch == '\r' && i + 1 < limit && text[i + 1] == '\n') ++i;
      if (records.size() == kDialectRecords) break;
      records.emplace_back();
      continue;
    }
    if (ch != ' ') records.back().blank = false;
    for (std::size_t k = 0; k < kSeparators.size(); ++k)
      if (ch == kSeparators[k]) ++records.back().counts[k];
  }
  records.erase(std::remove_if(records.begin(), records.end(),
                               [](const SeparatorCounts& r) { return r.blank; }),
                records.end());
  return records;
}

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The length of a space that may part digit groups at text[i]: a space, U+00A0 or U+202F.
std::size_t groupSpaceAt(std::string_view text, std::size_t i) {
  if (text[i] == ' ') return 1;
  if (text.compare(i, 2, "\xC2\xA0") == 0) return 2;
  if (text.compare(i, 3, "\xE2\x80\xAF") == 0) return 3;
  return 0;
}

std::string_view trimmedField(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

// The number of a field in a form: sign, integer digits in groups of three parted by the
// grouping mark (or group spaces), the decimal mark, fraction digits, an exponent. The text
// strtod reads goes to out; false when the field has another shape.
bool normalizedNumber(std::string_view field, char decimal, char group, bool spaceGroups,
                      std::string& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t size = field.size();
  if (i < size && (field[i] == '+' || field[i] == '-')) out.push_back(field[i++]);
  std::size_t groupLength = 0, digits = 0;
  bool grouped = false;
  for (; i < size; ++i) {
    if (isDigit(field[i])) {
      out.push_back(field[i]);
      ++groupLength;
      ++digits;
      continue;
    }
    std::size_t mark = 0;
    if (group != 0 && field[i] == group) mark = 1;
    else if (spaceGroups) mark = groupSpaceAt(field, i);
    if (mark == 0) break;
    if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3)) return false;
    if (i + mark >= size || !isDigit(field[i + mark])) return false;
    grouped = true;
    groupLength = 0;
    i += mark - 1;
  }
  if (grouped && groupLength != 3) return false;
  if (i < size && field[i] == decimal) {
    out.push_back('.');
    for (++i; i < size && isDigit(field[i]); ++i, ++digits) out.push_back(field[i]);
  }
  if (digits == 0) return false;
  if (i < size && (field[i] == 'e' || field[i] == 'E')) {
    out.push_back(field[i++]);
    if (i < size && (field[i] == '+' || field[i] == '-')) out.push_back(field[i++]);
    const std::size_t exponentStart = i;
    for (; i < size && isDigit(field[i]); ++i) out.push_back(field[i]);
    if (i == exponentStart) return false;
  }
  return i == size;
}

// What the fields of a text show of their decimal mark and grouping.
struct NumberEvidence {
  int64_t decimalComma = 0, decimalPoint = 0;  // fields where the mark can only be decimal
  int64_t groupComma = 0, groupPoint = 0;      // fields where the mark parts groups of three
  int64_t ambiguousComma = 0, ambiguousPoint = 0;  // "1.047": a grouping or a decimal mark
  int64_t groupSpace = 0;

  // Whether the occurrences of mark in the integer digits form groups of three.
  static bool validGroups(std::string_view digits, char mark) {
    if (digits.empty() || digits.front() == '0') return false;  // "0.500" is no grouping
    std::size_t length = 0;
    bool grouped = false;
    for (const char ch : digits) {
      if (ch == mark) {
        if (length == 0 || length > 3 || (grouped && length != 3)) return false;
        grouped = true;
        length = 0;
      } else {
        ++length;
      }
    }
    return grouped && length == 3;
  }

  void add(std::string_view field, bool spacesMayGroup) {
    field = trimmedField(field);
    std::size_t i = 0;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
    const std::size_t begin = i;
    std::size_t dots = 0, commas = 0, lastDot = 0, lastComma = 0;
    bool spaces = false;
    for (; i < field.size(); ++i) {
      const char ch = field[i];
      if (isDigit(ch)) continue;
      if (ch == '.') {
        ++dots;
        lastDot = i;
      } else if (ch == ',') {
        ++commas;
        lastComma = i;
      } else if (const std::size_t space = spacesMayGroup ? groupSpaceAt(field, i) : 0) {
        spaces = true;
        i += space - 1;
      } else {
        break;
      }
    }
    if (i < field.size() && field[i] != 'e' && field[i] != 'E') return;  // no number
    const std::string_view core = field.substr(begin, i - begin);
    if (core.empty() || !isDigit(core.front()) || !isDigit(core.back())) return;
    if (spaces) {
      std::string joined;
      for (std::size_t k = 0; k < core.size(); ++k) {
        if (const std::size_t space = groupSpaceAt(core, k)) {
          joined.push_back(' ');
          k += space - 1;
        } else {
          joined.push_back(core[k]);
        }
      }
      const std::size_t mark = joined.find_first_of(".,");
      if (validGroups(std::string_view(joined).substr(0, mark), ' ') &&
          (mark == std::string::npos || joined.find_first_of(".,", mark + 1) == std::string::npos)) {
        ++groupSpace;
        if (mark != std::string::npos) ++(joined[mark] == ',' ? decimalComma : decimalPoint);
      }
      return;
    }
    const auto count = [&](char mark, std::size_t marks, std::size_t last, char other) {
      int64_t& decimalOther = other == ',' ? decimalComma : decimalPoint;
      int64_t& decimalMark = mark == ',' ? decimalComma : decimalPoint;
      int64_t& groupMark = mark == ',' ? groupComma : groupPoint;
      int64_t& ambiguousMark = mark == ',' ? ambiguousComma : ambiguousPoint;
      (void)last;
      if (marks >= 2) {
        if (validGroups(core, mark)) {
          ++groupMark;
          ++decimalOther;
        }
      } else if (validGroups(core, mark) && i == field.size()) {
        ++ambiguousMark;
      } else {
        ++decimalMark;
      }
    };
    if (dots > 0 && commas > 0) {
      const bool commaLast = lastComma > lastDot;
      const char decimal = commaLast ? ',' : '.', group = commaLast ? '.' : ',';
      const std::size_t decimals = commaLast ? commas : dots;
      const std::size_t at = commaLast ? lastComma : lastDot;
      if (decimals == 1 && validGroups(core.substr(0, at - begin), group)) {
        ++(decimal == ',' ? decimalComma : decimalPoint);
        ++(group == ',' ? groupComma : groupPoint);
      }
    } else if (commas > 0) {
      count(',', commas, lastComma, '.');
    } else if (dots > 0) {
      count('.', dots, lastDot, ',');
    }
  }
};

// A first line "sep=X": the separator X and where the records start.
bool separatorLine(std::string_view text, char& separator, std::size_t& rest) {
  std::size_t at = 0;
  const bool quoted = !text.empty() && text[0] == '"';
  if (quoted) ++at;
  if (text.compare(at, 4, "sep=") != 0 && text.compare(at, 4, "SEP=") != 0) return false;
  at += 4;
  if (at >= text.size()) return false;
  const char ch = text[at++];
  if (ch != ',' && ch != ';' && ch != '\t' && ch != '|') return false;
  if (quoted && at < text.size() && text[at] == '"') ++at;
  if (at < text.size() && text[at] == '\r') ++at;
  if (at < text.size() && text[at] == '\n') ++at;
  else if (at < text.size() && text[at - 1] != '\r') return false;
  separator = ch;
  rest = at;
  return true;
}

// The fields of a line parted by runs of at least run blanks (spaces, tabs).
template <typename Emit>
void forEachAlignedField(std::string_view line, int run, Emit emit) {
  std::size_t i = 0;
  const std::size_t size = line.size();
  const auto blank = [&](std::size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (i < size && blank(i)) ++i;
  int64_t column = 0;
  while (i < size) {
    const std::size_t start = i;
    std::size_t end = i;
    for (;;) {
      while (i < size && !blank(i)) ++i;
      end = i;
      std::size_t blanks = 0;
      while (i < size && blank(i)) ++i, ++blanks;
      if (i >= size || blanks >= static_cast<std::size_t>(run) || line[end] == '\t') break;
    }
    emit(column++, line.substr(start, end - start));
  }
}

std::size_t alignedFieldCount(std::string_view line, int run) {
  std::size_t count = 0;
  forEachAlignedField(line, run, [&](int64_t, std::string_view) { ++count; });
  return count;
}

// Whether runs of blanks split the first records alike into two or more fields; the run
// length that does.
bool alignedByBlanks(std::string_view text, int& run) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  const std::size_t limit = std::min(text.size(), kDialectBytes);
  while (at < limit && lines.size() < kDialectRecords) {
    std::size_t end = at;
    while (end < text.size() && !isLineEnd(text[end])) ++end;
    const std::string_view line = text.substr(at, end - at);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    at = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
  }
  if (lines.size() < 2) return false;
  for (const int tried : {2, 1}) {
    const std::size_t fields = alignedFieldCount(lines.front(), tried);
    if (fields < 2) continue;
    if (std::all_of(lines.begin(), lines.end(),
                    [&](std::string_view l) { return alignedFieldCount(l, tried) == fields; })) {
      run = tried;
      return true;
    }
  }
  return false;
}

// Every field of the text in the dialect, with its row and column. False for a quoted field
// without its closing quote (line: the line it starts on).
template <typename Emit>
bool forEachField(std::string_view text, const CsvDialect& dialect, int64_t& line, Emit emit) {
  if (dialect.whitespace) {
    int64_t row = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = at;
      while (end < text.size() && !isLineEnd(text[end])) ++end;
      forEachAlignedField(text.substr(at, end - at), dialect.whitespaceRun,
                          [&](int64_t column, std::string_view field) { emit(row, column, field); });
      if (end >= text.size()) break;
      at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
      ++row;
    }
    return true;
  }
  CsvScanner scanner;
  scanner.text = text;
  scanner.separator = dialect.separator;
  int64_t row = 0, column = 0;
  for (;;) {
    std::string_view field;
    CsvScanner::End end = CsvScanner::End::Text;
    if (!scanner.next(field, end)) {
      line = scanner.fieldLine;
      return false;
    }
    emit(row, column, field);
    if (end == CsvScanner::End::Text) break;
    if (end == CsvScanner::End::Field) {
      ++column;
    } else {
      ++row;
      column = 0;
    }
  }
  return true;
}

std::string_view recordsOf(std::string_view text, const CsvDialect& dialect) {
  char separator = 0;
  std::size_t rest = 0;
  if (dialect.separatorLine && separatorLine(text, separator, rest)) text.remove_prefix(rest);
  return text;
}

}  // namespace

CsvDialect detectCsvDialect(std::string_view text) {
  CsvDialect dialect;
  std::size_t rest = 0;
  if (separatorLine(text, dialect.separator, rest)) {
    dialect.separatorLine = true;
    dialect.decimalComma = dialect.separator == ';';
    return dialect;
  }
  const std::vector<SeparatorCounts> records = countSeparators(text);
  if (!records.empty()) {
    const auto& header = records.front().counts;
    std::size_t chosen = kSeparators.size();
    for (std::size_t k = 0; k < kSeparators.size() && chosen == kSeparators.size(); ++k) {
      const bool splitsAlike =
          header[k] > 0 && std::all_of(records.begin(), records.end(), [&](const auto& r) {
            return r.counts[k] == header[k];
          });
      if (splitsAlike) chosen = k;
    }
    if (chosen == kSeparators.size() && alignedByBlanks(text, dialect.whitespaceRun)) {
      dialect.whitespace = true;
      dialect.separator = ' ';
      return dialect;
    }
    if (chosen == kSeparators.size()) {
      chosen = kSeparators.size() - 1;  // the comma, when nothing splits the first record
      for (std::size_t k = kSeparators.size(); k-- > 0;)
        if (header[k] > 0 && header[k] >= header[chosen]) chosen = k;
    }
    dialect.separator = kSeparators[chosen];
  }
  dialect.decimalComma = dialect.separator == ';';
  return dialect;
}

void decideNumberForm(std::string_view text, CsvDialect& dialect) {
  text = recordsOf(text, dialect);
  NumberEvidence evidence;
  const bool spacesMayGroup = !dialect.whitespace;
  int64_t line = 0;
  forEachField(text, dialect, line, [&](int64_t, int64_t, std::string_view field) {
    if (field.find_first_of(spacesMayGroup ? ".,\xC2\xE2 " : ".,") != std::string_view::npos)
      evidence.add(field, spacesMayGroup);
  });
  const bool votes = evidence.decimalComma + evidence.decimalPoint > 0;
  if (dialect.separator == ',') {
    dialect.decimalComma = false;
  } else if (evidence.decimalComma != evidence.decimalPoint) {
    dialect.decimalComma = evidence.decimalComma > evidence.decimalPoint;
  } else if (!votes && evidence.ambiguousPoint > 0 && evidence.ambiguousComma == 0 &&
             evidence.groupPoint == 0) {
    dialect.decimalComma = false;  // single points alone ("5.250") are decimal points
  } else {
    dialect.decimalComma = dialect.separator == ';';
  }
  // Groups of three alone ("1.047") group digits only beside fields that show the decimal
  // mark; a mark in two groups or before the decimal mark always does.
  const int64_t certain = dialect.decimalComma ? evidence.groupPoint : evidence.groupComma;
  const int64_t ambiguous = dialect.decimalComma ? evidence.ambiguousPoint : evidence.ambiguousComma;
  dialect.grouping = certain > 0 || (ambiguous > 0 && votes) ? (dialect.decimalComma ? '.' : ',') : 0;
  dialect.spaceGrouping = spacesMayGroup && evidence.groupSpace > 0;
}

bool csvFieldNumber(std::string_view field, const CsvDialect& dialect, std::string& buffer,
                    double& value) {
  if (!dialect.decimalComma && dialect.grouping == 0 && !dialect.spaceGrouping)
    return parseNumber(field, value);  // the C form as it stands
  const std::string_view trimmed = trimmedField(field);
  if (trimmed.find_first_of(".,\xC2\xE2 ") == std::string_view::npos)
    return parseNumber(trimmed, value);
  return normalizedNumber(trimmed, dialect.decimalComma ? ',' : '.', dialect.grouping,
                          dialect.spaceGrouping, buffer) &&
         parseNumber(buffer, value);
}

bool readCsvText(std::string_view text, const CsvDialect& dialect, Worksheet& sheet,
                 std::string& reason) {
  releaseWorksheet(sheet);
  text = recordsOf(text, dialect);
  SheetBuilder builder;
  std::string buffer;
  int64_t line = 0;
  const bool read = forEachField(text, dialect, line, [&](int64_t row, int64_t column,
                                                          std::string_view field) {
    double value = 0.0;
    if (csvFieldNumber(field, dialect, buffer, value)) {
      builder.number(row, column, value);
    } else {
      builder.label(row, column, field);
    }
  });
  if (!read) {
    reason = "the quoted field that starts on line " + std::to_string(line) +
             " has no closing quote";
    return false;
  }
  return builder.finish(sheet, "the file", reason);
}

bool readCsvBytes(const uint8_t* bytes, std::size_t size, Worksheet& sheet, std::string& reason) {
  std::string converted;
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  if (utf16ToUtf8(bytes, size, converted)) {
    text = converted;
  } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
  }
  CsvDialect dialect = detectCsvDialect(text);
  decideNumberForm(text, dialect);
  return readCsvText(text, dialect, sheet, reason);
}
