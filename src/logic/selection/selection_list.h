// The list from which the user picks the variables to analyse.
#pragma once

#include "platform/window_system.h"
#include "worksheet/worksheet.h"

// Dialog procedure of LISTSELECT. InitDialog fills the list; OK writes the columns of the
// selected lines into selection from entry 0 on (nothing after them) and ends the dialog.
// Returns 1 for those two, 0 for everything else, which it ignores (Escape among them).
int SELECTLISTDLGPROC(Worksheet& sheet, DialogControls& dialog, const DialogMessage& message);

// Shows the list modally and returns once it has been closed with OK.
void selectVariables(WindowSystem& windows, WindowHandle owner, Worksheet& sheet);
