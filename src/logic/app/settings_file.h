// The settings file "ZELPO.ADJ" (editor name and start count) and the Editor command.
#pragma once

#include <cstdint>
#include <string>

#include "app/settings.h"
#include "platform/window_system.h"

inline constexpr const char* kSettingsFileName = "ZELPO.ADJ";

// The first line of the box of a settings file that cannot be written; the file and the
// reason follow on the next line.
inline constexpr const char* kSettingsWriteFailedText = "Can not open outputfile";

// Sets startCount to 0, then reads the first field of each of the file's two lines in
// directory: the first into settings.editorName, the second, as a number, into startCount.
// A missing file is created with the current values (writeSettingsFile); so is one that is
// not a regular file (a pipe, a device, a directory), which is never read.
void readSettingsFile(WindowSystem& windows, WindowHandle owner, AnalysisSettings& settings,
                      int32_t& startCount, const std::string& directory);

// Writes "ZELPO.ADJ" in directory anew: "<editorName>,Editor" and "<startCount>,Programstarted",
// each line ending CR CR LF, through a temporary file that replaces the earlier one only when
// complete (a pipe or device is written directly, and fails at once when nobody reads it).
// When that fails, shows "Can not open outputfile" with the file and the reason, leaves the
// earlier file as it was and returns false.
bool writeSettingsFile(WindowSystem& windows, WindowHandle owner,
                       const AnalysisSettings& settings, int32_t startCount,
                       const std::string& directory);

// Starts the editor named in settings on the results file of the current directory, with the
// busy cursor shown meanwhile. The editor is found through PATH without a shell; when it
// cannot be started, shows "Exec failed; error code = <n>" (2: not found) and returns false.
bool openResultsInEditor(WindowSystem& windows, WindowHandle owner,
                         const AnalysisSettings& settings);
