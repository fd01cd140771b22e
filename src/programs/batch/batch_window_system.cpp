#include "batch/batch_window_system.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "app/results_output.h"
#include "batch/batch_messages.h"
#include "core/graph_formats.h"
#include "core/limits.h"
#include "core/number_text.h"
#include "app/graph_window.h"
#include "paths/dos_path.h"
#include "platform/qt/qt_painter_surface.h"
#include "platform/qt/qt_svg_writer.h"
#include "resources/listselect_dialog.h"

namespace {

constexpr const char* kCountdownPrefix = "Iterations to go: ";

// The selection list as the batch user fills it: a line is selected when the column number
// it starts with is one of the chosen columns.
class AnsweredSelectionList : public DialogControls {
 public:
  explicit AnsweredSelectionList(const std::vector<int>& columns) : columns_(columns) {}

  void setCheck(int, int) override {}
  void checkRadioButton(int, int, int) override {}
  void setItemText(int, const std::string&) override {}
  std::string itemText(int, int) override { return {}; }
  void addListLine(int, const std::string& line) override { lines_.push_back(line); }
  // Each line starts with its 1-based column number in three characters.
  bool isListLineSelected(int, int index) override {
    if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return false;
    const std::string_view start =
        std::string_view(lines_[static_cast<size_t>(index)]).substr(0, 3);
    const int64_t number = leadingInteger(start, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max());
    return std::find(columns_.begin(), columns_.end(), number) != columns_.end();
  }
  void endDialog(int result) override {
    ended_ = true;
    result_ = result;
  }

  bool ended() const { return ended_; }
  int result() const { return result_; }

 private:
  const std::vector<int>& columns_;
  std::vector<std::string> lines_;
  bool ended_ = false;
  int result_ = 0;
};

void deliver(const WindowProc& proc, WindowHandle window, WindowMessage::Kind kind, int x = 0,
             int y = 0, Surface* surface = nullptr) {
  WindowMessage message;
  message.kind = kind;
  message.x = x;
  message.y = y;
  message.surface = surface;
  proc(window, message);
}

// A message box's text on one line: its lines joined by "; ", or by a space after a colon.
std::string oneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    line += !line.empty() && line.back() == ':' ? " " : "; ";
  }
  return line;
}

// The host path of the PIC file the graph window's next paint writes, by the same naming
// rules; empty when no PIC output name is set.
std::string nextPicHostPath(const AppState& state) {
  if (state.settings.picOutputName[0] == '\0') return {};
  const PicFileName name =
      composePicFileName(state.settings.picOutputName, state.settings.autoSave != 0,
                         state.layout.plotKind, state.layout.xColumn, state.layout.yColumn);
  return mapDosPath(picOpeningName(name.path));
}

// The PIC path with the extension of another format: 3_5.PIC -> 3_5.PNG.
std::string withExtension(const std::string& picPath, std::string_view extension) {
  return std::filesystem::path(picPath).replace_extension(extension).string();
}

}  // namespace

BatchWindowSystem::BatchWindowSystem(AppState& state, BatchAnswers answers)
    : answers_(std::move(answers)), state_(state) {}

WindowHandle BatchWindowSystem::createMainWindow(WindowProc) { return kNoWindow; }

int BatchWindowSystem::runMessageLoop() { return quitCode_; }

void BatchWindowSystem::postQuitMessage(int exitCode) { quitCode_ = exitCode; }

void BatchWindowSystem::postMessage(WindowHandle, const WindowMessage&) {}

long BatchWindowSystem::sendMessage(WindowHandle, const WindowMessage&) { return 0; }

void BatchWindowSystem::destroyWindow(WindowHandle) {}

void BatchWindowSystem::invalidate(WindowHandle) {}

void BatchWindowSystem::showMaximized(WindowHandle) {}

void BatchWindowSystem::drawPicture(WindowHandle, const std::string&, int, int) {}

void BatchWindowSystem::beep(BeepKind) {}

OpenFileResult BatchWindowSystem::chooseOpenFile(WindowHandle, const OpenFileRequest& request) {
  return OpenFileResult{false, request.initialPath, 0};
}

std::unique_ptr<PrintJob> BatchWindowSystem::beginPrint(WindowHandle, const std::string&,
                                                        const std::string&) {
  return nullptr;
}

bool BatchWindowSystem::setBusyCursor(bool busy) {
  const bool was = busy_;
  busy_ = busy;
  return was;
}

int BatchWindowSystem::startProgram(const std::string&, const std::string&, const std::string&) {
  return ENOSYS;
}

std::string BatchWindowSystem::currentDirectory() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

bool BatchWindowSystem::setCurrentDirectory(const std::string& directory) {
  std::error_code ec;
  std::filesystem::current_path(directory, ec);
  return !ec;
}

CalendarDate BatchWindowSystem::today() {
  auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  std::chrono::year_month_day ymd{days};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

bool BatchWindowSystem::drawSvgPicture(int width, int height,
                                       const std::function<void(Surface&)>& draw,
                                       std::string& svg) {
  if (!answers_.drawsSvgPictures) return false;
  std::string error;
  return renderSvgDocument(width, height, draw, svg, error);
}

void BatchWindowSystem::showGraphWindow(WindowHandle, WindowProc proc) {
  if (!answers_.paintsGraphWindows) return;
  const WindowHandle window = nextWindow_++;
  deliver(proc, window, WindowMessage::Kind::Create);
  deliver(proc, window, WindowMessage::Kind::Size, answers_.graphWidth, answers_.graphHeight);
  const std::string picPath = nextPicHostPath(state_);
  if (!picPath.empty()) {
    // Every paint starts from the layout the window was opened with. A file that cannot be
    // written ends the graph's paints: the run stops there.
    const PlotLayout opened = state_.layout;
    const int failuresBefore = outputFailures_;
    for (const GraphFormatInfo& format : graphFormats())
      if (format.image && answers_.graphFormats.count(std::string(format.name)) &&
          outputFailures_ == failuresBefore) {
        state_.layout = opened;
        paintOnImage(window, proc, withExtension(picPath, format.extension));
      }
    // Painted last on a raster surface, the PIC file is the one a window's paint writes.
    if (answers_.graphFormats.count("pic") && outputFailures_ == failuresBefore) {
      state_.layout = opened;
      paintForPicOnly(answers_.graphWidth, answers_.graphHeight, [&](Surface& surface) {
        deliver(proc, window, WindowMessage::Kind::Paint, 0, 0, &surface);
      });
      if (outputFailures_ == failuresBefore) noteGraphFile(picPath);
    }
  }
  deliver(proc, window, WindowMessage::Kind::Close);
}

void BatchWindowSystem::paintOnImage(WindowHandle window, const WindowProc& proc,
                                     const std::string& path) {
  // The paint of an image writes no PIC file (a PIC file of that name from an earlier run
  // stays as it is unless PIC files are asked for); the name is put back for the next paint.
  char picOutputName[sizeof state_.settings.picOutputName];
  std::memcpy(picOutputName, state_.settings.picOutputName, sizeof picOutputName);
  state_.settings.picOutputName[0] = '\0';
  const bool written = writeImageFile(
      path, answers_.graphWidth, answers_.graphHeight,
      [&](Surface& surface) { deliver(proc, window, WindowMessage::Kind::Paint, 0, 0, &surface); });
  std::memcpy(state_.settings.picOutputName, picOutputName, sizeof picOutputName);
  if (!written) {
    // As for a PIC file that cannot be written: the run stops and keeps the earlier results.
    failed_ = true;
    ++outputFailures_;
    state_.flags.stopRequested = 1;
    state_.results.cutOff = true;
    return;
  }
  noteGraphFile(path);
}

void BatchWindowSystem::noteGraphFile(const std::string& path) {
  if (graphFilesSeen_.insert(path).second) graphFiles_.push_back(path);
}

int BatchWindowSystem::runModalDialog(WindowHandle, const DialogTemplate& dialog,
                                      DialogProc proc) {
  if (!answers_.listColumns || dialog.name != listSelectDialog().name) return -1;
  AnsweredSelectionList list(*answers_.listColumns);
  proc(list, {DialogMessage::Kind::InitDialog, 0});
  proc(list, {DialogMessage::Kind::Command, kSelectOkId});
  return list.ended() ? list.result() : -1;
}

MessageResult BatchWindowSystem::messageBox(WindowHandle, const std::string& text,
                                            const std::string& title, MessageIcon,
                                            MessageButtons buttons) {
  finishProgress();
  // Questions are answered Yes; a box with only OK tells of something that went wrong.
  if (buttons == MessageButtons::Ok) failed_ = true;
  if (title == kOutputErrorTitle || text.rfind(kResultsOpenFailedText, 0) == 0)
    ++outputFailures_;
  printError(title + ": " + oneLine(text));
  return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
}

void BatchWindowSystem::setWindowTitle(WindowHandle, const std::string& title) {
  if (!answers_.showsProgress || title.rfind(kCountdownPrefix, 0) != 0 ||
      !isatty(STDERR_FILENO))
    return;
  std::fprintf(stderr, "\r%s   ", title.c_str());
  std::fflush(stderr);
  progressShown_ = true;
}

void BatchWindowSystem::showRunProgress(int done, int total) {
  if (pairObserver_) pairObserver_();
  if (!answers_.showsProgress) return;
  // A line every 1/200 of the run keeps a terminal current without slowing a long run.
  const int step = std::max(1, total / 200);
  if ((done % step != 0 && done != total) || !isatty(STDERR_FILENO)) return;
  std::fprintf(stderr, "\rPairs done: %d of %d   ", done, total);
  std::fflush(stderr);
  progressShown_ = true;
}

void BatchWindowSystem::finishProgress() {
  if (!progressShown_) return;
  std::fputs("\n", stderr);
  progressShown_ = false;
}

bool writeImageFile(const std::string& path, int width, int height,
                    const std::function<void(Surface&)>& draw) {
  std::string error;
  if (renderToImageFile(path, width, height, draw, error)) return true;
  printError(error);
  return false;
}
