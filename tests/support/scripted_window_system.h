// A window system for tests: dialogs, message boxes, file dialogs and graph windows are
// answered from queues the test fills; every message box, beep, title and program start
// is recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/window_system.h"
#include "support/recording_surface.h"

// An open dialog as the test sees it: its controls' states and the means to act on them.
class ScriptedDialog : public DialogControls {
 public:
  ScriptedDialog(const DialogTemplate& dialog, DialogProc proc);

  // DialogControls, used by the dialog procedure.
  void setCheck(int id, int checked) override;
  void checkRadioButton(int firstId, int lastId, int checkId) override;
  void setItemText(int id, const std::string& text) override;
  std::string itemText(int id, int maxBytes) override;
  void addListLine(int id, const std::string& line) override;
  bool isListLineSelected(int id, int index) override;
  void endDialog(int result) override;

  // What a user does; each delivers the notification the toolkit would send.
  void click(int id);                              // a button, check box or radio button
  void type(int id, const std::string& text);      // replaces an edit field's text
  void pressKey(int virtualKey);                   // a key reaching the dialog window
  void selectLines(int id, const std::set<int>& indices);
  void dropFile(const std::string& path);          // a file dropped on the dialog

  // What the test reads.
  const DialogTemplate& dialogTemplate() const { return dialog_; }
  int checkState(int id) const;
  std::string text(int id) const;
  const std::vector<std::string>& listLines(int id) const;
  bool ended() const { return ended_; }
  int result() const { return result_; }
  int send(const DialogMessage& message);

 private:
  const ControlSpec* control(int id) const;
  DialogTemplate dialog_;
  DialogProc proc_;
  std::map<int, int> checks_;
  std::map<int, std::string> texts_;
  std::map<int, std::vector<std::string>> lists_;
  std::map<int, std::set<int>> selected_;
  bool ended_ = false;
  int result_ = 0;
};

struct RecordedMessageBox {
  WindowHandle owner = kNoWindow;
  std::string text, title;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
};

struct RecordedProgramStart {
  std::string program, argument, workingDirectory;
};

// A graph window's life as scripted by the test: what the user does once it is painted.
struct GraphAction {
  enum class Kind { RightClick, LeftClick, Key, Close, Menu };
  Kind kind = Kind::Close;
  int x = 0, y = 0, key = 0;  // Menu: key holds the entry's id
};

// A table window as the test saw it, and what the test does in it.
struct ShownTable {
  TableView table;
};
using TableScript = std::function<void(const TableView&, WindowHandle owner)>;

class ScriptedWindowSystem : public WindowSystem {
 public:
  using DialogScript = std::function<void(ScriptedDialog&)>;

  // Queues, consumed in order.
  std::deque<DialogScript> dialogScripts;          // one per runModalDialog
  std::deque<MessageResult> messageBoxAnswers;     // empty: Ok, or Yes for Yes/No boxes
  std::deque<OpenFileResult> openFileAnswers;      // empty: cancelled
  std::deque<std::vector<GraphAction>> graphScripts;  // one per graph window; empty: close
  std::deque<bool> printAnswers;                   // empty: cancelled
  std::deque<int> programStartResults;             // empty: 0 (started)
  std::deque<OpenFileResult> saveFileAnswers;      // empty: cancelled
  bool browserStarts = true;                       // what openInBrowser answers
  std::deque<TableScript> tableScripts;            // one per showTable; empty: closed at once
  int cancelProgressAfter = -1;                    // advance answers false from this step on
  std::string printFailure;                        // a print job's finish fails with it

  // The store of preferences: kept by the test across "restarts" of the program.
  std::map<std::string, std::string> preferences;
  std::deque<int> sheetAnswers;                    // empty: the initial sheet
  // One per Study dialog: what the user does to the form shown, true for OK. Empty: OK with
  // the form as shown.
  std::deque<std::function<bool(StudyForm&)>> studyAnswers;

  // Size of every window's client area.
  int clientWidth = 640, clientHeight = 480;
  // What graphWindowsSeen answers: false for a window system that only keeps graph files.
  bool graphsSeen = true;
  CalendarDate date{2026, 12, 22};

  // Records.
  std::vector<std::string> dialogsShown;           // template names
  std::vector<RecordedMessageBox> messageBoxes;
  std::vector<BeepKind> beeps;
  std::vector<std::string> titles;                 // every title set, any window
  std::vector<OpenFileRequest> openFileRequests;
  std::vector<RecordedProgramStart> programStarts;
  std::vector<std::string> directoryChanges;
  std::vector<OpenFileRequest> saveFileRequests;
  std::vector<std::string> browserOpened;          // every path given to openInBrowser
  std::vector<std::vector<std::string>> sheetChoices;  // the lines of every sheet question
  std::vector<StudyForm> studyFormsShown;          // every form the Study dialog showed
  int svgPicturesDrawn = 0;
  std::map<WindowHandle, std::vector<Menu>> menus;  // the last menus set, per window
  std::vector<std::string> statusLines;             // every status line shown
  std::vector<std::string> progressTitles;
  std::vector<std::string> progressSteps;            // every advance's text
  std::vector<std::string> copiedTexts;
  std::vector<std::unique_ptr<RecordingSurface>> copiedPictures;
  std::vector<TableView> tablesShown;
  int graphWindowsShown = 0;
  int printJobs = 0;
  std::vector<std::unique_ptr<RecordingSurface>> paintedSurfaces;  // one per graph paint
  std::vector<std::unique_ptr<RecordingSurface>> printedPages;
  bool busy = false;
  std::string directory = "/";
  // Set when a loop ran dry or a dialog script left its dialog open.
  std::vector<std::string> scriptErrors;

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
  // Records the drawing; the bytes are "<format> <width>x<height>", or the call fails with
  // pictureFailure when that is set.
  bool encodePicture(const std::string& format, int width, int height,
                     const std::function<void(Surface&)>& draw, std::string& bytes,
                     std::string& reason) override;
  bool setBusyCursor(bool busy) override;
  int startProgram(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory) override;
  std::string currentDirectory() override { return directory; }
  bool setCurrentDirectory(const std::string& dir) override;
  CalendarDate today() override { return date; }
  bool graphWindowsSeen() const override { return graphsSeen; }
  OpenFileResult chooseSaveFile(WindowHandle owner, const OpenFileRequest& request) override;
  // Records the drawing and gives its lines and texts as a small SVG document.
  bool drawSvgPicture(int width, int height, const std::function<void(Surface&)>& draw,
                      std::string& svg) override;
  bool openInBrowser(const std::string& path) override;
  // The messages waiting in the queue: dropped, or handled (at most count of them).
  void queueClear() { queue_.clear(); }
  void runQueued(int count);
  std::vector<WindowMessage> takeQueued() {
    std::vector<WindowMessage> taken;
    for (const Queued& q : queue_) taken.push_back(q.message);
    queue_.clear();
    return taken;
  }
  void setMenus(WindowHandle window, const std::vector<Menu>& m) override { menus[window] = m; }
  void showStatus(WindowHandle, const std::string& text) override { statusLines.push_back(text); }
  bool readPreference(const std::string& key, std::string& value) override;
  void writePreference(const std::string& key, const std::string& value) override {
    preferences[key] = value;
  }
  std::unique_ptr<RunProgress> beginProgress(WindowHandle owner, const std::string& title,
                                             int total) override;
  bool copyText(const std::string& text) override {
    copiedTexts.push_back(text);
    return true;
  }
  bool copyPicture(int width, int height, const std::function<void(Surface&)>& draw) override;
  void showTable(WindowHandle owner, const TableView& table) override;
  int chooseSheet(WindowHandle owner, const std::string& file,
                  const std::vector<std::string>& sheets, int initial) override;
  bool editStudy(WindowHandle owner, StudyForm& form) override;

  struct PictureDrawn {
    WindowHandle window;
    std::string picture;
    int width, height;
  };
  std::vector<PictureDrawn> picturesDrawn;
  std::vector<std::string> printJobNames;
  std::vector<std::string> printFileProposals;
  struct PictureEncoded {
    std::string format;
    int width, height;
    std::unique_ptr<RecordingSurface> surface;
  };
  std::vector<PictureEncoded> picturesEncoded;
  std::string pictureFailure;

 private:
  struct Window {
    WindowProc proc;
    bool graph = false;
  };
  struct Queued {
    WindowHandle window;
    WindowMessage message;
  };
  long dispatch(WindowHandle window, const WindowMessage& message);
  void paint(WindowHandle window);
  int nextHandle_ = 1;
  std::map<WindowHandle, Window> windows_;
  std::deque<Queued> queue_;
  bool quitPosted_ = false;
  int quitCode_ = 0;
};
