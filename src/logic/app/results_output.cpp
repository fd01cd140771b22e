#include "app/results_output.h"

#include <cerrno>

#include "core/program_identity.h"

namespace {

void showOpenFailed(WindowSystem& windows, WindowHandle owner, const std::string& title,
                    const std::string& reason) {
  windows.messageBox(owner, std::string(kResultsOpenFailedText) + "\n" + reason, title,
                     MessageIcon::Question, MessageButtons::Ok);
}

}  // namespace

bool openResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner,
                     const AnalysisSettings& settings, const std::string& path) {
  std::string reason;
  if (openResultsFile(results, settings, windows.today(), path, reason)) return true;
  showOpenFailed(windows, owner, kProgramTitle, reason);
  return false;
}

bool closeResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner) {
  if (closeResultsFile(results)) return true;
  showOutputFailure(windows, owner, results.failure);
  return false;
}

bool writeNothingCalculated(WindowSystem& windows, WindowHandle owner, const std::string& title,
                            const std::string& path) {
  std::string reason;
  if (writeNothingCalculated(path, reason)) return true;
  showOpenFailed(windows, owner, title, reason);
  return false;
}

std::string outputFailureBoxText(const OutputFailure& failure) {
  // The reasons a user can act on in plain words; the system's words otherwise.
  std::string reason = failure.reason;
  if (failure.error == ENOENT) reason = "the folder does not exist";
  if (failure.error == EACCES || failure.error == EPERM) reason = "permission denied";
  std::string text = failure.diskFull() ? "Disk Full\n" + failure.path + ": " + reason
                                        : "Can not write " + failure.path + ":\n" + reason;
  if (failure.replacing) text += "\nThe earlier file is left as it was.";
  return text;
}

void showOutputFailure(WindowSystem& windows, WindowHandle owner, const OutputFailure& failure) {
  windows.messageBox(owner, outputFailureBoxText(failure), kOutputErrorTitle, MessageIcon::Stop,
                     MessageButtons::Ok);
}
