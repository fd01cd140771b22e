#include "app/main_window.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "core/format_text.h"
#include "app/graph_print.h"
#include "app/graph_window.h"
#include "app/pair_pipeline.h"
#include "app/preferences.h"
#include "app/table_windows.h"
#include "app/pair_run.h"
#include "app/results_output.h"
#include "app/settings_file.h"
#include "app/study_report.h"
#include "core/safe_output.h"
#include "import/worksheet_reader.h"
#include "report/file_digest.h"
#include "resources/about_dialog.h"
#include "resources/knoppen_dialog.h"
#include "resources/pictures.h"
#include "selection/selection_list.h"
#include "stats/agreement/agreement.h"
#include "worksheet/file_bytes.h"
#include "worksheet/name_text.h"

namespace {

constexpr const char* kQuitQuestion = "Quit Velmora ?";

void postReopenPanel(WindowSystem& ws, WindowHandle window) {
  WindowMessage m;
  m.kind = WindowMessage::Kind::ReopenPanel;
  ws.postMessage(window, m);
}

void sendClose(WindowSystem& ws, WindowHandle window) {
  WindowMessage m;
  m.kind = WindowMessage::Kind::Close;
  ws.sendMessage(window, m);
}

// The records of the pair the user sees after a resampling run, whose last perturbed
// iteration they still hold: the first pair again, unperturbed, laid out as its graph.
void restoreShownPair(WindowSystem& ws, AppState& state, WindowHandle window) {
  if (!state.desktop.recordsPerturbed || fewerThanTwoSelected(state.worksheet)) return;
  const int16_t first = selectionEntry(state.worksheet, 0);
  const int16_t second = selectionEntry(state.worksheet, 1);
  const bool swap = state.settings.switchAxes != 0;
  state.layout.plotKind = PlotKind::PairGraph;
  reportStatisticsOutcome(ws, window,
                          analysePair(state, swap ? second : first, swap ? first : second));
  if (pairHasGraph(state)) layOutPairGraph(state);
}

void commandPrint(WindowSystem& ws, AppState& state, WindowHandle window) {
  if (state.flags.dataLoaded) restoreShownPair(ws, state, window);
  if (state.flags.dataLoaded)
    printGraph(ws, state, window,
               printFileProposal(state.flags.startDirectory, state.worksheet, state.layout));
  else
    ws.beep(BeepKind::One);
  if (state.flags.dataLoaded && state.layout.plotKind == PlotKind::PairGraph) {
    if (fewerThanTwoSelected(state.worksheet))
      selectVariables(ws, window, state.worksheet);
    else
      runOrderedPair(ws, state, window, 0, 1);
  }
}

void commandAbout(WindowSystem& ws, WindowHandle window) {
  ws.runModalDialog(window, aboutDialog(), ABOUTDLGPROC);
}

void commandSelect(WindowSystem& ws, AppState& state, WindowHandle window) {
  const std::vector<int16_t> before = state.worksheet.selection;
  clearSelection(state.worksheet);
  if (!state.flags.dataLoaded) {
    ws.beep(BeepKind::One);
    return;
  }
  if (!selectVariables(ws, window, state.worksheet)) {
    // Cancelled: the selection stays as it was.
    state.worksheet.selection = before;
    ws.showStatus(window, "Selection unchanged");
    return;
  }
  if (fewerThanTwoSelected(state.worksheet))
    ws.showStatus(window, "Fewer than two variables selected: Calculate asks again, "
                          "Calc All takes every column");
  else
    ws.showStatus(window, formatText("%d variables selected", lastSelectedIndex(state.worksheet) + 1));
}

// The file of the user guide beside the program or where a package puts it; empty: none.
std::string userGuidePath() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  std::vector<fs::path> places;
  if (!program.empty()) {
    const fs::path dir = program.parent_path();
    places = {dir / "README.md", dir.parent_path() / "README.md",
              dir.parent_path() / "share/doc/velmora/README.md"};
  }
  places.push_back("/usr/share/doc/velmora/README.md");
  for (const fs::path& place : places)
    if (fs::is_regular_file(place, error)) return place.string();
  return {};
}

void commandUserGuide(WindowSystem& ws, WindowHandle window) {
  const std::string guide = userGuidePath();
  if (guide.empty()) {
    ws.messageBox(window, "The user guide (README.md) was not found beside the program.",
                  kProgramTitle, MessageIcon::Information, MessageButtons::Ok);
    return;
  }
  if (!ws.openInBrowser(guide))
    ws.messageBox(window, "The user guide is " + guide + "\nThe browser could not be started to show it.",
                  kProgramTitle, MessageIcon::Information, MessageButtons::Ok);
}

// Commands that need a worksheet say so besides the beep their rules give.
bool needsWorksheet(int id) {
  switch (id) {
    case CommandId::kPrint:
    case CommandId::kSelect:
    case CommandId::kCalculate:
    case CommandId::kCalcAll:
    case CommandId::kAgreement:
    case CommandId::kReport:
      return true;
    default:
      return false;
  }
}

void tellRunEnd(WindowSystem& ws, AppState& state, WindowHandle window) {
  const DesktopState& d = state.desktop;
  ws.showStatus(window, formatText("%s: %d rows written to %s (View > Results shows them)",
                                   d.runName.c_str(), static_cast<int>(d.runRows.size()),
                                   state.resultsPath.c_str()));
}

void forgetWorksheet(WindowSystem& ws, AppState& state, WindowHandle window) {
  releaseWorksheet(state.worksheet);
  state.flags.dataLoaded = 0;
  state.flags.currentFileName.clear();
  setMainTitle(ws, state, window, state.flags.currentFileName);
}

// A workbook of several sheets: the user picks one (the reader's default first offered);
// false when the user cancels, or with the reason when the chosen sheet cannot be read.
bool chooseWorkbookSheet(WindowSystem& ws, AppState& state, WindowHandle window,
                         const FileBytes& bytes, std::string& reason, bool& cancelled) {
  const std::vector<WorkbookSheet> sheets = state.worksheet.workbookSheets;
  if (sheets.size() < 2) return true;
  std::vector<std::string> lines;
  for (const WorkbookSheet& sheet : sheets)
    lines.push_back(withControlsAsSpaces(sheet.name) + (sheet.hidden ? " (hidden)" : ""));
  const int initial = state.worksheet.sheetIndex;
  const int chosen = ws.chooseSheet(window, state.flags.chosenPath, lines, initial);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= sheets.size()) {
    cancelled = true;
    return false;
  }
  if (chosen == initial) return true;
  ReadOptions options;
  options.sheet = std::to_string(chosen + 1);
  options.sheetByNumber = true;
  return readWorksheetBytes(bytes.data.get(), bytes.size, options, state.worksheet, reason);
}

// The columns' text cells that may be meant as numbers, told once the file is loaded.
void tellTextCells(WindowSystem& ws, const AppState& state, WindowHandle window) {
  std::string lines;
  for (int c = 0; c < state.worksheet.columnCount; ++c)
    for (const std::string& line : columnWarnings(state.worksheet, c)) lines += "\n" + line;
  if (lines.empty()) return;
  ws.messageBox(window,
                "Some cells of " + state.flags.chosenPath +
                    " hold text where numbers may be meant; they are left out of every pair:" +
                    lines,
                kProgramTitle, MessageIcon::Information, MessageButtons::Ok);
}

// A file that cannot be read leaves nothing loaded and the program running.
void readChosenWorksheet(WindowSystem& ws, AppState& state, WindowHandle window) {
  std::string reason;
  bool cancelled = false;
  releaseWorksheet(state.worksheet);
  state.worksheetDigest = FileDigest{};
  FileBytes bytes;
  bool ok = readFileBytes(state.flags.chosenPath, bytes, reason) &&
            readWorksheetBytes(bytes.data.get(), bytes.size, ReadOptions{}, state.worksheet,
                               reason) &&
            chooseWorkbookSheet(ws, state, window, bytes, reason, cancelled);
  if (ok) {
    state.worksheetDigest.size = bytes.size;
    state.worksheetDigest.sha256 = sha256Hex(
        std::string_view(reinterpret_cast<const char*>(bytes.data.get()), bytes.size));
  }
  if (!ok) {
    clearOutputProtection();
    forgetWorksheet(ws, state, window);
    if (!cancelled)
      ws.messageBox(window, "Can not read " + state.flags.chosenPath + ":\n" + reason,
                    kProgramTitle, MessageIcon::Stop, MessageButtons::Ok);
    return;
  }
  state.flags.dataLoaded = state.worksheet.worksheetAllocated;
  // No output (results file, graph files, report) may replace the data it came from.
  protectFromOutput(state.flags.chosenPath);
  state.desktop.runRows.clear();
  state.desktop.runName.clear();
  state.desktop.agreement.clear();
  state.desktop.deletedXColumn = state.desktop.deletedYColumn = -1;
  state.desktop.deleted.clear();
  rememberRecentFile(state.desktop.kept, state.flags.chosenPath);
  ws.setMenus(window, mainMenus(state));
  ws.showStatus(window, formatText("Loaded %s: %d columns, %d rows",
                                   state.flags.chosenPath.c_str(),
                                   state.worksheet.lastLabelledColumn + 1,
                                   static_cast<int>(state.worksheet.lastDataRow)));
  tellTextCells(ws, state, window);
}

// The Decision levels field is read when Agreement or Report is pressed: a list with a word
// that is not a number (or an empty item) is refused with a message naming them, and nothing
// runs, rather than the run leaving the words out silently.
bool decisionLevelsReadable(WindowSystem& ws, const AppState& state, WindowHandle window) {
  const DecisionLevelList list = parseDecisionLevels(state.settings.decisionLevels);
  if (list.good()) return true;
  ws.messageBox(window,
                "Decision levels: " + list.problem() +
                    ".\nType numbers separated by commas, e.g. 1,10,100.",
                kProgramTitle, MessageIcon::Exclamation, MessageButtons::Ok);
  return false;
}

// Load: the file given (dropped, or named on the command line), else the one the open-file
// dialog picks.
void commandLoad(WindowSystem& ws, AppState& state, WindowHandle window, const std::string& file) {
  // A results file that is the loaded worksheet itself is left as it is (its box would stop
  // every later Load).
  if (!outputIsInput(state.resultsPath, state.flags.currentFileName) &&
      !writeNothingCalculated(ws, window, "Disk full?", state.resultsPath))
    return;
  bool chosen = false;
  if (file.empty()) {
    chosen = chooseWorksheetFile(ws, window, state.flags.fileDialogPath, state.flags.chosenPath);
  } else {
    state.flags.chosenPath = file;
    chosen = true;
  }
  if (chosen && !state.flags.chosenPath.empty()) {
    if (state.worksheet.worksheetAllocated) releaseWorksheet(state.worksheet);
    state.flags.currentFileName = state.flags.chosenPath;
    setMainTitle(ws, state, window, state.flags.currentFileName);
    state.sample = PairSample{};
    state.summaries = ColumnSummaries{};
    state.flags.dataLoaded = 1;
    readChosenWorksheet(ws, state, window);
  }
  ws.setCurrentDirectory(state.flags.startDirectory);
}

void dispatchCommand(WindowSystem& ws, AppState& state, WindowHandle window, int id,
                     const std::string& file) {
  if (needsWorksheet(id) && !state.flags.dataLoaded)
    ws.showStatus(window, "No worksheet loaded: press Load first");
  switch (id) {
    case CommandId::kPrint:
      commandPrint(ws, state, window);
      break;
    case CommandId::kAbout:
      commandAbout(ws, window);
      break;
    case CommandId::kSelect:
      commandSelect(ws, state, window);
      break;
    case CommandId::kLoad:
      commandLoad(ws, state, window, file);
      break;
    case CommandId::kCalculate:
      runFirstPair(ws, state, window);
      break;
    case CommandId::kEditor:
      openResultsInEditor(ws, window, state.settings);
      break;
    case CommandId::kQuit:
      sendClose(ws, window);
      return;
    case CommandId::kCalcAll:
      if (state.flags.dataLoaded) beginRunRows(state, "Calc All");
      runAllPairs(ws, state, window);
      if (state.flags.dataLoaded) tellRunEnd(ws, state, window);
      break;
    case CommandId::kShoestrap:
      if (state.flags.dataLoaded) beginRunRows(state, "Shoestrap");
      runResampling(ws, state, window);
      if (state.flags.dataLoaded) tellRunEnd(ws, state, window);
      break;
    case CommandId::kSaveResultsAs:
      saveResultsAs(ws, state, window);
      break;
    case CommandId::kViewResults:
      showResultsWindow(ws, state, window);
      break;
    case CommandId::kViewData:
      showDataWindow(ws, state, window);
      break;
    case CommandId::kHelpReadme:
      commandUserGuide(ws, window);
      break;
    case CommandId::kRecentFile:
      commandLoad(ws, state, window, file);
      break;
    case CommandId::kAgreement:
      if (decisionLevelsReadable(ws, state, window)) runFirstPairAgreement(ws, state, window);
      break;
    case CommandId::kBiasGraph:
      runFirstPairBias(ws, state, window);
      break;
    case CommandId::kReport:
      if (decisionLevelsReadable(ws, state, window)) runReport(ws, state, window);
      break;
    default:
      ws.beep(BeepKind::Zero);
      sendClose(ws, window);
      return;
  }
  postReopenPanel(ws, window);
}

void onCreate(WindowSystem& ws, AppState& state, WindowHandle window) {
  state.desktop.mainWindow = window;
  loadPreferences(ws, state.settings, state.desktop.kept);
  ws.setMenus(window, mainMenus(state));
  setMainTitle(ws, state, window, "");
  state.settings.picOutputName[0] = '\0';
  state.flags.startDirectory = ws.currentDirectory();
  readSettingsFile(ws, window, state.settings, state.flags.startCount,
                   state.flags.startDirectory);
  // The count is 32 bits wide and wraps from its largest value to its smallest.
  state.flags.startCount =
      static_cast<int32_t>(static_cast<uint32_t>(state.flags.startCount) + 1u);
  postReopenPanel(ws, window);
}

void onPaint(WindowSystem& ws, AppState& state, WindowHandle window) {
  bool wasBusy = ws.setBusyCursor(true);
  drawSplash(ws, state, window);
  ws.showMaximized(window);
  setMainTitle(ws, state, window, state.flags.currentFileName);
  ws.setBusyCursor(wasBusy);
}

void onClose(WindowSystem& ws, AppState& state, WindowHandle window) {
  // The close box while the panel is open: the panel's Quit, so that the panel ends first.
  if (state.desktop.openPanel) {
    state.desktop.openPanel->endDialog(CommandId::kQuit);
    return;
  }
  MessageResult answer = ws.messageBox(window, kQuitQuestion, kProgramTitle,
                                       MessageIcon::Question, MessageButtons::YesNo);
  if (answer == MessageResult::Yes)
    ws.destroyWindow(window);
  else
    postReopenPanel(ws, window);
}

void onDestroy(WindowSystem& ws, AppState& state, WindowHandle window) {
  writeNothingCalculated(ws, window, kProgramTitle, state.resultsPath);
  if (state.worksheet.worksheetAllocated) releaseWorksheet(state.worksheet);
  ws.setCurrentDirectory(state.flags.startDirectory);
  writeSettingsFile(ws, window, state.settings, state.flags.startCount,
                    state.flags.startDirectory);
  storePreferences(ws, state.settings, state.desktop.kept);
  ws.postQuitMessage(0);
}

void postLoad(WindowSystem& ws, WindowHandle window, const std::string& file) {
  WindowMessage m;
  m.kind = WindowMessage::Kind::Command;
  m.id = CommandId::kLoad;
  m.file = file;
  ws.postMessage(window, m);
}

// The panel's turn. A file handed over from outside is loaded first, as the Load command
// with that file; a file dropped on the panel ends it as its Load button does, with the file.
void onReopenPanel(WindowSystem& ws, AppState& state, WindowHandle window) {
  if (!state.flags.fileToLoad.empty()) {
    postLoad(ws, window, std::exchange(state.flags.fileToLoad, {}));
    return;
  }
  AnalysisSettings& settings = state.settings;
  DesktopState& desktop = state.desktop;
  std::string dropped;
  desktop.menuFile.clear();
  int id = ws.runModalDialog(
      window, knoppenDialog(),
      [&settings, &dropped, &desktop](DialogControls& dialog, const DialogMessage& message) {
        desktop.openPanel = &dialog;
        if (message.kind == DialogMessage::Kind::DropFile) {
          if (message.file.empty()) return 0;
          dropped = message.file;
          dialog.endDialog(CommandId::kLoad);
          return 1;
        }
        return KNOPPENPROC(settings, dialog, message);
      });
  desktop.openPanel = nullptr;
  // Options kept at every turn, so that a program that does not end in order keeps them too.
  storePreferences(ws, state.settings, desktop.kept);
  if (!dropped.empty()) {
    postLoad(ws, window, dropped);
    return;
  }
  WindowMessage m;
  m.kind = WindowMessage::Kind::Command;
  m.id = id;
  m.file = std::exchange(desktop.menuFile, {});
  ws.postMessage(window, m);
}

// A name part for a file: letters, digits, '-', '_' and '.' kept, anything else '_'.
std::string fileNamePart(const std::string& name, int column) {
  if (name.empty()) return "column" + std::to_string(column + 1);
  std::string part = name;
  for (char& c : part) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || !(std::isalnum(u) || c == '-' || c == '_' || c == '.')) c = '_';
  }
  // No hidden file.
  if (part.front() == '.') part.front() = '_';
  return part;
}

}  // namespace

std::vector<Menu> mainMenus(const AppState& state) {
  Menu file{"&File", {{CommandId::kLoad, "&Load...", "Ctrl+O", "", true}}};
  const std::vector<std::string>& recent = state.desktop.kept.recentFiles;
  if (!recent.empty()) {
    file.entries.push_back({0, "", "", "", true});
    for (std::size_t i = 0; i < recent.size(); ++i)
      file.entries.push_back({CommandId::kRecentFile,
                              "&" + std::to_string(i + 1) + " " + recent[i], "", recent[i], true});
  }
  file.entries.push_back({0, "", "", "", true});
  file.entries.push_back({CommandId::kReport, "&Report...", "", "", true});
  file.entries.push_back({CommandId::kSaveResultsAs, "&Save results as...", "Ctrl+S", "", true});
  file.entries.push_back({0, "", "", "", true});
  file.entries.push_back({CommandId::kQuit, "&Quit", "Ctrl+Q", "", true});
  Menu view{"&View",
            {{CommandId::kViewResults, "&Results", "Ctrl+R", "", true},
             {CommandId::kViewData, "&Data", "Ctrl+D", "", true}}};
  Menu help{"&Help",
            {{CommandId::kAbout, "&About", "", "", true},
             {CommandId::kHelpReadme, "&User guide (README)", "F1", "", true}}};
  return {file, view, help};
}

std::string printFileProposal(const std::string& directory, const Worksheet& sheet,
                              const PlotLayout& layout) {
  const std::string name = fileNamePart(shownColumnName(sheet, layout.xColumn), layout.xColumn) +
                           "_" +
                           fileNamePart(shownColumnName(sheet, layout.yColumn), layout.yColumn) +
                           ".pdf";
  return (std::filesystem::path(directory) / name).string();
}

bool chooseWorksheetFile(WindowSystem& ws, WindowHandle owner, std::string& fileDialogPath,
                         std::string& chosenPath) {
  OpenFileRequest request;
  request.filters = {{"Lotus Files (*.WK1)", "*.WK1"},
                     {"All Files (*.WK?)", "*.WK?"},
                     {"Text files (*.CSV *.TSV *.TXT)", "*.CSV *.TSV *.TXT"},
                     {"Excel files (*.XLSX)", "*.XLSX"},
                     {"OpenDocument files (*.ODS)", "*.ODS"}};
  request.filterIndex = 1;
  request.initialPath = fileDialogPath;
  request.title = "OPENFILENAME";
  request.defaultExtension = "WK?";
  request.hideReadOnly = true;
  request.pathMustExist = true;
  request.fileMustExist = true;
  const OpenFileResult result = ws.chooseOpenFile(owner, request);
  if (result.chosen) {
    fileDialogPath = result.path;
  } else if (result.errorCode != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "GetOpenFileName returned Error #%ld", result.errorCode);
    ws.messageBox(owner, text, "WARNING", MessageIcon::Stop, MessageButtons::Ok);
  }
  if (owner != kNoWindow) ws.invalidate(owner);
  chosenPath = fileDialogPath;
  return result.chosen;
}

std::string mainTitleText(const std::string& fileName, int32_t startCount) {
  const char* name = fileName.empty() ? "(untitled)" : fileName.c_str();
  const long count = static_cast<long>(startCount);
  // Sized to the text, so that a long path does not cut off the version and the count.
  return formatText("File:%s Version:%s  S%ld", name, kVersionText, count);
}

void setMainTitle(WindowSystem& ws, AppState& state, WindowHandle window,
                  const std::string& fileName) {
  ws.setWindowTitle(window, mainTitleText(fileName, state.flags.startCount));
}

void drawSplash(WindowSystem& ws, AppState& state, WindowHandle window) {
  int width = state.flags.mainClientWidth / 3;
  int height = static_cast<int>(state.flags.mainClientHeight / 1.5);
  ws.drawPicture(window, kSplashPictureName, width, height);
}

int ABOUTDLGPROC(DialogControls& dialog, const DialogMessage& message) {
  switch (message.kind) {
    case DialogMessage::Kind::InitDialog:
      return 1;
    case DialogMessage::Kind::Command:
      if (message.id == kAboutOkId) {
        dialog.endDialog(0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

long WNDPROC(WindowSystem& ws, AppState& state, WindowHandle window,
             const WindowMessage& message) {
  switch (message.kind) {
    case WindowMessage::Kind::Create:
      onCreate(ws, state, window);
      return 0;
    case WindowMessage::Kind::Size:
      state.flags.mainClientWidth = static_cast<int16_t>(message.x);
      state.flags.mainClientHeight = static_cast<int16_t>(message.y);
      state.drawing.outputWidth = state.flags.mainClientWidth;
      state.drawing.outputHeight = state.flags.mainClientHeight;
      return 0;
    case WindowMessage::Kind::Paint:
      onPaint(ws, state, window);
      return 0;
    case WindowMessage::Kind::SetFocus:
      return 0;
    case WindowMessage::Kind::Close:
      onClose(ws, state, window);
      return 0;
    case WindowMessage::Kind::QueryEndSession:
      return 1;
    case WindowMessage::Kind::Destroy:
      onDestroy(ws, state, window);
      return 0;
    case WindowMessage::Kind::ReopenPanel:
      onReopenPanel(ws, state, window);
      return 0;
    case WindowMessage::Kind::Command:
      dispatchCommand(ws, state, window, message.id, message.file);
      return 0;
    case WindowMessage::Kind::MenuCommand:
      // A menu entry ends the panel as its button would; while a command runs it waits.
      if (state.desktop.openPanel) {
        state.desktop.menuFile = message.file;
        state.desktop.openPanel->endDialog(message.id);
      } else {
        ws.showStatus(window, "A command is running: the menu waits until it ends");
      }
      return 0;
    case WindowMessage::Kind::DropFile:
      // A command in progress keeps its worksheet: the file waits for the panel's next turn,
      // which is always on its way while the main window takes drops.
      if (!message.file.empty()) state.flags.fileToLoad = message.file;
      return 0;
    default:
      return 0;
  }
}

int WinMain(WindowSystem& ws, AppState& state) {
  resetAnalysisSettings(state.settings);
  state.worksheet.worksheetAllocated = 0;
  state.flags.stopRequested = 0;
  ws.createMainWindow([&ws, &state](WindowHandle window, const WindowMessage& message) {
    return WNDPROC(ws, state, window, message);
  });
  const int code = ws.runMessageLoop();
  // The worksheet is no longer the program's: its name may serve as an output again.
  clearOutputProtection();
  return code;
}
