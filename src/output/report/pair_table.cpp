#include "report/pair_table.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "import/text_encoding.h"
#include "report/spreadsheet_text.h"
#include "worksheet/name_text.h"

namespace {

// The columns before the statistics, and the two counts after them.
constexpr const char* kLeadingNames[] = {"xColumn", "xName", "yColumn", "yName", "n"};
constexpr const char* kTrailingNames[] = {"unpairedNx", "unpairedNy"};

char separatorOf(TableFormat format) { return format == TableFormat::kTsv ? '\t' : ','; }

// A name as a CSV or TSV field: UTF-8, controls as spaces, never taken for a formula,
// CSV-quoted when it must be.
std::string delimitedName(const std::string& stored, TableFormat format) {
  // Judged as stored (a tab or CR that becomes a space) and as shown.
  std::string text = formulaSafeText(terminalText(formulaSafeText(stored)));
  if (format != TableFormat::kCsv || text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

void addPairResultFields(nlohmann::ordered_json& object, const PairResult& result) {
  for (const PairField& field : pairResultFields())
    object[field.name] = jsonNumber(result.*field.member);
  object["unpairedNx"] = result.unpairedNx;
  object["unpairedNy"] = result.unpairedNy;
}

bool parseTableFormat(const std::string& text, TableFormat& format) {
  if (text == "csv") format = TableFormat::kCsv;
  else if (text == "tsv") format = TableFormat::kTsv;
  else if (text == "json") format = TableFormat::kJson;
  else return false;
  return true;
}

std::string pairTableHeader(TableFormat format, bool withIteration,
                            const std::vector<std::string>& extraNames) {
  const char separator = separatorOf(format);
  std::string header;
  auto add = [&](const char* name) {
    if (!header.empty()) header += separator;
    header += name;
  };
  if (withIteration) add("iteration");
  for (const char* name : kLeadingNames) add(name);
  for (const PairField& field : pairResultFields()) add(field.name);
  for (const char* name : kTrailingNames) add(name);
  for (const std::string& name : extraNames) add(name.c_str());
  return header;
}

PairTableWriter::PairTableWriter(TableFormat format, bool withIteration, SafeOutput& out,
                                 std::vector<std::string> extraNames)
    : format_(format), withIteration_(withIteration), extraNames_(std::move(extraNames)),
      out_(out) {}

void PairTableWriter::begin() {
  if (format_ == TableFormat::kJson)
    out_.write("[");
  else
    out_.write(pairTableHeader(format_, withIteration_, extraNames_) + "\n");
}

std::string PairTableWriter::formatRecord(const PairRecord& record) const {
  const PairResult& r = record.result;
  const int n = static_cast<int>(r.nPairs);
  if (format_ == TableFormat::kJson) {
    nlohmann::ordered_json object;
    if (withIteration_) object["iteration"] = record.iteration;
    object["xColumn"] = record.xColumn;
    object["xName"] = bytesAsUtf8(record.xName);
    object["yColumn"] = record.yColumn;
    object["yName"] = bytesAsUtf8(record.yName);
    object["n"] = n;
    addPairResultFields(object, r);
    for (const ExtraField& field : record.extra) {
      if (field.isText)
        object[field.name] = field.text;
      else
        object[field.name] = jsonNumber(field.value);
    }
    return terminalSafeJson(object.dump());
  }
  const char separator = separatorOf(format_);
  std::string line;
  auto field = [&](const std::string& text) {
    if (!line.empty()) line += separator;
    line += text;
  };
  if (withIteration_) line = std::to_string(record.iteration);
  field(std::to_string(record.xColumn));
  field(delimitedName(record.xName, format_));
  field(std::to_string(record.yColumn));
  field(delimitedName(record.yName, format_));
  field(std::to_string(n));
  for (const PairField& f : pairResultFields()) field(delimitedNumber(r.*f.member));
  field(std::to_string(r.unpairedNx));
  field(std::to_string(r.unpairedNy));
  for (const ExtraField& extra : record.extra)
    field(extra.isText ? delimitedName(extra.text, format_) : delimitedNumber(extra.value));
  return line + "\n";
}

void PairTableWriter::add(const PairRecord& record) { addFormatted(formatRecord(record)); }

void PairTableWriter::addFormatted(std::string_view text) {
  if (format_ == TableFormat::kJson) out_.write(records_ == 0 ? "\n" : ",\n");
  out_.write(text);
  ++records_;
}

void PairTableWriter::end() {
  if (format_ == TableFormat::kJson) out_.write(records_ == 0 ? "]\n" : "\n]\n");
}
