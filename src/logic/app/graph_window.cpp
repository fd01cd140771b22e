#include "app/graph_window.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/pair_pipeline.h"
#include "app/results_output.h"
#include "core/graph_formats.h"
#include "paths/dos_path.h"
#include "plot/bias_plot.h"
#include "plot/bland_altman_plot.h"
#include "plot/pair_layout.h"
#include "plot/pic_writer.h"

namespace {

constexpr int kEscapeKey = 27;
constexpr int kDeleteKey = 46;

// The statistics of the kept pairs after a deletion, and a repaint.
void recomputeAfterDeletion(WindowSystem& ws, AppState& state, WindowHandle window) {
  // The unpaired tests read the whole columns and so keep their values.
  StatisticsOutcome outcome = computePairStatistics(
      state.worksheet, state.sample, state.settings, state.result, state.layout.xColumn,
      state.layout.yColumn, state.summaries, state.workspace);
  reportStatisticsOutcome(ws, window, outcome);
  ws.invalidate(window);
}

// The parts of a DOS path as the 8.3 file system splits it.
struct DosPathParts {
  std::string drive, directory, name, extension;  // extension with its dot
};

// A typed path counts with at most this many characters.
constexpr size_t kConsideredPathLength = 80;

// Leading spaces skipped, at most considered characters taken; each part cut to its DOS size.
DosPathParts splitDosPath(const std::string& path, size_t considered) {
  size_t start = path.find_first_not_of(' ');
  std::string s = start == std::string::npos ? std::string() : path.substr(start, considered);
  DosPathParts parts;
  if (s.size() >= 2 && s[1] == ':') {
    parts.drive = s.substr(0, 2);
    s.erase(0, 2);
  }
  size_t slash = s.find_last_of("\\/");
  if (slash != std::string::npos) {
    parts.directory = s.substr(0, std::min<size_t>(slash + 1, 65));
    s.erase(0, slash + 1);
  }
  size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) {
    parts.extension = s.substr(dot, 4);
    s.erase(dot);
  }
  parts.name = s.substr(0, 8);
  return parts;
}

// An empty directory stays empty, so a bare name stays in the current directory.
std::string joinDosPath(const DosPathParts& parts) {
  std::string path = parts.drive + parts.directory;
  if (!parts.directory.empty() && parts.directory.back() != '\\' && parts.directory.back() != '/')
    path += '\\';
  return path + parts.name + parts.extension;
}

// Data value at a fraction of the axis, on a linear or logarithmic scale.
double axisValue(bool logarithmic, double low, double high, double fraction) {
  if (logarithmic) return std::exp(std::log(low) + (std::log(high) - std::log(low)) * fraction);
  return low + fraction * (high - low);
}

// Half-width of the search box around value: 1/200 of the range, measured on the log scale
// for a logarithmic axis.
double axisTolerance(bool logarithmic, double low, double high, double value) {
  if (logarithmic)
    return std::exp(std::log(value) + (std::log(high) - std::log(low)) / 200) - value;
  return (high - low) / 200;
}

// The picture formats a typed extension can ask for, by their lower-case names.
std::string imageFormatOfExtension(const std::string& extension) {
  const GraphFormatInfo* format = graphFormatOfExtension(extension);
  return format && format->image ? std::string(format->name) : std::string();
}

}  // namespace

std::string outputErrorText(int error, const std::string& hostPath) {
  return outputFailureBoxText({hostPath, std::strerror(error), error, false});
}

std::string imageFormatOf(const std::string& picOutputName) {
  return imageFormatOfExtension(splitDosPath(picOutputName, std::string::npos).extension);
}

PicFileName composePicFileName(const std::string& picOutputName, bool autoSave,
                               PlotKind plotKind, int xColumn, int yColumn) {
  DosPathParts parts = splitDosPath(picOutputName, kConsideredPathLength);
  PicFileName result;
  result.imageFormat = imageFormatOfExtension(parts.extension);
  if (result.imageFormat.empty())
    parts.extension = std::string(graphFormatNamed("pic")->extension);
  if (autoSave) parts.name = std::to_string(xColumn) + "_" + std::to_string(yColumn);
  if (plotKind != PlotKind::PairGraph) parts.name += "________";
  // The sorted-sample plots put their letter in the eighth place of the padded name.
  static constexpr char kLetters[] = "SIRN";
  if (isSortedSampleKind(plotKind))
    parts.name = parts.name.substr(0, 7) +
                 kLetters[static_cast<int>(plotKind) - static_cast<int>(PlotKind::Slope)];
  if (plotKind == PlotKind::BlandAltman) parts.name = parts.name.substr(0, 7) + 'B';
  if (plotKind == PlotKind::Bias) parts.name = parts.name.substr(0, 7) + 'D';
  if (parts.name.empty()) {
    parts.name = "noname";
    result.nameWasEmpty = true;
  }
  result.path = joinDosPath(parts);
  return result;
}

std::string picOpeningName(const std::string& picOutputName) {
  // A composed path can pass 80 characters by its padded name alone; it is taken whole, so
  // that only the name part is cut and the extension stays.
  return joinDosPath(splitDosPath(picOutputName, std::string::npos));
}

std::string buildPicFileName(WindowSystem& ws, WindowHandle window, AnalysisSettings& settings,
                             const PlotLayout& layout) {
  PicFileName name = composePicFileName(settings.picOutputName, settings.autoSave != 0,
                                        layout.plotKind, layout.xColumn, layout.yColumn);
  std::snprintf(settings.picOutputName, sizeof settings.picOutputName, "%s", name.path.c_str());
  std::string hostPath = mapDosPath(picOpeningName(settings.picOutputName));
  // The name on disk: a file of that name in another case is written over, as DOS did.
  if (name.nameWasEmpty)
    ws.messageBox(window,
                  "Graph file had no name\nSaved as " +
                      std::filesystem::path(hostPath).filename().string(),
                  "Graph saving oblivion", MessageIcon::Stop, MessageButtons::Ok);
  return hostPath;
}

void deletePointAt(WindowSystem& ws, AppState& state, WindowHandle window, int x, int y) {
  const PlotLayout& layout = state.layout;
  PairSample& sample = state.sample;
  // The click in world units from the top-left corner; y therefore runs down from yMax, with
  // plotBottom standing for the margin above the frame.
  double wx = static_cast<double>(x) / state.drawing.outputWidth * 10000;
  double wy = static_cast<double>(y) / state.drawing.outputHeight * 10000;
  double cx = axisValue(layout.xLog, layout.xMin, layout.xMax,
                        (wx - layout.plotLeft) / layout.plotWidth);
  double cy = axisValue(layout.yLog, layout.yMax, layout.yMin,
                        (wy - layout.plotBottom) / layout.plotHeight);
  double dx = axisTolerance(layout.xLog, layout.xMin, layout.xMax, cx);
  double dy = axisTolerance(layout.yLog, layout.yMin, layout.yMax, cy);

  // Nearest by the sum of distances; 999 is the largest sum that can win, and ties keep the
  // earlier point.
  // The Bland-Altman graph places pair i at its mean and difference.
  // The bias graph places it at x and y − x.
  const bool differences = layout.plotKind == PlotKind::BlandAltman;
  const bool bias = layout.plotKind == PlotKind::Bias;
  const BlandAltmanGraph graph =
      differences ? blandAltmanGraph(keptX(state), keptY(state), state.settings) : BlandAltmanGraph{};
  double best = 999.0;
  int found = -1;
  for (int i = 0; i < sample.pointCount; ++i) {
    double px = differences ? graph.means[i] : sample.pointX[i];
    double py = differences ? graph.differences[i]
                : bias      ? sample.pointY[i] - sample.pointX[i]
                            : sample.pointY[i];
    if (cx - dx < px && px < cx + dx && cy - dy < py && py < cy + dy) {
      double d = std::fabs(px - cx) + std::fabs(py - cy);
      if (d < best) {
        best = d;
        found = i;
      }
    }
  }
  if (found >= 0) {
    ws.messageBox(window, formatText("%6.1f %6.1f ", sample.pointX[found], sample.pointY[found]),
                  "Point will be deleted", MessageIcon::None, MessageButtons::Ok);
    const DeletedPoint taken{found, sample.pointX[found], sample.pointY[found]};
    for (int i = found; i < sample.pointCount - 1; ++i) {
      sample.pointX[i] = sample.pointX[i + 1];
      sample.pointY[i] = sample.pointY[i + 1];
    }
    --sample.pointCount;
    state.desktop.deleted.push_back(taken);
    // The pair graph draws plotPointCount points: it follows the deletion, or the last array
    // entry would be drawn twice and a deleted last point would stay on screen. The
    // resampling plots keep theirs, which counts their values.
    if (state.layout.plotKind == PlotKind::PairGraph) state.layout.plotPointCount = sample.pointCount;
  }
  layOutEditedPair(state);
}

void layOutEditedPair(AppState& state) {
  if (state.layout.plotKind == PlotKind::BlandAltman)
    prepareBlandAltmanLayout(blandAltmanGraph(keptX(state), keptY(state), state.settings),
                             state.settings, state.layout);
  else if (state.layout.plotKind == PlotKind::Bias)
    prepareBiasLayout(biasGraph(keptX(state), keptY(state), state.settings), state.settings,
                      state.layout);
  else
    recomputeRanges(state.sample, state.settings, state.run, state.layout);
}

bool deleteFlaggedPairs(WindowSystem& ws, AppState& state, WindowHandle window) {
  if (state.layout.plotKind != PlotKind::PairGraph &&
      state.layout.plotKind != PlotKind::BlandAltman && state.layout.plotKind != PlotKind::Bias)
    return false;
  const std::vector<int> flagged = flaggedPairs(state);
  if (flagged.empty()) {
    ws.beep(BeepKind::One);
    return false;
  }
  ws.messageBox(window,
                formatText("%d flagged point%s", static_cast<int>(flagged.size()),
                           flagged.size() == 1 ? "" : "s"),
                flagged.size() == 1 ? "Point will be deleted" : "Points will be deleted",
                MessageIcon::None, MessageButtons::Ok);
  // One deletion per pair, the last first, so that each keeps the place it had and Undo puts
  // them back one by one as it does right-click deletions.
  PairSample& sample = state.sample;
  for (auto it = flagged.rbegin(); it != flagged.rend(); ++it) {
    const int found = *it;
    const DeletedPoint taken{found, sample.pointX[static_cast<std::size_t>(found)],
                             sample.pointY[static_cast<std::size_t>(found)]};
    for (int i = found; i < sample.pointCount - 1; ++i) {
      sample.pointX[static_cast<std::size_t>(i)] = sample.pointX[static_cast<std::size_t>(i) + 1];
      sample.pointY[static_cast<std::size_t>(i)] = sample.pointY[static_cast<std::size_t>(i) + 1];
    }
    --sample.pointCount;
    state.desktop.deleted.push_back(taken);
  }
  if (state.layout.plotKind == PlotKind::PairGraph) state.layout.plotPointCount = sample.pointCount;
  layOutEditedPair(state);
  return true;
}

void reportStatisticsOutcome(WindowSystem& ws, WindowHandle owner,
                             const StatisticsOutcome& outcome) {
  if (const char* title = allocationErrorTitle(outcome))
    ws.messageBox(owner, kAllocationErrorText, title, MessageIcon::None, MessageButtons::Ok);
}

bool paintGraphTo(WindowSystem& ws, WindowHandle window, AppState& state, Surface& surface,
                  const std::string& picHostPath) {
  state.drawing.baseTextHeight = truncToInt16(surface.defaultFontHeight());
  if (picHostPath.empty()) {
    drawGraph(surface, state);
    return true;
  }
  state.drawing.picEnabled = 1;
  OutputFailure failure;
  if (!picOpen(state.drawing, picHostPath, failure)) {
    showOutputFailure(ws, window, failure);
    return false;
  }
  drawGraph(surface, state);
  const bool complete = picClose(state.drawing, failure);
  state.drawing.picEnabled = 0;
  if (!complete) showOutputFailure(ws, window, failure);
  return complete;
}

namespace {

// The records a drawing starts from and changes (the axes rewrite the ranges).
struct DrawingStart {
  PlotLayout layout;
  DrawingState drawing;
};

bool saveGraphPicture(WindowSystem& ws, WindowHandle window, AppState& state,
                      const std::string& format, const std::string& hostPath,
                      const DrawingStart& start) {
  // The file shows what the screen shows: the same drawing from the same records. They are
  // left as the screen's drawing left them.
  const DrawingStart shown{state.layout, state.drawing};
  state.layout = start.layout;
  state.drawing = start.drawing;
  std::string bytes, reason;
  const bool encoded = ws.encodePicture(
      format, state.drawing.outputWidth, state.drawing.outputHeight,
      [&](Surface& picture) {
        state.drawing.baseTextHeight = truncToInt16(picture.defaultFontHeight());
        drawGraph(picture, state);
      },
      bytes, reason);
  state.layout = shown.layout;
  state.drawing = shown.drawing;
  if (!encoded) {
    ws.messageBox(window, "Can not draw " + hostPath + ":\n" + reason, kOutputErrorTitle,
                  MessageIcon::Stop, MessageButtons::Ok);
    return false;
  }
  // Written whole beside the file and renamed into place: a failure leaves the earlier file.
  OutputFailure failure;
  if (!writeFileSafely(hostPath, bytes, failure)) {
    showOutputFailure(ws, window, failure);
    return false;
  }
  return true;
}

}  // namespace

void paintGraph(WindowSystem& ws, AppState& state, WindowHandle window, Surface& surface) {
  state.desktop.paintLayout = state.layout;
  state.desktop.paintDrawing = state.drawing;
  state.desktop.painted = true;
  std::string hostPath;
  if (state.settings.picOutputName[0] != '\0')
    hostPath = buildPicFileName(ws, window, state.settings, state.layout);
  const std::string format = hostPath.empty() ? "" : imageFormatOf(state.settings.picOutputName);
  if (!format.empty()) {
    // A picture file in place of the PIC file: the screen is drawn as without one, then the
    // same graph is saved in the format the name asks for.
    const DrawingStart start{state.layout, state.drawing};
    paintGraphTo(ws, window, state, surface, "");
    if (!saveGraphPicture(ws, window, state, format, hostPath, start)) {
      state.flags.stopRequested = 1;
      state.results.cutOff = true;
      return;
    }
  } else if (!paintGraphTo(ws, window, state, surface, hostPath)) {
    // A run that lost a graph stops, and its results file does not take the earlier one's
    // place with a table cut short.
    state.flags.stopRequested = 1;
    state.results.cutOff = true;
    return;
  }
  // Over the graph on a screen only: a window system that keeps only the files paints them.
  if (ws.graphWindowsSeen()) drawScreenOverlay(surface, state);
  // Both options together mean: save the graph, do not keep it on screen.
  if (state.settings.autoSave && state.settings.noGraph)
    ws.postMessage(window, {WindowMessage::Kind::Close});
}

namespace {

// A surface that keeps nothing: a PIC file's paint needs only its extent and its font.
class ExtentSurface : public Surface {
 public:
  ExtentSurface(int width, int height, int fontHeight)
      : width_(width), height_(height), fontHeight_(fontHeight) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  int defaultFontHeight() const override { return fontHeight_; }
  void moveTo(int, int) override {}
  void lineTo(int, int) override {}
  Pen pen() const override { return pen_; }
  void setPen(const Pen& pen) override { pen_ = pen; }
  void setTextAlign(uint16_t) override {}
  void setTextColor(Rgb) override {}
  void drawText(int, int, const std::string&, const FontRequest&) override {}
  void drawPolygon(const std::vector<SurfacePoint>&, const Pen&, const Rgb*) override {}

 private:
  int width_, height_, fontHeight_;
  Pen pen_{};
};

// Statistics again after an edit of the kept pairs, and a new paint.
void afterEdit(WindowSystem& ws, AppState& state, WindowHandle window) {
  layOutEditedPair(state);
  StatisticsOutcome outcome = computePairStatistics(
      state.worksheet, state.sample, state.settings, state.result, state.layout.xColumn,
      state.layout.yColumn, state.summaries, state.workspace);
  reportStatisticsOutcome(ws, window, outcome);
  ws.invalidate(window);
}

bool putBackLast(AppState& state) {
  DesktopState& desktop = state.desktop;
  PairSample& sample = state.sample;
  if (desktop.deleted.empty()) return false;
  const DeletedPoint point = desktop.deleted.back();
  desktop.deleted.pop_back();
  const int count = sample.pointCount;
  if (point.index < 0 || point.index > count ||
      static_cast<size_t>(count) >= sample.pointX.size())
    return false;
  for (int i = count; i > point.index; --i) {
    sample.pointX[static_cast<size_t>(i)] = sample.pointX[static_cast<size_t>(i) - 1];
    sample.pointY[static_cast<size_t>(i)] = sample.pointY[static_cast<size_t>(i) - 1];
  }
  sample.pointX[static_cast<size_t>(point.index)] = point.x;
  sample.pointY[static_cast<size_t>(point.index)] = point.y;
  ++sample.pointCount;
  if (state.layout.plotKind == PlotKind::PairGraph) state.layout.plotPointCount = sample.pointCount;
  return true;
}

std::string lowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension.empty() ? extension : extension.substr(1);
}

void graphMenuCommand(WindowSystem& ws, AppState& state, WindowHandle window, int id) {
  switch (id) {
    case GraphCommand::kUndo:
      if (!undoDeletion(ws, state, window)) ws.beep(BeepKind::One);
      return;
    case GraphCommand::kRestoreAll:
      if (!restoreDeletions(ws, state, window)) ws.beep(BeepKind::One);
      return;
    case GraphCommand::kCopy:
      if (!copyGraph(ws, state)) ws.beep(BeepKind::One);
      return;
    case GraphCommand::kSaveAs:
      saveGraphAs(ws, state, window);
      return;
    case GraphCommand::kClose:
      ws.destroyWindow(window);
      return;
    default:
      return;
  }
}

}  // namespace

std::vector<Menu> graphMenus() {
  return {{"&Graph",
           {{GraphCommand::kUndo, "&Undo deletion", "", "", true},
            {GraphCommand::kRestoreAll, "&Restore all points", "", "", true},
            {0, "", "", "", true},
            {GraphCommand::kCopy, "&Copy graph (image and SVG)", "", "", true},
            {GraphCommand::kSaveAs, "&Save graph as...", "", "", true},
            {0, "", "", "", true},
            {GraphCommand::kClose, "C&lose", "", "", true}}}};
}

bool undoDeletion(WindowSystem& ws, AppState& state, WindowHandle window) {
  if (!putBackLast(state)) return false;
  afterEdit(ws, state, window);
  return true;
}

bool restoreDeletions(WindowSystem& ws, AppState& state, WindowHandle window) {
  bool any = false;
  while (putBackLast(state)) any = true;
  if (any) afterEdit(ws, state, window);
  return any;
}

bool copyGraph(WindowSystem& ws, AppState& state) {
  if (!state.desktop.painted) return false;
  const DrawingStart shown{state.layout, state.drawing};
  state.layout = state.desktop.paintLayout;
  state.drawing = state.desktop.paintDrawing;
  state.drawing.picEnabled = 0;
  const bool copied = ws.copyPicture(state.drawing.outputWidth, state.drawing.outputHeight,
                                     [&](Surface& picture) {
                                       state.drawing.baseTextHeight =
                                           truncToInt16(picture.defaultFontHeight());
                                       drawGraph(picture, state);
                                     });
  state.layout = shown.layout;
  state.drawing = shown.drawing;
  return copied;
}

void saveGraphAs(WindowSystem& ws, AppState& state, WindowHandle window) {
  if (!state.desktop.painted) return;
  OpenFileRequest request;
  request.filters = {{"PNG picture (*.png)", "*.png"},
                     {"SVG drawing (*.svg)", "*.svg"},
                     {"PDF document (*.pdf)", "*.pdf"},
                     {"Lotus PIC graph (*.PIC)", "*.PIC"}};
  static const char* kFormats[] = {"png", "svg", "pdf", "pic"};
  std::string format = state.desktop.kept.graphFormat.empty() ? "png" : state.desktop.kept.graphFormat;
  for (int i = 0; i < 4; ++i)
    if (format == kFormats[i]) request.filterIndex = i + 1;
  const std::string name = std::to_string(state.layout.xColumn) + "_" +
                           std::to_string(state.layout.yColumn) + "." + format;
  request.initialPath = (std::filesystem::path(state.flags.startDirectory) / name).string();
  request.title = "Save graph as";
  request.defaultExtension = format;
  request.fileMustExist = false;
  const OpenFileResult chosen = ws.chooseSaveFile(window, request);
  if (!chosen.chosen || chosen.path.empty()) return;
  std::string extension = lowerExtension(chosen.path);
  if (extension != "png" && extension != "svg" && extension != "pdf") extension = "pic";
  const DrawingStart start{state.desktop.paintLayout, state.desktop.paintDrawing};
  bool saved = false;
  if (extension == "pic") {
    const DrawingStart shown{state.layout, state.drawing};
    state.layout = start.layout;
    state.drawing = start.drawing;
    ExtentSurface extent(state.drawing.outputWidth, state.drawing.outputHeight,
                         state.drawing.baseTextHeight);
    saved = paintGraphTo(ws, window, state, extent, chosen.path);
    state.layout = shown.layout;
    state.drawing = shown.drawing;
  } else {
    saved = saveGraphPicture(ws, window, state, extension, chosen.path, start);
  }
  if (!saved) return;
  state.desktop.kept.graphFormat = extension;
  ws.showStatus(state.desktop.mainWindow, "Graph saved as " + chosen.path);
}

void drawScreenOverlay(Surface& surface, const AppState& state) {
  const int width = surface.width(), height = surface.height();
  if (width <= 0 || height <= 0) return;
  FontRequest font;
  font.height = -std::max(1, height / 55);
  font.width = -std::max(1, width / 150);
  const auto deviceX = [&](double wx) { return static_cast<int>(wx / 10000 * width); };
  const auto deviceY = [&](double wy) { return static_cast<int>(height - wy / 10000 * height); };
  const Pen previous = surface.pen();
  surface.setTextColor(colorTable[1]);
  if (!state.desktop.pairCounter.empty()) {
    surface.setTextAlign(TextAlign::kLeft | TextAlign::kBottom);
    surface.drawText(deviceX(60), deviceY(60), state.desktop.pairCounter, font);
  }
  if (state.layout.plotKind == PlotKind::PairGraph) {
    struct KeyLine {
      bool on;
      TablePen pen;
      const char* text;
    };
    const AnalysisSettings& s = state.settings;
    const KeyLine lines[] = {{s.regressionLine != 0, kRegressionPen, "Regression line"},
                             {s.identityLine != 0, kIdentityPen, "X=Y"},
                             {s.confidenceBands != 0, kBandPen, "95% band"},
                             {s.passingBablokLine != 0, TablePen{5, 2}, "Passing-Bablok"}};
    double row = 620;
    surface.setTextAlign(TextAlign::kLeft | TextAlign::kBaseline);
    for (const KeyLine& line : lines) {
      if (!line.on) continue;
      surface.setPen(graphPen(state.layout, line.pen));
      const int y = deviceY(row);
      surface.moveTo(deviceX(8100), y - std::max(1, height / 200));
      surface.lineTo(deviceX(8500), y - std::max(1, height / 200));
      surface.drawText(deviceX(8600), y, line.text, font);
      row -= 190;
    }
  }
  surface.setPen(previous);
}

long GRAPHDRAWDLGPROC(WindowSystem& ws, AppState& state, WindowHandle window,
                      const WindowMessage& message) {
  switch (message.kind) {
    case WindowMessage::Kind::Create:
      ws.setMenus(window, graphMenus());
      return 0;
    case WindowMessage::Kind::MenuCommand:
      graphMenuCommand(ws, state, window, message.id);
      return 0;
    case WindowMessage::Kind::Size:
      state.drawing.outputWidth = truncToInt16(message.x);
      state.drawing.outputHeight = truncToInt16(message.y);
      return 0;
    case WindowMessage::Kind::Paint:
      if (message.surface) paintGraph(ws, state, window, *message.surface);
      return 0;
    case WindowMessage::Kind::RightButtonDown:
      deletePointAt(ws, state, window, message.x, message.y);
      recomputeAfterDeletion(ws, state, window);
      return 0;
    case WindowMessage::Kind::KeyDown:
      // Delete removes every flagged point at once, as right clicks on each would.
      if (message.id == kDeleteKey) {
        if (deleteFlaggedPairs(ws, state, window)) recomputeAfterDeletion(ws, state, window);
        return 0;
      }
      if (message.id == kEscapeKey) state.flags.stopRequested = 1;
      ws.destroyWindow(window);
      return 0;
    case WindowMessage::Kind::LeftButtonDown:
    case WindowMessage::Kind::Close:
      ws.destroyWindow(window);
      return 0;
    case WindowMessage::Kind::Destroy:
      ws.postQuitMessage(0);
      return 0;
    default:
      return 0;
  }
}

void showGraphWindow(WindowSystem& ws, AppState& state, WindowHandle owner) {
  ws.showGraphWindow(owner, [&ws, &state](WindowHandle window, const WindowMessage& message) {
    return GRAPHDRAWDLGPROC(ws, state, window, message);
  });
}
