// The window that shows one graph full screen, saves it as a PIC file while it paints,
// deletes points on a right click and ends on a left click or a key.
#pragma once

#include "app/app_state.h"
#include "platform/window_system.h"

// Shows the graph that state.layout.plotKind asks for and returns when the window is closed.
// Escape in the window, or a PIC file that cannot be created, sets stopRequested.
void showGraphWindow(WindowSystem& ws, AppState& state, WindowHandle owner);
