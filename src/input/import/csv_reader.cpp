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

bool fieldIsNumber(std::string_view field, const CsvDialect& dialect, std::string& buffer,
                   double& value) {
  if (dialect.decimalComma && field.find(',') != std::string_view::npos) {
    buffer.assign(field);
    std::replace(buffer.begin(), buffer.end(), ',', '.');
    return parseNumber(buffer, value);
  }
  return parseNumber(field, value);
}

}  // namespace

CsvDialect detectCsvDialect(std::string_view text) {
  const std::vector<SeparatorCounts> records = countSeparators(text);
  CsvDialect dialect;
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

bool readCsvText(std::string_view text, const CsvDialect& dialect, Worksheet& sheet,
                 std::string& reason) {
  releaseWorksheet(sheet);
  SheetBuilder builder;
  CsvScanner scanner;
  scanner.text = text;
  scanner.separator = dialect.separator;
  std::string buffer;
  int64_t row = 0, column = 0;
  for (;;) {
    std::string_view field;
    CsvScanner::End end = CsvScanner::End::Text;
    if (!scanner.next(field, end)) {
      reason = "the quoted field that starts on line " + std::to_string(scanner.fieldLine) +
               " has no closing quote";
      return false;
    }
    double value = 0.0;
    if (fieldIsNumber(field, dialect, buffer, value)) {
      builder.number(row, column, value);
    } else {
      builder.label(row, column, field);
    }
    if (end == CsvScanner::End::Text) break;
    if (end == CsvScanner::End::Field) {
      ++column;
    } else {
      ++row;
      column = 0;
    }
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
  return readCsvText(text, detectCsvDialect(text), sheet, reason);
}
