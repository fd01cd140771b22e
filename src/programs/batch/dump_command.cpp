// velmora-batch dump FILE.wk1: the worksheet as the reader leaves it, as JSON.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/pair_options.h"
#include "report/json_number.h"
#include "core/safe_output.h"
#include "import/text_encoding.h"
#include "import/worksheet_reader.h"
#include "worksheet/worksheet.h"

namespace {

struct DumpOptions {
  std::string file;
  std::string sheet;
  std::string out = "-";
  bool sheets = false;
};

// The JSON text of a worksheet, written as it is produced instead of built whole first (a full
// sheet holds a million cells; as one document it took several hundred MiB). The layout is
// that of nlohmann's dump(2): two blanks per level, "key": value, every element on its own
// line, [] for an empty array. Each number and string is formatted by the library itself, so
// the text is the one its serializer gives: shortest round-trip numbers, the same escapes.
// Names are in UTF-8 (stored UTF-8 kept, other 8-bit names taken as Latin-1).
class JsonStream {
 public:
  explicit JsonStream(SafeOutput& out) : out_(out) { buffer_.reserve(kFlushAt + 4096); }

  // Opens the member key of the current object ("key": ), or an element of the current array.
  void key(const char* name) {
    next();
    buffer_ += '"';
    buffer_ += name;
    buffer_ += "\": ";
  }
  void element() { next(); }
  template <typename T>
  void value(const T& v) {
    buffer_ += nlohmann::ordered_json(v).dump();
    flushIfFull();
  }
  // A string as value, its C1 control characters and DEL escaped too.
  void text(const std::string& v) {
    buffer_ += terminalSafeJson(nlohmann::ordered_json(v).dump());
    flushIfFull();
  }
  void open(char bracket) {
    buffer_ += bracket;
    first_.push_back(true);
  }
  void close(char bracket) {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) {
      buffer_ += '\n';
      indent();
    }
    buffer_ += bracket;
  }
  // Hands over what is left (the output's commit reports any write that failed).
  void finish() {
    buffer_ += '\n';
    write();
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;

  void next() {
    if (!first_.back()) buffer_ += ',';
    first_.back() = false;
    buffer_ += '\n';
    indent();
  }
  void indent() { buffer_.append(2 * first_.size(), ' '); }
  void flushIfFull() {
    if (buffer_.size() >= kFlushAt) write();
  }
  void write() {
    out_.write(buffer_);
    buffer_.clear();
  }

  SafeOutput& out_;
  std::string buffer_;
  std::vector<bool> first_;  // per open bracket: nothing written inside it yet
};

void writeWorksheetJson(const Worksheet& sheet, SafeOutput& out) {
  JsonStream json(out);
  json.open('{');
  json.key("rowCount");
  json.value(sheet.rowCount);
  json.key("columnCount");
  json.value(sheet.columnCount);
  json.key("lastDataRow");
  json.value(sheet.lastDataRow);
  json.key("lastLabelledColumn");
  json.value(sheet.lastLabelledColumn);
  json.key("columns");
  json.open('[');
  for (int32_t c = 0; c < sheet.columnCount; ++c) {
    json.element();
    json.open('{');
    json.key("index");
    json.value(c);
    json.key("name");
    json.text(bytesAsUtf8(sheet.columnNames[static_cast<std::size_t>(c)]));
    json.key("shownName");
    json.text(bytesAsUtf8(shownColumnName(sheet, c)));
    json.close('}');
  }
  json.close(']');
  json.key("cells");
  json.open('[');
  for (int32_t c = 0; c < sheet.columnCount; ++c) {
    const std::vector<double>& column = sheet.values[static_cast<std::size_t>(c)];
    for (int32_t r = 0; r < sheet.rowCount; ++r) {
      const double value = column[static_cast<std::size_t>(r)];
      if (value == kEmptyCell) continue;
      json.element();
      json.open('{');
      json.key("column");
      json.value(c);
      json.key("row");
      json.value(r);
      json.key("value");
      json.value(value);
      json.close('}');
    }
  }
  json.close(']');
  json.close('}');
  json.finish();
}

// The workbook's sheets: {"sheets": [{"index": 1, "name": ..., "hidden": ..., "columns": ...,
// "rows": ...}]}, with "reason" for a sheet that cannot be read.
void writeSheetsJson(const std::vector<SheetSummary>& sheets, SafeOutput& out) {
  JsonStream json(out);
  json.open('{');
  json.key("sheets");
  json.open('[');
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetSummary& s = sheets[i];
    json.element();
    json.open('{');
    json.key("index");
    json.value(i + 1);
    json.key("name");
    json.text(bytesAsUtf8(s.name));
    json.key("hidden");
    json.value(s.hidden);
    json.key("columns");
    json.value(s.columns);
    json.key("rows");
    json.value(s.rows);
    if (!s.reason.empty()) {
      json.key("reason");
      json.text(bytesAsUtf8(s.reason));
    }
    json.close('}');
  }
  json.close(']');
  json.close('}');
  json.finish();
}

int listSheets(const DumpOptions& options) {
  std::vector<uint8_t> bytes;
  if (!loadWorksheetBytes(options.file, bytes)) return kExitUnusableInput;
  std::vector<SheetSummary> sheets;
  std::string reason;
  if (!listWorksheetSheets(bytes.data(), bytes.size(), {}, sheets, reason)) {
    printError("cannot read " + (options.file == "-" ? std::string("the worksheet on standard input")
                                                     : options.file) +
               ": " + reason);
    return kExitUnusableInput;
  }
  OutputFailure failure;
  SafeOutput out;
  if (!out.open(options.out, failure)) {
    printError(outputFailureText(failure));
    return kExitOutputFailed;
  }
  writeSheetsJson(sheets, out);
  if (!out.commit(failure)) {
    printError(outputFailureText(failure));
    return kExitOutputFailed;
  }
  return kExitSuccess;
}

// The JSON numbers are the shortest text that reads back as the same double.
int dumpWorksheet(const DumpOptions& options) {
  if (!outputsSpareTheWorksheet(options.file, {{"--out", options.out}})) return kExitBadArgument;
  if (options.sheets) return listSheets(options);
  Worksheet sheet;
  if (!loadWorksheet(options.file, options.sheet, sheet)) return kExitUnusableInput;
  OutputFailure failure;
  SafeOutput out;
  if (!out.open(options.out, failure)) {
    printError(outputFailureText(failure));
    return kExitOutputFailed;
  }
  writeWorksheetJson(sheet, out);
  if (!out.commit(failure)) {
    printError(outputFailureText(failure));
    return kExitOutputFailed;
  }
  return kExitSuccess;
}

}  // namespace

void addDumpCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand("dump", "Print a worksheet as JSON");
  auto options = std::make_shared<DumpOptions>();
  cmd->add_option("file", options->file, kWorksheetFileHelp)->required();
  addSheetOption(*cmd, options->sheet);
  addJsonOutOption(*cmd, options->out);
  cmd->add_flag("--sheets", options->sheets,
                "list the workbook's sheets (number, name, hidden or not, columns and rows) "
                "instead of a sheet's cells");
  cmd->footer(
      "Example:\n"
      "  velmora-batch dump GLUCOSE.WK1 | jq '.columns[].shownName'\n"
      "  The JSON holds the extent, every column's name and every number cell.\n"
      "  velmora-batch dump STUDY.XLS --sheets | jq '.sheets[].name'");
  cmd->callback([&result, options]() { result.exitCode = dumpWorksheet(*options); });
}
