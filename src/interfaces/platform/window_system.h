// What the program needs of a window system, in the program's own terms. The Qt layer
// implements it for the real program; the tests have a scripted implementation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/calendar_date.h"
#include "core/safe_output.h"
#include "platform/dialog_template.h"
#include "platform/study_form.h"
#include "platform/surface.h"

using WindowHandle = int;  // 0: no window
inline constexpr WindowHandle kNoWindow = 0;

// Messages delivered to a window procedure.
struct WindowMessage {
  enum class Kind {
    Create,
    Size,            // x, y: new client width and height
    Paint,           // surface: where to paint
    SetFocus,
    Close,
    QueryEndSession,
    Destroy,
    Command,         // id: the command id
    ReopenPanel,     // the main window's private message 67
    LeftButtonDown,  // x, y: client pixels
    RightButtonDown, // x, y: client pixels
    KeyDown,         // id: virtual key code
    DropFile,        // file: a file the user dropped on the window
    MenuCommand,     // id: a menu entry the user chose; file: the entry's file, if any
  };
  Kind kind = Kind::Create;
  int id = 0;
  int x = 0, y = 0;
  Surface* surface = nullptr;
  std::string file{};  // Command: a file the command takes instead of asking for one
};

using WindowProc = std::function<long(WindowHandle, const WindowMessage&)>;

// Messages delivered to a dialog procedure.
struct DialogMessage {
  enum class Kind {
    InitDialog,
    Command,
    KeyDown,
    DropFile,  // file: dropped on a dialog whose template accepts dropped files
  };
  Kind kind = Kind::InitDialog;
  int id = 0;  // control id (Command) or virtual key (KeyDown)
  std::string file{};
};

// What a dialog procedure may do to its open dialog.
class DialogControls {
 public:
  virtual ~DialogControls() = default;
  virtual void setCheck(int id, int checked) = 0;
  virtual void checkRadioButton(int firstId, int lastId, int checkId) = 0;
  virtual void setItemText(int id, const std::string& text) = 0;
  // At most maxBytes - 1 characters of the control's text.
  virtual std::string itemText(int id, int maxBytes) = 0;
  virtual void addListLine(int id, const std::string& line) = 0;
  virtual bool isListLineSelected(int id, int index) = 0;
  virtual void endDialog(int result) = 0;
};

using DialogProc = std::function<int(DialogControls&, const DialogMessage&)>;

enum class MessageIcon { None, Stop, Question, Exclamation, Information };
enum class MessageButtons { Ok, YesNo };
enum class MessageResult { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// MessageBeep kinds: 0 and 1 are the plain system sounds, Stop the stop-sign sound.
enum class BeepKind { Zero = 0, One = 1, Stop = 16 };

struct OpenFileRequest {
  std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
  int filterIndex = 1;                                        // 1-based preselected filter
  std::string initialPath;                                    // shown in the name field
  std::string title;
  std::string defaultExtension;
  bool hideReadOnly = true, pathMustExist = true, fileMustExist = true;
};

struct OpenFileResult {
  bool chosen = false;   // the user chose a file
  std::string path;      // the chosen path (the initial path when not chosen)
  long errorCode = 0;    // nonzero: the dialog failed; 0 with !chosen: cancelled
};

// A printer page being drawn: one page, one job.
class PrintJob {
 public:
  virtual ~PrintJob() = default;
  virtual Surface& surface() = 0;
  virtual void endPage() = 0;
  virtual void endDocument() = 0;
  // Ends the job like endDocument; false, with the reason, when a job printed to a file could
  // not write that file whole (the earlier file, if any, is then kept).
  virtual bool finish(OutputFailure& failure) {
    (void)failure;
    endDocument();
    return true;
  }
};

// A menu of a window: the main window shows its menus as a menu bar, a graph window behind a
// small button in a corner (its clicks and keys keep their meaning). A chosen entry reaches
// the window's procedure as MenuCommand with the entry's id and file.
struct MenuEntry {
  int id = 0;            // 0: a separator
  std::string text;      // with '&' before the accelerator letter
  std::string shortcut;  // a key sequence shown beside the entry ("Ctrl+Z"); empty: none
  std::string file;      // handed back with the command (a recent file)
  bool enabled = true;
};
struct Menu {
  std::string title;
  std::vector<MenuEntry> entries;
};

// A table shown in a window of its own: the Results and Data windows.
struct TableCell {
  std::string text;     // what the cell shows
  std::string tip;      // shown on hover; empty: none
  bool numeric = false; // sorts by number, not by text
  double number = 0.0;
  bool greyed = false;  // shown faint (a row left out, with the reason as tip)
};
struct TableView {
  std::string title;
  std::vector<std::string> columns;
  std::vector<std::string> columnTips;  // per column, may be shorter than columns
  std::vector<std::vector<TableCell>> rows;
  std::vector<int> markedColumns;       // shown highlighted (the selected variables)
  bool sortable = false;
  std::string note;                     // a line under the table; empty: none
  // The text that copying the given rows (indices into rows, in the order shown) puts on the
  // clipboard; null: the window offers no copy.
  std::function<std::string(const std::vector<int>& rows)> copyRows;
  // Save as...: null: the window offers none. Called with the table window as owner.
  std::function<void(WindowHandle window)> saveAs;
};

// A long run the user may stop: advance says how far it has come and answers false once the
// user asked to stop.
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  virtual bool advance(int done, const std::string& text) = 0;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Windows and loops.
  // Creates the main window, delivers Create at once, then shows it maximized (Size, Paint).
  virtual WindowHandle createMainWindow(WindowProc proc) = 0;
  // Creates a full-screen frameless graph window with a white background and arrow cursor
  // and runs its own loop until the window is destroyed and its quit message arrives.
  virtual void showGraphWindow(WindowHandle owner, WindowProc proc) = 0;
  // Runs the message loop until postQuitMessage; returns its exit code.
  virtual int runMessageLoop() = 0;
  // Ends the innermost running loop with the given code.
  virtual void postQuitMessage(int exitCode) = 0;
  // Queues a message for the window; it is handled after the current one.
  virtual void postMessage(WindowHandle window, const WindowMessage& message) = 0;
  // Handles the message before returning.
  virtual long sendMessage(WindowHandle window, const WindowMessage& message) = 0;
  // Delivers Destroy at once and removes the window.
  virtual void destroyWindow(WindowHandle window) = 0;
  // Leads to a later Paint.
  virtual void invalidate(WindowHandle window) = 0;
  virtual void showMaximized(WindowHandle window) = 0;
  virtual void setWindowTitle(WindowHandle window, const std::string& title) = 0;
  // Stretches the named picture onto the window's client area at (0, 0), width x height.
  virtual void drawPicture(WindowHandle window, const std::string& picture, int width,
                           int height) = 0;

  // Dialogs and messages.
  // Runs the dialog modally; returns the value given to endDialog, or -1 when it cannot be made.
  virtual int runModalDialog(WindowHandle owner, const DialogTemplate& dialog,
                             DialogProc proc) = 0;
  virtual MessageResult messageBox(WindowHandle owner, const std::string& text,
                                   const std::string& title, MessageIcon icon,
                                   MessageButtons buttons) = 0;
  virtual void beep(BeepKind kind) = 0;
  virtual OpenFileResult chooseOpenFile(WindowHandle owner, const OpenFileRequest& request) = 0;
  // The print dialog; null when the user cancelled or it failed. Printing to a file
  // proposes proposedFile (a host path).
  virtual std::unique_ptr<PrintJob> beginPrint(WindowHandle owner, const std::string& jobName,
                                               const std::string& proposedFile) = 0;
  // Draws a width x height picture on a white ground and encodes it as a file of the format
  // ("png", "svg" or "pdf") in bytes. False, with the reason, when it cannot.
  virtual bool encodePicture(const std::string& format, int width, int height,
                             const std::function<void(Surface&)>& draw, std::string& bytes,
                             std::string& reason) {
    (void)format, (void)width, (void)height, (void)draw, (void)bytes;
    reason = "this window system draws no picture files";
    return false;
  }

  // Cursor: shows or hides the busy cursor; returns whether it was busy before.
  virtual bool setBusyCursor(bool busy) = 0;
  // How far a long run has come (done of total steps). A window system with a busy cursor
  // needs nothing more; a console may print it.
  virtual void showRunProgress(int /*done*/, int /*total*/) {}
  // Whether anyone sees a graph window that closes itself after its paint (autoSave with
  // noGraph). On a screen the user watches each one go by; a window system that only keeps
  // the saved files lets a run leave out a graph whose files a later graph rewrites.
  virtual bool graphWindowsSeen() const { return true; }

  // Programs, files and time.
  // Starts the program with one argument in the working directory, without a shell.
  // Returns 0 when it started, otherwise the system's error number.
  virtual int startProgram(const std::string& program, const std::string& argument,
                           const std::string& workingDirectory) = 0;
  virtual std::string currentDirectory() = 0;
  virtual bool setCurrentDirectory(const std::string& directory) = 0;
  virtual CalendarDate today() = 0;

  // Reports. A window system without these answers as a user who cancels.
  // The save-file dialog: the user names a file to write, starting from the request's
  // initial path; not chosen when cancelled.
  virtual OpenFileResult chooseSaveFile(WindowHandle /*owner*/, const OpenFileRequest& request) {
    return {false, request.initialPath, 0};
  }
  // Draws a width x height picture on a white ground and gives it as an SVG document; false
  // when it cannot.
  virtual bool drawSvgPicture(int /*width*/, int /*height*/,
                              const std::function<void(Surface&)>& /*draw*/,
                              std::string& /*svg*/) {
    return false;
  }
  // Whether drawSvgPicture may be called on other threads than the caller's, several at once
  // (the study report then draws its pairs' graphs on threads); false: on the calling thread
  // only.
  virtual bool drawsSvgPicturesOnAnyThread() const { return false; }
  // The Study dialog: shows the form's fields for the user to fill in. True, with the form as
  // the user left it, on OK; false, with the form untouched, on Cancel.
  virtual bool editStudy(WindowHandle /*owner*/, StudyForm& /*form*/) { return false; }
  // Opens the file in the system's web browser; false when none could be started.
  virtual bool openInBrowser(const std::string& /*path*/) { return false; }

  // The desktop's additions. A window system without them shows and keeps nothing.
  // The window's menus (replacing earlier ones).
  virtual void setMenus(WindowHandle /*window*/, const std::vector<Menu>& /*menus*/) {}
  // A line in the window's status area, replacing the one before; empty clears it.
  virtual void showStatus(WindowHandle /*window*/, const std::string& /*text*/) {}
  // Options kept between runs of the program, in the platform's usual place for settings.
  virtual bool readPreference(const std::string& /*key*/, std::string& /*value*/) {
    return false;
  }
  virtual void writePreference(const std::string& /*key*/, const std::string& /*value*/) {}
  // A progress window with a Cancel button over owner for a run of total steps; null: none
  // (the run then cannot be stopped).
  virtual std::unique_ptr<RunProgress> beginProgress(WindowHandle /*owner*/,
                                                     const std::string& /*title*/,
                                                     int /*total*/) {
    return nullptr;
  }
  // The clipboard: plain text, or a picture given both as an image and as SVG.
  virtual bool copyText(const std::string& /*text*/) { return false; }
  virtual bool copyPicture(int /*width*/, int /*height*/,
                           const std::function<void(Surface&)>& /*draw*/) {
    return false;
  }
  // Shows the table in a window over owner and returns when the user has closed it.
  virtual void showTable(WindowHandle /*owner*/, const TableView& /*table*/) {}
  // Asks which of a workbook's sheets to load, starting from initial: the chosen line's index,
  // or -1 when the user cancels. A window system without it takes the initial sheet.
  virtual int chooseSheet(WindowHandle /*owner*/, const std::string& /*file*/,
                          const std::vector<std::string>& /*sheets*/, int initial) {
    return initial;
  }
};
