// The program's name and version as its titles, boxes and results file show them.
#pragma once

// Title of the main window class and of most message boxes.
inline constexpr const char* kProgramTitle = "Velmora QVD 09/98";
// The version in the main window's title and the results file's header.
inline constexpr const char* kVersionText = "Sep 21 1998";
