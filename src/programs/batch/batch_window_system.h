// The window system of velmora-batch. There is no screen: message boxes are written to stderr
// and answered OK (Yes for a question), nothing is printed, window operations have no effect,
// and what the commands ask of a user is answered from the command line (BatchAnswers). The
// pair runs (calc-all, shoestrap) have the selection list answered with their columns, every
// graph window painted once, its files written, and closed, and the progress shown on stderr
// when that is a terminal; the report has its graphs drawn as SVG documents.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/qt/qt_offscreen.h"
#include "platform/window_system.h"

// What the batch user decided in advance. The defaults answer as a console with no one at it:
// no dialog can be made, a graph window does nothing, no progress is shown.
struct BatchAnswers {
  // The selection list's answer: the 1-based columns whose lines it selects. Without, the
  // list cannot be made (as every other dialog).
  std::optional<std::vector<int>> listColumns;
  // Every graph window is painted once per format and closed, and only its files are kept
  // (no one sees the windows go by). Without, a graph window does nothing: the command paints
  // its graph itself.
  bool paintsGraphWindows = false;
  int graphWidth = 1280, graphHeight = 960;  // client size of every graph window
  // Files of every graph: "pic" (written by the graph window's own paint), "png", "svg",
  // "pdf" (the same paint on an image, named as the PIC file with the other extension).
  std::set<std::string> graphFormats;
  // "Pairs done: n of m" and the resampling countdown on stderr, when that is a terminal.
  bool showsProgress = false;
  // Pictures asked for as SVG documents (the report's graphs) are drawn; without, none is.
  bool drawsSvgPictures = false;
};

class BatchWindowSystem : public WindowSystem {
 public:
  // state: the layout and PIC name by which every graph is named, and the layout every paint
  // of a graph starts from; a graph file that cannot be written stops the run in it and cuts
  // its results file off.
  explicit BatchWindowSystem(AppState& state, BatchAnswers answers = {});

  WindowHandle createMainWindow(WindowProc proc) override;
  // With paintsGraphWindows: Create, Size, one Paint per requested format, then Close. Every
  // paint starts from the layout the window was opened with, so all the files of one graph
  // show the same graph whatever formats are asked for (a paint rewrites the ranges to its
  // ticks). Without a PIC output name nothing would be kept, so nothing is painted; only the
  // paint for PIC writes a PIC file. A file that cannot be written stops the run and the
  // graph's remaining paints.
  void showGraphWindow(WindowHandle owner, WindowProc proc) override;
  int runMessageLoop() override;
  void postQuitMessage(int exitCode) override;
  void postMessage(WindowHandle window, const WindowMessage& message) override;
  long sendMessage(WindowHandle window, const WindowMessage& message) override;
  void destroyWindow(WindowHandle window) override;
  void invalidate(WindowHandle window) override;
  void showMaximized(WindowHandle window) override;
  // "Iterations to go: n" is shown on stderr, over its previous value, with showsProgress
  // when stderr is a terminal.
  void setWindowTitle(WindowHandle window, const std::string& title) override;
  void drawPicture(WindowHandle window, const std::string& picture, int width,
                   int height) override;
  // Answers the selection list with the lines of listColumns, then OK; -1 for any other.
  int runModalDialog(WindowHandle owner, const DialogTemplate& dialog, DialogProc proc) override;
  // Prints the box to stderr on one line and remembers whether it told of a failure (an OK
  // box) and of an output that could not be written.
  MessageResult messageBox(WindowHandle owner, const std::string& text, const std::string& title,
                           MessageIcon icon, MessageButtons buttons) override;
  void beep(BeepKind kind) override;
  OpenFileResult chooseOpenFile(WindowHandle owner, const OpenFileRequest& request) override;
  std::unique_ptr<PrintJob> beginPrint(WindowHandle owner, const std::string& jobName,
                                       const std::string& proposedFile) override;
  bool setBusyCursor(bool busy) override;
  // Tells the pair observer, then shows "Pairs done: n of m" on stderr with showsProgress
  // when that is a terminal.
  void showRunProgress(int done, int total) override;
  // Not when the graph windows are painted and closed: only their files are kept.
  bool graphWindowsSeen() const override { return !answers_.paintsGraphWindows; }
  int startProgram(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory) override;
  std::string currentDirectory() override;
  bool setCurrentDirectory(const std::string& directory) override;
  CalendarDate today() override;
  bool drawSvgPicture(int width, int height, const std::function<void(Surface&)>& draw,
                      std::string& svg) override;
  // Painting on an SVG document needs no window: any thread may draw one.
  bool drawsSvgPicturesOnAnyThread() const override { return true; }

  // Called after every pair of an all-pairs run, with the state as the pair left it.
  void setPairObserver(std::function<void()> observer) { pairObserver_ = std::move(observer); }

  // Ends the progress line on stderr, if one was shown.
  void finishProgress();

  // Host paths of the graph files written, in order (a file rewritten is listed once).
  const std::vector<std::string>& graphFiles() const { return graphFiles_; }
  // A failure was reported in a box, or a graph file could not be written.
  bool failed() const { return failed_; }
  // An output (the results file, a graph file) could not be written completely.
  bool outputFailed() const { return outputFailures_ > 0; }

 private:
  void paintOnImage(WindowHandle window, const WindowProc& proc, const std::string& path);
  void noteGraphFile(const std::string& path);

  BatchAnswers answers_;
  AppState& state_;
  std::function<void()> pairObserver_;
  int outputFailures_ = 0;
  std::vector<std::string> graphFiles_;
  std::set<std::string> graphFilesSeen_;
  WindowHandle nextWindow_ = 100;
  int quitCode_ = 0;
  bool busy_ = false;
  bool progressShown_ = false;
  bool failed_ = false;
};

// Draws into the PNG, SVG or PDF file at path as renderToImageFile does; on failure prints
// why to stderr and returns false. Needs an OffscreenGraphics.
bool writeImageFile(const std::string& path, int width, int height,
                    const std::function<void(Surface&)>& draw);
