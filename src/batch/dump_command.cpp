#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "batch/batch_commands.h"
#include "batch/pair_options.h"
#include "import/text_encoding.h"
#include "worksheet/worksheet.h"

namespace {

// The JSON text of a worksheet, written as it is produced instead of built whole first (a full
// sheet holds a million cells; as one document it took several hundred MiB). The layout is
// that of nlohmann's dump(2): two blanks per level, "key": value, every element on its own
// line, [] for an empty array. Each number and string is formatted by the library itself, so
// the text is the one its serializer gives: shortest round-trip numbers, the same escapes.
class JsonStream {
 public:
  explicit JsonStream(std::FILE* out) : out_(out) { buffer_.reserve(kFlushAt + 4096); }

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
  // Writes what is left; false when any write failed.
  bool finish() {
    buffer_ += '\n';
    write();
    return ok_ && std::fflush(out_) == 0;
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
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) ok_ = false;
    buffer_.clear();
  }

  std::FILE* out_;
  std::string buffer_;
  std::vector<bool> first_;  // per open bracket: nothing written inside it yet
  bool ok_ = true;
};

bool writeWorksheetJson(const Worksheet& sheet, std::FILE* out) {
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
    json.value(bytesAsUtf8(sheet.columnNames[static_cast<std::size_t>(c)]));
    json.key("shownName");
    json.value(bytesAsUtf8(shownColumnName(sheet, c)));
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
  return json.finish();
}

// The JSON numbers are the shortest text that reads back as the same double.
int dumpWorksheet(const std::string& path, const std::string& sheetChoice) {
  Worksheet sheet;
  if (!loadWorksheet(path, sheetChoice, sheet)) return 1;
  if (!writeWorksheetJson(sheet, stdout)) {
    std::fprintf(stderr, "velmora-batch: cannot write the dump of %s\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

void addDumpCommand(CLI::App& app, BatchResult& result) {
  auto* cmd = app.add_subcommand("dump", "Print a worksheet as JSON");
  auto file = std::make_shared<std::string>();
  auto sheet = std::make_shared<std::string>();
  cmd->add_option("file", *file, kWorksheetFileHelp)->required();
  addSheetOption(*cmd, *sheet);
  cmd->callback([&result, file, sheet]() { result.exitCode = dumpWorksheet(*file, *sheet); });
}
