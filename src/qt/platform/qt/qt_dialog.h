// Modal Qt dialogs built from dialog templates: the widgets of every control, placed in
// dialog units converted with the dialog font's metrics, driven by the dialog procedure.
#pragma once

#include "platform/dialog_template.h"
#include "platform/window_system.h"

class QWidget;

// Builds the dialog over parent (may be null), delivers InitDialog, then a Command for every
// click of a button, check box or radio button, every user change of an edit field's text and
// every change of a list's selection, and runs it modally until the procedure calls endDialog.
// Escape and a close request deliver Command 2; Enter presses the default button, if any.
// Returns the value given to endDialog.
int runQtDialog(QWidget* parent, const DialogTemplate& dialog, const DialogProc& proc);

// The property that holds a control's id on its widget.
inline constexpr const char* kControlIdProperty = "controlId";
