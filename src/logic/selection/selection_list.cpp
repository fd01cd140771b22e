#include "selection/selection_list.h"

#include <cstdio>
#include <string>
#include <vector>

#include "resources/listselect_dialog.h"

namespace {

// One line of the list and the column it stands for.
struct SelectionLine {
  int16_t column = 0;
  std::string text;
};

// The column number c + 1 padded (or cut) to 3 characters, then the name without its
// prefix, for columns 0..lastLabelledColumn in order; a name that shows empty gets no line.
std::vector<SelectionLine> selectionLines(const Worksheet& sheet) {
  std::vector<SelectionLine> lines;
  for (int c = 0; c <= sheet.lastLabelledColumn && c < static_cast<int>(sheet.columnNames.size());
       ++c) {
    const std::string name = shownColumnName(sheet, c);
    if (name.empty()) continue;
    char number[8];
    std::snprintf(number, sizeof number, "%-3.3s", std::to_string(c + 1).c_str());
    lines.push_back({static_cast<int16_t>(c), number + name});
  }
  return lines;
}

void fillList(const Worksheet& sheet, DialogControls& dialog) {
  for (const SelectionLine& line : selectionLines(sheet))
    dialog.addListLine(kSelectListId, line.text);
}

// The lines are in column order, so the selection comes out increasing.
void writeSelection(Worksheet& sheet, DialogControls& dialog) {
  const std::vector<SelectionLine> lines = selectionLines(sheet);
  size_t count = 0;
  for (size_t i = 0; i < lines.size() && count < sheet.selection.size(); ++i)
    if (dialog.isListLineSelected(kSelectListId, static_cast<int>(i)))
      sheet.selection[count++] = lines[i].column;
}

}  // namespace

int SELECTLISTDLGPROC(Worksheet& sheet, DialogControls& dialog, const DialogMessage& message) {
  if (message.kind == DialogMessage::Kind::InitDialog) {
    fillList(sheet, dialog);
    return 1;
  }
  if (message.kind == DialogMessage::Kind::Command && message.id == kSelectOkId) {
    writeSelection(sheet, dialog);
    dialog.endDialog(0);
    return 1;
  }
  if (message.kind == DialogMessage::Kind::Command && message.id == kSelectCancelId) {
    dialog.endDialog(kSelectCancelId);
    return 1;
  }
  return 0;
}

bool selectVariables(WindowSystem& windows, WindowHandle owner, Worksheet& sheet) {
  return windows.runModalDialog(owner, listSelectDialog(),
                         [&sheet](DialogControls& dialog, const DialogMessage& message) {
                           return SELECTLISTDLGPROC(sheet, dialog, message);
                         }) == 0;
}
