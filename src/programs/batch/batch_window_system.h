// The window system of the velmora-batch runs (calc-all, shoestrap): the console window
// system, plus answers for what the pair runs ask of a user. The selection list gets the
// columns of the command line; every graph window is painted once, its files written, and
// closed; the resampling countdown goes to stderr when that is a terminal.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "batch/console_window_system.h"
#include "platform/qt/qt_offscreen.h"

// What the batch user decided in advance.
struct BatchAnswers {
  std::vector<int> listColumns;  // 1-based columns whose lines the selection list selects
  int graphWidth = 1280, graphHeight = 960;  // client size of every graph window
  // Files of every graph: "pic" (written by the graph window's own paint), "png", "svg",
  // "pdf" (the same paint on an image, named as the PIC file with the other extension).
  std::set<std::string> graphFormats;
};

class BatchWindowSystem : public ConsoleWindowSystem {
 public:
  // state: the layout and PIC name by which every graph is named, and the layout every paint
  // of a graph starts from; a graph file that cannot be written stops the run in it and cuts
  // its results file off.
  BatchWindowSystem(BatchAnswers answers, AppState& state);

  // Create, Size, one Paint per requested format, then Close. Every paint starts from the
  // layout the window was opened with, so all the files of one graph show the same graph
  // whatever formats are asked for (a paint rewrites the ranges to its ticks). Without a PIC
  // output name nothing would be kept, so nothing is painted; only the paint for PIC writes a
  // PIC file. A file that cannot be written stops the run and the graph's remaining paints.
  void showGraphWindow(WindowHandle owner, WindowProc proc) override;
  // Answers the selection list with the lines of listColumns, then OK; -1 for any other.
  int runModalDialog(WindowHandle owner, const DialogTemplate& dialog, DialogProc proc) override;
  // Prints the box to stderr and remembers whether it told of a failure (an OK box) and of
  // an output that could not be written.
  MessageResult messageBox(WindowHandle owner, const std::string& text, const std::string& title,
                           MessageIcon icon, MessageButtons buttons) override;
  // "Iterations to go: n" is shown on stderr, over its previous value, when that is a terminal.
  void setWindowTitle(WindowHandle window, const std::string& title) override;
  // Tells the pair observer, then shows "Pairs done: n of m" on stderr when that is a
  // terminal.
  void showRunProgress(int done, int total) override;
  // Only the graph files are kept.
  bool graphWindowsSeen() const override { return false; }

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
  bool progressShown_ = false;
  bool failed_ = false;
};

// Draws into the PNG, SVG or PDF file at path as renderToImageFile does; on failure prints
// why to stderr and returns false. Needs an OffscreenGraphics.
bool writeImageFile(const std::string& path, int width, int height,
                    const std::function<void(Surface&)>& draw);
