// The list from which the user picks the variables to analyse.
#pragma once

#include "platform/window_system.h"
#include "worksheet/worksheet.h"

// Dialog procedure of LISTSELECT. InitDialog fills the list; OK writes the columns of the
// selected lines into selection from entry 0 on (nothing after them) and ends the dialog with
// 0; Cancel (Escape, the close box) ends it with kSelectCancelId and writes nothing. Returns 1
// for those, 0 for everything else, which it ignores.
int SELECTLISTDLGPROC(Worksheet& sheet, DialogControls& dialog, const DialogMessage& message);

// Shows the list modally; true once it has been closed with OK, false when cancelled (the
// selection is then as it was).
bool selectVariables(WindowSystem& windows, WindowHandle owner, Worksheet& sheet);
