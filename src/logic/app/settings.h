// The control panel that edits the one record of user options.
#pragma once

#include "core/analysis_settings.h"
#include "platform/window_system.h"

// The percentage of the resampling perturbation brought into what it may hold: a value that
// is not a finite number gives 0, the field's fallback; then, as the iteration count is
// clamped, it is held within -32768..32767, the 16-bit range to which the perturbation
// truncates it.
double randomizePercentInRange(double percent);

// The dialog procedure of the control panel KNOPPEN; callers bind the settings into a
// DialogProc. InitDialog fills the controls from the settings; every notification of an
// option control writes straight into the settings and keeps the panel open; any other id
// (the command buttons among them) ends the panel with that id. A key other than Enter
// counts as a notification whose id is the key code. Returns 1 for InitDialog and after
// ending the panel, 0 otherwise.
int KNOPPENPROC(AnalysisSettings& settings, DialogControls& dialog, const DialogMessage& message);
