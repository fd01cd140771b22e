// The control panel that edits the one record of user options.
#pragma once

#include "core/analysis_settings.h"
#include "platform/window_system.h"

// The dialog procedure of the control panel KNOPPEN; callers bind the settings into a
// DialogProc. InitDialog fills the controls from the settings; every notification of an
// option control writes straight into the settings and keeps the panel open; any other id
// (the command buttons among them) ends the panel with that id. A key other than Enter
// counts as a notification whose id is the key code. Returns 1 for InitDialog and after
// ending the panel, 0 otherwise.
int KNOPPENPROC(AnalysisSettings& settings, DialogControls& dialog, const DialogMessage& message);
