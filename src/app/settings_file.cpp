#include "app/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "app/app_state.h"
#include "core/number_text.h"
#include "platform/program_path.h"
#include "report/results_file.h"

namespace fs = std::filesystem;

namespace {

// The error number shown when the editor is not found (ENOENT).
inline constexpr int kProgramNotFound = 2;

// One read of a settings line: at most 39 characters including the line end, as a 40-byte
// buffer holds them; the rest of a longer line is left for the next read.
inline constexpr int kLineBuffer = 40;

// One line of the settings file, as fgets reads it but with CR LF taken as one LF: at most
// size - 1 characters up to and including the line end, so a line written CR CR LF reads as
// its text, CR and LF, and that count decides where a long line is cut. Like fgets, a read
// that meets the end of the file at once leaves the buffer as it was and returns false.
bool readTextLine(std::FILE* file, char* buffer, int size) {
  int length = 0;
  while (length < size - 1) {
    int c = std::fgetc(file);
    if (c == EOF) break;
    if (c == '\r') {
      const int next = std::fgetc(file);
      if (next == '\n')
        c = '\n';
      else if (next != EOF)
        std::ungetc(next, file);
    }
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0) return false;
  buffer[length] = '\0';
  return true;
}

std::string settingsPath(const std::string& directory) {
  return (fs::path(directory) / kSettingsFileName).string();
}

// The first run of characters other than commas, leading commas skipped; false when the
// text holds nothing else.
bool firstField(const char* text, std::string& field) {
  const char* start = text + std::strspn(text, ",");
  size_t length = std::strcspn(start, ",");
  if (length == 0) return false;
  field.assign(start, length);
  return true;
}

// The count as atol reads it; values outside the 32-bit range are clamped to it.
int32_t parseCount(const std::string& text) {
  return static_cast<int32_t>(leadingInteger(text, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
}

}  // namespace

void readSettingsFile(WindowSystem& windows, WindowHandle owner, AnalysisSettings& settings,
                      int32_t& startCount, const std::string& directory) {
  startCount = 0;
  std::FILE* file = std::fopen(settingsPath(directory).c_str(), "rb");
  if (!file) {
    writeSettingsFile(windows, owner, settings, startCount, directory);
    return;
  }
  // One buffer serves both reads: when the second read finds the end of the file it leaves
  // the buffer as it was, and the count is taken from the first line's text again.
  char line[kLineBuffer] = "";
  std::string field;
  if (readTextLine(file, line, kLineBuffer) && firstField(line, field))
    std::snprintf(settings.editorName, sizeof settings.editorName, "%s", field.c_str());
  readTextLine(file, line, kLineBuffer);
  if (firstField(line, field)) startCount = parseCount(field);
  std::fclose(file);
}

bool writeSettingsFile(WindowSystem& windows, WindowHandle owner,
                       const AnalysisSettings& settings, int32_t startCount,
                       const std::string& directory) {
  std::FILE* file = std::fopen(settingsPath(directory).c_str(), "wb");
  if (!file) {
    windows.messageBox(owner, "Can not open outputfile", kProgramTitle, MessageIcon::Question,
                       MessageButtons::Ok);
    return false;
  }
  // Each line ends CR CR LF, which readTextLine reads back as CR and LF.
  std::fprintf(file, "%s,Editor\r\r\n", settings.editorName);
  std::fprintf(file, "%ld,Programstarted\r\r\n", static_cast<long>(startCount));
  std::fclose(file);
  return true;
}

bool openResultsInEditor(WindowSystem& windows, WindowHandle owner,
                         const AnalysisSettings& settings) {
  const bool wasBusy = windows.setBusyCursor(true);
  const std::string directory = windows.currentDirectory();
  const char* searchPath = std::getenv("PATH");
  const std::string program = findProgram(settings.editorName, searchPath ? searchPath : "");
  // The editor starts in the current directory, so it gets the results file by its full name.
  const int code =
      program.empty()
          ? kProgramNotFound
          : windows.startProgram(program, (fs::path(directory) / kResultsFileName).string(),
                                 directory);
  if (code != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Exec failed; error code = %d", code);
    windows.messageBox(owner, text, "Error", MessageIcon::Stop, MessageButtons::Ok);
  }
  windows.setBusyCursor(wasBusy);
  return code == 0;
}
