// The window that shows one graph full screen, saves it as a PIC file while it paints,
// deletes points on a right click and ends on a left click or a key.
#pragma once

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/window_system.h"
#include "stats/pair_statistics.h"

// Shows the graph that state.layout.plotKind asks for and returns when the window is closed.
// Escape in the window, or a PIC file that cannot be created, sets stopRequested.
void showGraphWindow(WindowSystem& ws, AppState& state, WindowHandle owner);

// The window procedure of the graph window.
long GRAPHDRAWDLGPROC(WindowSystem& ws, AppState& state, WindowHandle window,
                      const WindowMessage& message);

// One paint: names and writes the PIC file when picOutputName is set, draws the graph of
// plotKind, and closes the window afterwards when autoSave and noGraph are both set. When the
// file cannot be written, stopRequested and results.cutOff are set (a running all-pairs run
// stops and keeps the earlier results file).
void paintGraph(WindowSystem& ws, AppState& state, WindowHandle window, Surface& surface);

// One paint on a surface whose extent the drawing state already holds: baseTextHeight from
// the surface, then the graph, written also to the PIC file at picHostPath when that is not
// empty. False, with the output error box shown, when the file cannot be created (nothing is
// drawn then, PIC output is off) or not be completed (the earlier file stays).
bool paintGraphTo(WindowSystem& ws, WindowHandle window, AppState& state, Surface& surface,
                  const std::string& picHostPath);

// The text of the "Output error" box (outputFailureBoxText) for a file that could not be
// created, from the system's error number: "Disk Full" and the file when the disk is full,
// otherwise the file and the reason (the folder does not exist, permission denied, ...).
std::string outputErrorText(int error, const std::string& hostPath);

// The PIC naming rules applied to a DOS-style path: drive, directory (at most 65 characters),
// name (at most 8), extension "PIC"; with autoSave the name is "x_y" from the columns; the
// resampling kinds append 8 underscores, the sorted-sample kinds then end in S, I, R, N after 7
// characters and the Bland-Altman graph in B; an empty name becomes "noname". A typed
// extension .PNG, .SVG or .PDF (any case) is kept instead of "PIC": the graph is then saved as
// that kind of picture.
struct PicFileName {
  std::string path;           // the rewritten picOutputName
  bool nameWasEmpty = false;  // "noname" stood in for a missing name part
  std::string imageFormat;    // "png", "svg" or "pdf"; empty for a Lotus PIC file
};
PicFileName composePicFileName(const std::string& picOutputName, bool autoSave,
                               PlotKind plotKind, int xColumn, int yColumn);

// The DOS name a PIC file is opened under: the name part cut to 8 characters.
std::string picOpeningName(const std::string& picOutputName);

// The picture format of a composed name's extension: "png", "svg", "pdf", or empty for PIC.
std::string imageFormatOf(const std::string& picOutputName);

// Rewrites settings.picOutputName by the rules above and returns the host path its file is
// written to; a missing name part is reported in the "Graph saving oblivion" box owned by
// window, with the name the file has on disk.
std::string buildPicFileName(WindowSystem& ws, WindowHandle window, AnalysisSettings& settings,
                             const PlotLayout& layout);

// Deletes the kept pair nearest the click (client pixels) within 1/200 of the ranges, after
// the "Point will be deleted" box, then recomputes the ranges from the remaining pairs.
void deletePointAt(WindowSystem& ws, AppState& state, WindowHandle window, int x, int y);

// The ranges of the kept pairs after an edit (a deletion or its undoing), as the pair run
// lays them out, for the pair graph or the Bland-Altman graph.
void layOutEditedPair(AppState& state);

// The entries of the graph window's menu, behind a small button in a corner: the window's
// clicks and keys keep their meaning (a left click or a key closes, a right click deletes).
namespace GraphCommand {
inline constexpr int kUndo = 901;        // puts the point deleted last back
inline constexpr int kRestoreAll = 902;  // puts every deleted point back
inline constexpr int kCopy = 903;        // the graph to the clipboard, as an image and as SVG
inline constexpr int kSaveAs = 904;      // PNG, SVG, PDF or PIC, by the name's extension
inline constexpr int kClose = 905;
}  // namespace GraphCommand
std::vector<Menu> graphMenus();

// Puts the point deleted last (every deleted point) back among the kept pairs at its place,
// then recomputes the ranges and the statistics; false when nothing was deleted.
bool undoDeletion(WindowSystem& ws, AppState& state, WindowHandle window);
bool restoreDeletions(WindowSystem& ws, AppState& state, WindowHandle window);

// The graph of the last screen paint, drawn again as it was, onto the clipboard.
bool copyGraph(WindowSystem& ws, AppState& state);
// Save as...: asks for a file and writes the graph of the last screen paint to it, as a PNG,
// SVG or PDF picture or as a Lotus PIC file by its extension (PIC when it has none of them).
void saveGraphAs(WindowSystem& ws, AppState& state, WindowHandle window);

// Drawn on the screen only, over the graph: a key to the pair graph's lines that are on
// (regression, X=Y, band, Passing-Bablok) in the free corner below the frame at the right, and
// the pair counter of a Calc All run at the left.
void drawScreenOverlay(Surface& surface, const AppState& state);

// The Delete key of the pair, Bland-Altman and bias graphs: every pair the settings' outlier
// test flags is deleted after one "Points will be deleted" box, each as a right click would
// delete it (so Undo puts them back one by one); a beep and false when none is flagged (or the
// graph is a resampling plot).
bool deleteFlaggedPairs(WindowSystem& ws, AppState& state, WindowHandle window);

// Shows the "ALLOCATION ERROR" box of a statistics run whose rank work arrays were refused.
void reportStatisticsOutcome(WindowSystem& ws, WindowHandle owner,
                             const StatisticsOutcome& outcome);
