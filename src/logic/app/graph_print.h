// Printing the current pair graph on one page.
#pragma once

#include "app/app_state.h"
#include "platform/window_system.h"

// Asks for a printer in the print dialog owned by owner (printing to a file proposes
// proposedFile); when the user confirms, draws the pair graph of the kept records (their
// Bland-Altman graph when that was shown last) on one page of the job "Print: Printing". A
// cancelled dialog prints nothing and changes nothing.
void printGraph(WindowSystem& ws, AppState& state, WindowHandle owner,
                const std::string& proposedFile);
