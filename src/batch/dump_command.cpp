// velmora-batch dump FILE.wk1: the worksheet as the reader leaves it, as JSON.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "batch/batch_commands.h"
#include "batch/batch_messages.h"
#include "batch/exit_codes.h"
#include "batch/pair_options.h"
#include "batch/pair_table.h"
#include "import/text_encoding.h"
#include "worksheet/worksheet.h"

namespace {

struct DumpOptions {
  std::string file;
  std::string sheet;
  std::string out = "-";
};

// Names in UTF-8 (stored UTF-8 kept, other 8-bit names taken as Latin-1); control characters
// are escaped by the JSON writer.
nlohmann::ordered_json worksheetJson(const Worksheet& sheet) {
  nlohmann::ordered_json out;
  out["rowCount"] = sheet.rowCount;
  out["columnCount"] = sheet.columnCount;
  out["lastDataRow"] = sheet.lastDataRow;
  out["lastLabelledColumn"] = sheet.lastLabelledColumn;
  auto& columns = out["columns"] = nlohmann::ordered_json::array();
  auto& cells = out["cells"] = nlohmann::ordered_json::array();
  for (int32_t c = 0; c < sheet.columnCount; ++c) {
    const std::string& name = sheet.columnNames[static_cast<std::size_t>(c)];
    columns.push_back({{"index", c},
                       {"name", bytesAsUtf8(name)},
                       {"shownName", bytesAsUtf8(shownColumnName(sheet, c))}});
    const std::vector<double>& column = sheet.values[static_cast<std::size_t>(c)];
    for (int32_t r = 0; r < sheet.rowCount; ++r) {
      const double value = column[static_cast<std::size_t>(r)];
      if (value != kEmptyCell) cells.push_back({{"column", c}, {"row", r}, {"value", value}});
    }
  }
  return out;
}

// The JSON numbers are the shortest text that reads back as the same double.
int dumpWorksheet(const DumpOptions& options) {
  Worksheet sheet;
  if (!loadWorksheet(options.file, options.sheet, sheet)) return kExitUnusableInput;
  OutputFailure failure;
  if (!writeFileSafely(options.out, terminalSafeJson(worksheetJson(sheet).dump(2)) + "\n",
                       failure)) {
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
  cmd->add_option("--out", options->out, "write the JSON to this file (- : standard output)")
      ->default_str("-");
  cmd->footer(
      "Example:\n"
      "  velmora-batch dump GLUCOSE.WK1 | jq '.columns[].shownName'\n"
      "  The JSON holds the extent, every column's name and every number cell.");
  cmd->callback([&result, options]() { result.exitCode = dumpWorksheet(*options); });
}
