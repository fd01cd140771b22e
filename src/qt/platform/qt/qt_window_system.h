// The window-system layer on Qt 6: the one place of the program that includes Qt widgets.
#pragma once

#include <memory>
#include <string>

#include "platform/window_system.h"

class QWidget;

class QtWindowSystem : public WindowSystem {
 public:
  QtWindowSystem();
  ~QtWindowSystem() override;

  // Windows and loops (qt_windows.cpp).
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
  std::unique_ptr<PrintJob> beginPrint(WindowHandle owner, const std::string& jobName,
                                       const std::string& proposedFile) override;
  bool encodePicture(const std::string& format, int width, int height,
                     const std::function<void(Surface&)>& draw, std::string& bytes,
                     std::string& reason) override;
  bool setBusyCursor(bool busy) override;
  int startProgram(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory) override;
  std::string currentDirectory() override;
  bool setCurrentDirectory(const std::string& directory) override;
  CalendarDate today() override;
  bool drawSvgPicture(int width, int height, const std::function<void(Surface&)>& draw,
                      std::string& svg) override;
  // Painting on an SVG document needs no window: any thread may draw one.
  bool drawsSvgPicturesOnAnyThread() const override { return true; }
  bool openInBrowser(const std::string& path) override;

  // The desktop's menus, status line, kept options, progress, clipboard and tables
  // (qt_desktop.cpp).
  void setMenus(WindowHandle window, const std::vector<Menu>& menus) override;
  void showStatus(WindowHandle window, const std::string& text) override;
  bool readPreference(const std::string& key, std::string& value) override;
  void writePreference(const std::string& key, const std::string& value) override;
  std::unique_ptr<RunProgress> beginProgress(WindowHandle owner, const std::string& title,
                                             int total) override;
  bool copyText(const std::string& text) override;
  bool copyPicture(int width, int height, const std::function<void(Surface&)>& draw) override;
  void showTable(WindowHandle owner, const TableView& table) override;

  // Dialogs and messages (qt_dialogs.cpp).
  int runModalDialog(WindowHandle owner, const DialogTemplate& dialog, DialogProc proc) override;
  MessageResult messageBox(WindowHandle owner, const std::string& text, const std::string& title,
                           MessageIcon icon, MessageButtons buttons) override;
  void beep(BeepKind kind) override;
  OpenFileResult chooseOpenFile(WindowHandle owner, const OpenFileRequest& request) override;
  OpenFileResult chooseSaveFile(WindowHandle owner, const OpenFileRequest& request) override;
  int chooseSheet(WindowHandle owner, const std::string& file,
                  const std::vector<std::string>& sheets, int initial) override;
  // The Study dialog (qt_study_dialog.cpp).
  bool editStudy(WindowHandle owner, StudyForm& form) override;

  // The widget of a window handle, to parent dialogs on (null for kNoWindow or unknown).
  QWidget* widgetOf(WindowHandle window) const;

  // A window, dialog or box over owner went away: the main window paints again.
  void uncovered(WindowHandle owner);

  // Makes a picture known to drawPicture by its name, in any case: SVG, or any raster format
  // Qt reads (PNG, BMP). A picture named "ZELPO" registered before createMainWindow becomes
  // the main window's icon. Returns false, keeping nothing, when the data is no picture.
  bool registerPicture(const std::string& name, const std::string& data);

 private:
  // State of the windows and loops, defined in qt_windows.cpp.
  struct Windows;
  std::unique_ptr<Windows> windows_;
};
