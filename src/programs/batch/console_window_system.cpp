#include "batch/console_window_system.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch/batch_messages.h"

WindowHandle ConsoleWindowSystem::createMainWindow(WindowProc) { return kNoWindow; }

void ConsoleWindowSystem::showGraphWindow(WindowHandle, WindowProc) {}

int ConsoleWindowSystem::runMessageLoop() { return quitCode_; }

void ConsoleWindowSystem::postQuitMessage(int exitCode) { quitCode_ = exitCode; }

void ConsoleWindowSystem::postMessage(WindowHandle, const WindowMessage&) {}

long ConsoleWindowSystem::sendMessage(WindowHandle, const WindowMessage&) { return 0; }

void ConsoleWindowSystem::destroyWindow(WindowHandle) {}

void ConsoleWindowSystem::invalidate(WindowHandle) {}

void ConsoleWindowSystem::showMaximized(WindowHandle) {}

void ConsoleWindowSystem::setWindowTitle(WindowHandle, const std::string&) {}

void ConsoleWindowSystem::drawPicture(WindowHandle, const std::string&, int, int) {}

int ConsoleWindowSystem::runModalDialog(WindowHandle, const DialogTemplate&, DialogProc) {
  return -1;
}

MessageResult ConsoleWindowSystem::messageBox(WindowHandle, const std::string& text,
                                              const std::string& title, MessageIcon,
                                              MessageButtons buttons) {
  // One line: the box's lines joined by "; ", or by a space after a colon.
  std::string oneLine;
  for (char c : text) {
    if (c != '\n') {
      oneLine += c;
      continue;
    }
    oneLine += !oneLine.empty() && oneLine.back() == ':' ? " " : "; ";
  }
  printError(title + ": " + oneLine);
  return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
}

void ConsoleWindowSystem::beep(BeepKind) {}

OpenFileResult ConsoleWindowSystem::chooseOpenFile(WindowHandle, const OpenFileRequest& request) {
  return OpenFileResult{false, request.initialPath, 0};
}

std::unique_ptr<PrintJob> ConsoleWindowSystem::beginPrint(WindowHandle, const std::string&,
                                                          const std::string&) {
  return nullptr;
}

bool ConsoleWindowSystem::setBusyCursor(bool busy) {
  bool was = busy_;
  busy_ = busy;
  return was;
}

int ConsoleWindowSystem::startProgram(const std::string&, const std::string&,
                                      const std::string&) {
  return ENOSYS;
}

std::string ConsoleWindowSystem::currentDirectory() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

bool ConsoleWindowSystem::setCurrentDirectory(const std::string& directory) {
  std::error_code ec;
  std::filesystem::current_path(directory, ec);
  return !ec;
}

CalendarDate ConsoleWindowSystem::today() {
  auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  std::chrono::year_month_day ymd{days};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}
