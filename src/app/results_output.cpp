#include "app/results_output.h"

#include "core/program_identity.h"

namespace {

void showOpenFailed(WindowSystem& windows, WindowHandle owner, const std::string& title) {
  windows.messageBox(owner, kResultsOpenFailedText, title, MessageIcon::Question,
                     MessageButtons::Ok);
}

}  // namespace

bool openResultsFile(ResultsFile& results, WindowSystem& windows, WindowHandle owner,
                     const AnalysisSettings& settings, const std::string& path) {
  std::string reason;
  if (openResultsFile(results, settings, windows.today(), path, reason)) return true;
  showOpenFailed(windows, owner, kProgramTitle);
  return false;
}

bool writeNothingCalculated(WindowSystem& windows, WindowHandle owner, const std::string& title,
                            const std::string& path) {
  std::string reason;
  if (writeNothingCalculated(path, reason)) return true;
  showOpenFailed(windows, owner, title);
  return false;
}
