#include "resources/listselect_dialog.h"

DialogTemplate listSelectDialog() {
  DialogTemplate dialog;
  dialog.name = "LISTSELECT";
  dialog.className = "bordlg";
  dialog.caption = "Select two or more tests by CTRL+Mouseclick";
  dialog.x = 19;
  dialog.y = 22;
  dialog.width = 258;
  dialog.height = 201;
  dialog.fontFace = "System";
  dialog.fontSize = 12;
  // A long list of columns takes the room the screen has.
  dialog.growsWithScreen = true;
  dialog.controls = {
      {kSelectListId, ControlKind::ListBox, "Select", 5, 5, 250, 170,
       ControlStyle::kMultiColumn | ControlStyle::kExtendedSelect},
      {kSelectOkId, ControlKind::PushButton, "OK", 96, 180, 65, 14, ControlStyle::kTabStop},
      {kSelectCancelId, ControlKind::PushButton, "Cancel", 180, 180, 65, 14,
       ControlStyle::kTabStop},
  };
  return dialog;
}
