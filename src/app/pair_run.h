// The runs that analyse pairs: one pair, the first pair (Calculate), all pairs (Calc All)
// and the resampling run (Shoestrap).
#pragma once

#include <cstdint>

#include "app/app_state.h"
#include "platform/window_system.h"

// Extracts and computes the pair, then shows its graph unless the options forbid it.
void runPair(WindowSystem& ws, AppState& state, WindowHandle owner, int16_t xColumn,
             int16_t yColumn);
void runFirstPair(WindowSystem& ws, AppState& state, WindowHandle owner);
void runAllPairs(WindowSystem& ws, AppState& state, WindowHandle owner);
void runResampling(WindowSystem& ws, AppState& state, WindowHandle owner);
