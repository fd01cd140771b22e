#include "app/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/app_state.h"
#include "app/settings_text.h"
#include "paths/program_path.h"
#include "core/safe_output.h"
#include "report/results_file.h"

namespace fs = std::filesystem;

namespace {

// The error number shown when the editor is not found (ENOENT).
inline constexpr int kProgramNotFound = 2;

// The two lines take at most 2 x 39 characters; anything after them is never read.
inline constexpr std::size_t kBytesRead = 4096;

// A name with a slash or backslash that does not start at the root ("./edit.sh", "bin/ed",
// "TOOLS\EDIT.EXE"): a program of whatever folder is current. A drive letter before a rooted
// path ("C:\WRITE\WRITE.EXE") names a host file as a full path does.
bool isRelativePathWithFolder(std::string_view name) {
  if (name.find_first_of("/\\") == std::string_view::npos) return false;
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
    name.remove_prefix(2);
  return name.empty() || (name[0] != '/' && name[0] != '\\');
}

// The PATH folders that do not depend on the current folder: an empty or relative entry
// ("", ".", "bin") would search the start folder too.
std::string absoluteFolders(const std::string& searchPath) {
  std::string kept;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = searchPath.find(':', start);
    const std::string entry = searchPath.substr(start, colon - start);
    if (!entry.empty() && entry[0] == '/') kept += (kept.empty() ? "" : ":") + entry;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return kept;
}

std::string settingsPath(const std::string& directory) {
  return (fs::path(directory) / kSettingsFileName).string();
}

// The start of the file when it is a regular file. A pipe, a device or a directory of that
// name is no settings file (reading a pipe would wait for a writer): it counts as missing.
// Opening without waiting and checking what was opened leaves no moment in which another
// kind of file could take the name's place.
bool readRegularFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  bytes.resize(kBytesRead);
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  ::close(fd);
  return true;
}

// The reason shown for a settings file that cannot be written: the system's words, except
// for a pipe without a reader, whose ENXIO ("No such device or address") says nothing.
std::string settingsFailureText(const OutputFailure& failure) {
  if (failure.error == ENXIO) return failure.path + ": no program reads from this pipe";
  return failure.text();
}

}  // namespace

void readSettingsFile(WindowSystem& windows, WindowHandle owner, AnalysisSettings& settings,
                      int32_t& startCount, const std::string& directory) {
  startCount = 0;
  std::string bytes;
  if (!readRegularFile(settingsPath(directory), bytes)) {
    writeSettingsFile(windows, owner, settings, startCount, directory);
    return;
  }
  const SettingsText values = parseSettingsText(bytes);
  if (values.editorName)
    std::snprintf(settings.editorName, sizeof settings.editorName, "%s",
                  values.editorName->c_str());
  startCount = values.startCount;
}

bool writeSettingsFile(WindowSystem& windows, WindowHandle owner,
                       const AnalysisSettings& settings, int32_t startCount,
                       const std::string& directory) {
  // Written whole beside the file and renamed into place, so that a failure leaves the
  // earlier file; a pipe or device of that name is written directly, without waiting.
  OutputFailure failure;
  if (writeFileSafely(settingsPath(directory), settingsFileText(settings.editorName, startCount),
                      failure, SpecialTarget::kNoWait))
    return true;
  windows.messageBox(owner, std::string(kSettingsWriteFailedText) + "\n" +
                                settingsFailureText(failure),
                     kProgramTitle, MessageIcon::Question, MessageButtons::Ok);
  return false;
}

bool openResultsInEditor(WindowSystem& windows, WindowHandle owner,
                         const AnalysisSettings& settings) {
  // The settings file lies in the folder the program starts in, which may have come from
  // anywhere (an unpacked attachment): it may choose a program on PATH or by its full path,
  // never one of that folder's own.
  if (isRelativePathWithFolder(settings.editorName)) {
    windows.messageBox(owner,
                       std::string("The editor ") + settings.editorName + " in " +
                           kSettingsFileName +
                           " is a path relative to the current folder and is not started.\n"
                           "Give a program name found on PATH or a full path.",
                       "Error", MessageIcon::Stop, MessageButtons::Ok);
    return false;
  }
  const bool wasBusy = windows.setBusyCursor(true);
  const std::string directory = windows.currentDirectory();
  const char* searchPath = std::getenv("PATH");
  const std::string folders = absoluteFolders(searchPath ? searchPath : "");
  const bool bareName = std::string_view(settings.editorName).find_first_of("/\\") ==
                        std::string_view::npos;
  // Without one absolute folder on PATH a bare name has nowhere to be found.
  const std::string program =
      bareName && folders.empty() ? std::string() : findProgram(settings.editorName, folders);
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
