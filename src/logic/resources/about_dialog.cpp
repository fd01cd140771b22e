#include "resources/about_dialog.h"

const DialogTemplate& aboutDialog() {
  static const DialogTemplate dialog = [] {
    DialogTemplate d;
    d.name = "ABOUTBOX";
    d.className = "bordlg";
    d.x = 20;
    d.y = 20;
    d.width = 160;
    d.height = 93;
    d.controls = {
        {-1, ControlKind::Icon, "ZELPO", 8, 8, 0, 0, 0},
        {-1, ControlKind::StaticText, "  Kalvet\nV 1.2", 55, 10, 55, 17, ControlStyle::kMultiLine},
        {kAboutOkId, ControlKind::DefaultButton, "OK", 70, 74, 26, 16, ControlStyle::kTabStop},
    };
    return d;
  }();
  return dialog;
}
