// The program's frame: start, the main window with its title and splash picture, the
// control-panel cycle, the command dispatcher, the About box and the ordered shutdown.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/window_system.h"
#include "resources/knoppen_dialog.h"


// Runs the program: resets the options, creates the main window and runs the message loop
// until the quit message; returns its exit code.
int WinMain(WindowSystem& ws, AppState& state);

// The main window procedure.
long WNDPROC(WindowSystem& ws, AppState& state, WindowHandle window,
             const WindowMessage& message);

// The About box procedure.
int ABOUTDLGPROC(DialogControls& dialog, const DialogMessage& message);

// The Load command's open-file dialog for a worksheet: true when the user chose a file.
// fileDialogPath keeps the last choice between dialogs; chosenPath receives a copy of it after
// every dialog. A failed dialog shows its error code.
bool chooseWorksheetFile(WindowSystem& ws, WindowHandle owner, std::string& fileDialogPath,
                         std::string& chosenPath);

// "File:%s Version:%s  S%ld" with the name, or "(untitled)" when it is empty.
std::string mainTitleText(const std::string& fileName, int32_t startCount);
void setMainTitle(WindowSystem& ws, AppState& state, WindowHandle window,
                  const std::string& fileName);

// The splash picture over the left third of the window, two thirds of its height.
void drawSplash(WindowSystem& ws, AppState& state, WindowHandle window);

// The main window's menus: File (Load..., the recent files, Report..., Save results as...,
// Quit), View (Results, Data), Help (About, the user guide).
std::vector<Menu> mainMenus(const AppState& state);

// The file that printing to a file proposes: in directory, named after the pair of the
// layout, "<x name>_<y name>.pdf" (for example Reference_AnalyserA.pdf). Characters other
// than letters, digits, '-', '_' and '.' become '_'; a name that shows empty stands as
// "column<n>".
std::string printFileProposal(const std::string& directory, const Worksheet& sheet,
                              const PlotLayout& layout);
