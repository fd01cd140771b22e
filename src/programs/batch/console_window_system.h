// The window system of velmora-batch: there is no screen, so message boxes are written to
// stderr and answered OK (Yes for a question), dialogs cannot be made, nothing is printed,
// and window operations have no effect.
#pragma once

#include "platform/window_system.h"

class ConsoleWindowSystem : public WindowSystem {
 public:
  WindowHandle createMainWindow(WindowProc proc) override;
  void showGraphWindow(WindowHandle owner, WindowProc proc) override;
  int runMessageLoop() override;
  void postQuitMessage(int exitCode) override;
  void postMessage(WindowHandle window, const WindowMessage& message) override;
  long sendMessage(WindowHandle window, const WindowMessage& message) override;
  void destroyWindow(WindowHandle window) override;
  void invalidate(WindowHandle window) override;
  void showMaximized(WindowHandle window) override;
  void setWindowTitle(WindowHandle window, const std::string& title) override;
  void drawPicture(WindowHandle window, const std::string& picture, int width,
                   int height) override;
  int runModalDialog(WindowHandle owner, const DialogTemplate& dialog, DialogProc proc) override;
  MessageResult messageBox(WindowHandle owner, const std::string& text, const std::string& title,
                           MessageIcon icon, MessageButtons buttons) override;
  void beep(BeepKind kind) override;
  OpenFileResult chooseOpenFile(WindowHandle owner, const OpenFileRequest& request) override;
  std::unique_ptr<PrintJob> beginPrint(WindowHandle owner, const std::string& jobName,
                                       const std::string& proposedFile) override;
  bool setBusyCursor(bool busy) override;
  int startProgram(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory) override;
  std::string currentDirectory() override;
  bool setCurrentDirectory(const std::string& directory) override;
  CalendarDate today() override;

 private:
  int quitCode_ = 0;
  bool busy_ = false;
};
