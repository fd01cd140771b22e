// Reads a Lotus 1-2-3 worksheet (.WK1) into the Worksheet, and the open-file dialog for it.
#pragma once

#include <string>

#include "platform/window_system.h"
#include "worksheet/worksheet.h"

// Reads the file into sheet (which must be released). On failure returns false with a reason
// naming what is wrong, and leaves no worksheet allocated.
bool readWk1File(const std::string& path, Worksheet& sheet, std::string& reason);

// The open-file dialog: true when the user chose a file. fileDialogPath keeps the last
// choice between dialogs; chosenPath receives a copy of it after every dialog.
bool chooseWorksheetFile(WindowSystem& ws, WindowHandle owner, std::string& fileDialogPath,
                         std::string& chosenPath);
