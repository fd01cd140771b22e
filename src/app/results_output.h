// The results file as the program's commands use it: the engine's results file, with the box
// that tells the user when the file cannot be created.
#pragma once

#include <string>

#include "core/analysis_settings.h"
#include "platform/window_system.h"
#include "report/results_file.h"

// openResultsFile with today's date from the window system; when the file cannot be created,
// shows "Can not open outputfile" (titled with the program's title, question icon) owned by
// owner and returns false.
bool openResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner,
                     const AnalysisSettings& settings,
                     const std::string& path = kResultsFileName);

// writeNothingCalculated; when the file cannot be created, shows "Can not open outputfile"
// with the given title and returns false.
bool writeNothingCalculated(WindowSystem& windows, WindowHandle owner, const std::string& title,
                            const std::string& path = kResultsFileName);
