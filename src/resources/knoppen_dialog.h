// The control panel KNOPPEN as a dialog template: every button, option control, edit field,
// label, frame and dividing line with its id, text, place and size in dialog units.
#pragma once

#include "platform/dialog_template.h"

// The KNOPPEN template; built once, the same object on every call.
const DialogTemplate& knoppenDialog();
