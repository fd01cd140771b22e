// The results file as the program's commands use it: the engine's results file, with the
// boxes that tell the user when it cannot be created or completed, and the box of any output
// file that could not be written.
#pragma once

#include <string>

#include "core/analysis_settings.h"
#include "core/safe_output.h"
#include "platform/window_system.h"
#include "report/results_file.h"

// The caption of the box of an output that could not be written.
inline constexpr const char* kOutputErrorTitle = "Output error";

// openResultsFile with today's date from the window system; when the file cannot be created,
// shows "Can not open outputfile" with the file and the reason (titled with the program's
// title, question icon) owned by owner and returns false.
bool openResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner,
                     const AnalysisSettings& settings,
                     const std::string& path = kResultsFileName);

// closeResultsFile; when the file could not be completed (a write or the close failed, or the
// run was cut off), shows the output error box and returns false.
bool closeResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner);

// writeNothingCalculated; when the file cannot be written, shows "Can not open outputfile"
// with the file and the reason under the given title and returns false.
bool writeNothingCalculated(WindowSystem& windows, WindowHandle owner, const std::string& title,
                            const std::string& path = kResultsFileName);

// The box of an output that could not be written, captioned "Output error" with the stop
// icon: "Disk Full" and the file when the disk is full, otherwise "Can not write" and the
// file, with the reason (the folder does not exist, permission denied, the system's words),
// and whether the earlier file was kept.
void showOutputFailure(WindowSystem& windows, WindowHandle owner, const OutputFailure& failure);
std::string outputFailureBoxText(const OutputFailure& failure);
