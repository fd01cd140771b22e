#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "batch/batch_commands.h"
#include "batch/pair_options.h"
#include "import/text_encoding.h"
#include "worksheet/worksheet.h"

namespace {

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
int dumpWorksheet(const std::string& path, const std::string& sheetChoice) {
  Worksheet sheet;
  if (!loadWorksheet(path, sheetChoice, sheet)) return 1;
  const std::string text = worksheetJson(sheet).dump(2) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
      std::fflush(stdout) != 0) {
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
