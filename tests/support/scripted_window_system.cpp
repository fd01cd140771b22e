#include "support/scripted_window_system.h"

#include "report/markup_text.h"

#include <algorithm>
#include <cctype>

ScriptedDialog::ScriptedDialog(const DialogTemplate& dialog, DialogProc proc)
    : dialog_(dialog), proc_(std::move(proc)) {
  for (const auto& c : dialog_.controls) {
    if (c.id < 0) continue;
    if (c.kind == ControlKind::Edit) texts_[c.id] = "";
  }
}

const ControlSpec* ScriptedDialog::control(int id) const {
  for (const auto& c : dialog_.controls)
    if (c.id == id) return &c;
  return nullptr;
}

int ScriptedDialog::send(const DialogMessage& message) {
  if (ended_) return 0;
  return proc_(*this, message);
}

void ScriptedDialog::setCheck(int id, int checked) { checks_[id] = checked; }

void ScriptedDialog::checkRadioButton(int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id) checks_[id] = id == checkId ? 1 : 0;
}

void ScriptedDialog::setItemText(int id, const std::string& text) { texts_[id] = text; }

std::string ScriptedDialog::itemText(int id, int maxBytes) {
  const std::string& t = texts_[id];
  if (maxBytes <= 0) return {};
  return t.substr(0, static_cast<size_t>(maxBytes - 1));
}

void ScriptedDialog::addListLine(int id, const std::string& line) { lists_[id].push_back(line); }

bool ScriptedDialog::isListLineSelected(int id, int index) {
  auto it = selected_.find(id);
  return it != selected_.end() && it->second.count(index) > 0;
}

void ScriptedDialog::endDialog(int result) {
  ended_ = true;
  result_ = result;
}

void ScriptedDialog::click(int id) {
  const ControlSpec* c = control(id);
  if (c && c->kind == ControlKind::CheckBox) checks_[id] = checks_[id] ? 0 : 1;
  if (c && c->kind == ControlKind::RadioButton) checks_[id] = 1;
  send({DialogMessage::Kind::Command, id});
}

void ScriptedDialog::type(int id, const std::string& text) {
  const ControlSpec* c = control(id);
  bool upper = c && (c->style & ControlStyle::kUpperCase);
  std::string shown = text;
  if (upper)
    std::transform(shown.begin(), shown.end(), shown.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  // The field is cleared, then every typed character notifies the procedure.
  texts_[id] = "";
  send({DialogMessage::Kind::Command, id});
  for (size_t i = 1; i <= shown.size(); ++i) {
    texts_[id] = shown.substr(0, i);
    send({DialogMessage::Kind::Command, id});
  }
}

void ScriptedDialog::pressKey(int virtualKey) { send({DialogMessage::Kind::KeyDown, virtualKey}); }

void ScriptedDialog::selectLines(int id, const std::set<int>& indices) { selected_[id] = indices; }

void ScriptedDialog::dropFile(const std::string& path) {
  DialogMessage drop;
  drop.kind = DialogMessage::Kind::DropFile;
  drop.file = path;
  send(drop);
}

int ScriptedDialog::checkState(int id) const {
  auto it = checks_.find(id);
  return it == checks_.end() ? 0 : it->second;
}

std::string ScriptedDialog::text(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

const std::vector<std::string>& ScriptedDialog::listLines(int id) const {
  static const std::vector<std::string> none;
  auto it = lists_.find(id);
  return it == lists_.end() ? none : it->second;
}

namespace {

class RecordingPrintJob : public PrintJob {
 public:
  RecordingPrintJob(RecordingSurface& surface, std::string failure)
      : surface_(surface), failure_(std::move(failure)) {}
  Surface& surface() override { return surface_; }
  void endPage() override {}
  void endDocument() override {}
  bool finish(OutputFailure& failure) override {
    if (failure_.empty()) return true;
    failure = {failure_, "No space left on device", 28, true};
    return false;
  }

 private:
  RecordingSurface& surface_;
  std::string failure_;
};

class ScriptedProgress : public RunProgress {
 public:
  ScriptedProgress(ScriptedWindowSystem& ws) : ws_(ws) {}
  bool advance(int done, const std::string& text) override {
    ws_.progressSteps.push_back(text);
    return ws_.cancelProgressAfter < 0 || done < ws_.cancelProgressAfter;
  }

 private:
  ScriptedWindowSystem& ws_;
};

}  // namespace

long ScriptedWindowSystem::dispatch(WindowHandle window, const WindowMessage& message) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return 0;
  WindowProc proc = it->second.proc;  // the procedure may destroy its window
  return proc(window, message);
}

void ScriptedWindowSystem::paint(WindowHandle window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  auto surface = std::make_unique<RecordingSurface>(clientWidth, clientHeight);
  WindowMessage m;
  m.kind = WindowMessage::Kind::Paint;
  m.surface = surface.get();
  bool graph = it->second.graph;
  if (graph) paintedSurfaces.push_back(std::move(surface));
  dispatch(window, m);
}

WindowHandle ScriptedWindowSystem::createMainWindow(WindowProc proc) {
  WindowHandle h = nextHandle_++;
  windows_[h] = Window{std::move(proc), false};
  dispatch(h, {WindowMessage::Kind::Create});
  showMaximized(h);
  paint(h);
  return h;
}

void ScriptedWindowSystem::showGraphWindow(WindowHandle, WindowProc proc) {
  ++graphWindowsShown;
  WindowHandle h = nextHandle_++;
  windows_[h] = Window{std::move(proc), true};
  dispatch(h, {WindowMessage::Kind::Create});
  showMaximized(h);
  paint(h);
  std::vector<GraphAction> actions;
  if (!graphScripts.empty()) {
    actions = std::move(graphScripts.front());
    graphScripts.pop_front();
  }
  size_t next = 0;
  for (;;) {
    if (quitPosted_) {
      quitPosted_ = false;
      return;
    }
    if (!queue_.empty()) {
      Queued q = queue_.front();
      queue_.pop_front();
      if (q.message.kind == WindowMessage::Kind::Paint && q.message.surface == nullptr)
        paint(q.window);
      else
        dispatch(q.window, q.message);
      continue;
    }
    if (!windows_.count(h)) {
      scriptErrors.push_back("graph window destroyed without a quit message");
      return;
    }
    WindowMessage m;
    if (next < actions.size()) {
      const GraphAction& a = actions[next++];
      switch (a.kind) {
        case GraphAction::Kind::RightClick:
          m.kind = WindowMessage::Kind::RightButtonDown;
          m.x = a.x;
          m.y = a.y;
          break;
        case GraphAction::Kind::LeftClick:
          m.kind = WindowMessage::Kind::LeftButtonDown;
          m.x = a.x;
          m.y = a.y;
          break;
        case GraphAction::Kind::Key:
          m.kind = WindowMessage::Kind::KeyDown;
          m.id = a.key;
          break;
        case GraphAction::Kind::Close:
          m.kind = WindowMessage::Kind::Close;
          break;
        case GraphAction::Kind::Menu:
          m.kind = WindowMessage::Kind::MenuCommand;
          m.id = a.key;
          break;
      }
    } else {
      m.kind = WindowMessage::Kind::Close;
    }
    dispatch(h, m);
  }
}

int ScriptedWindowSystem::runMessageLoop() {
  for (;;) {
    if (quitPosted_) {
      quitPosted_ = false;
      return quitCode_;
    }
    if (queue_.empty()) {
      scriptErrors.push_back("main loop ran dry");
      return -99;
    }
    Queued q = queue_.front();
    queue_.pop_front();
    if (q.message.kind == WindowMessage::Kind::Paint && q.message.surface == nullptr)
      paint(q.window);
    else
      dispatch(q.window, q.message);
  }
}

void ScriptedWindowSystem::postQuitMessage(int exitCode) {
  quitPosted_ = true;
  quitCode_ = exitCode;
}

void ScriptedWindowSystem::postMessage(WindowHandle window, const WindowMessage& message) {
  queue_.push_back({window, message});
}

long ScriptedWindowSystem::sendMessage(WindowHandle window, const WindowMessage& message) {
  return dispatch(window, message);
}

void ScriptedWindowSystem::destroyWindow(WindowHandle window) {
  if (!windows_.count(window)) return;
  dispatch(window, {WindowMessage::Kind::Destroy});
  windows_.erase(window);
  std::erase_if(queue_, [window](const Queued& q) { return q.window == window; });
}

void ScriptedWindowSystem::invalidate(WindowHandle window) {
  WindowMessage m;
  m.kind = WindowMessage::Kind::Paint;
  queue_.push_back({window, m});
}

void ScriptedWindowSystem::showMaximized(WindowHandle window) {
  WindowMessage m;
  m.kind = WindowMessage::Kind::Size;
  m.x = clientWidth;
  m.y = clientHeight;
  dispatch(window, m);
}

void ScriptedWindowSystem::setWindowTitle(WindowHandle, const std::string& title) {
  titles.push_back(title);
}

void ScriptedWindowSystem::drawPicture(WindowHandle window, const std::string& picture, int width,
                                       int height) {
  picturesDrawn.push_back({window, picture, width, height});
}

int ScriptedWindowSystem::runModalDialog(WindowHandle, const DialogTemplate& dialog,
                                         DialogProc proc) {
  dialogsShown.push_back(dialog.name);
  ScriptedDialog d(dialog, std::move(proc));
  d.send({DialogMessage::Kind::InitDialog, 0});
  if (dialogScripts.empty()) {
    scriptErrors.push_back("no script for dialog " + dialog.name);
    return -1;
  }
  DialogScript script = std::move(dialogScripts.front());
  dialogScripts.pop_front();
  script(d);
  if (!d.ended()) {
    scriptErrors.push_back("dialog " + dialog.name + " left open by its script");
    return -1;
  }
  return d.result();
}

MessageResult ScriptedWindowSystem::messageBox(WindowHandle owner, const std::string& text,
                                               const std::string& title, MessageIcon icon,
                                               MessageButtons buttons) {
  messageBoxes.push_back({owner, text, title, icon, buttons});
  if (!messageBoxAnswers.empty()) {
    MessageResult r = messageBoxAnswers.front();
    messageBoxAnswers.pop_front();
    return r;
  }
  return buttons == MessageButtons::YesNo ? MessageResult::Yes : MessageResult::Ok;
}

void ScriptedWindowSystem::beep(BeepKind kind) { beeps.push_back(kind); }

OpenFileResult ScriptedWindowSystem::chooseOpenFile(WindowHandle, const OpenFileRequest& request) {
  openFileRequests.push_back(request);
  if (openFileAnswers.empty()) return OpenFileResult{false, request.initialPath, 0};
  OpenFileResult r = openFileAnswers.front();
  openFileAnswers.pop_front();
  return r;
}

OpenFileResult ScriptedWindowSystem::chooseSaveFile(WindowHandle, const OpenFileRequest& request) {
  saveFileRequests.push_back(request);
  if (saveFileAnswers.empty()) return OpenFileResult{false, request.initialPath, 0};
  OpenFileResult r = saveFileAnswers.front();
  saveFileAnswers.pop_front();
  return r;
}

bool ScriptedWindowSystem::editStudy(WindowHandle, StudyForm& form) {
  studyFormsShown.push_back(form);
  if (studyAnswers.empty()) return true;
  const std::function<bool(StudyForm&)> answer = std::move(studyAnswers.front());
  studyAnswers.pop_front();
  StudyForm edited = form;
  if (!answer(edited)) return false;
  form = std::move(edited);
  return true;
}

bool ScriptedWindowSystem::drawSvgPicture(int width, int height,
                                          const std::function<void(Surface&)>& draw,
                                          std::string& svg) {
  RecordingSurface surface(width, height);
  draw(surface);
  ++svgPicturesDrawn;
  const std::string size = std::to_string(width) + " " + std::to_string(height);
  svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
        "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + size + "\">\n";
  int x = 0, y = 0;
  for (const SurfaceOp& op : surface.ops()) {
    if (op.kind == SurfaceOp::Kind::LineTo)
      svg += "<line x1=\"" + std::to_string(x) + "\" y1=\"" + std::to_string(y) + "\" x2=\"" +
             std::to_string(op.x) + "\" y2=\"" + std::to_string(op.y) + "\" stroke=\"black\"/>\n";
    else if (op.kind == SurfaceOp::Kind::Text)
      svg += "<text x=\"" + std::to_string(op.x) + "\" y=\"" + std::to_string(op.y) + "\">" +
             markupText(op.text) + "</text>\n";
    if (op.kind == SurfaceOp::Kind::MoveTo || op.kind == SurfaceOp::Kind::LineTo) {
      x = op.x;
      y = op.y;
    }
  }
  svg += "</svg>\n";
  return true;
}

bool ScriptedWindowSystem::openInBrowser(const std::string& path) {
  browserOpened.push_back(path);
  return browserStarts;
}

std::unique_ptr<PrintJob> ScriptedWindowSystem::beginPrint(WindowHandle,
                                                           const std::string& jobName,
                                                           const std::string& proposedFile) {
  printFileProposals.push_back(proposedFile);
  bool confirm = false;
  if (!printAnswers.empty()) {
    confirm = printAnswers.front();
    printAnswers.pop_front();
  }
  if (!confirm) return nullptr;
  ++printJobs;
  printJobNames.push_back(jobName);
  printedPages.push_back(std::make_unique<RecordingSurface>(2400, 3300));
  return std::make_unique<RecordingPrintJob>(*printedPages.back(), printFailure);
}

void ScriptedWindowSystem::runQueued(int count) {
  for (int i = 0; i < count && !queue_.empty(); ++i) {
    Queued q = queue_.front();
    queue_.pop_front();
    if (q.message.kind == WindowMessage::Kind::Paint && q.message.surface == nullptr)
      paint(q.window);
    else
      dispatch(q.window, q.message);
  }
}

bool ScriptedWindowSystem::readPreference(const std::string& key, std::string& value) {
  auto it = preferences.find(key);
  if (it == preferences.end()) return false;
  value = it->second;
  return true;
}

std::unique_ptr<RunProgress> ScriptedWindowSystem::beginProgress(WindowHandle,
                                                                 const std::string& title, int) {
  progressTitles.push_back(title);
  return std::make_unique<ScriptedProgress>(*this);
}

bool ScriptedWindowSystem::copyPicture(int width, int height,
                                       const std::function<void(Surface&)>& draw) {
  copiedPictures.push_back(std::make_unique<RecordingSurface>(width, height));
  draw(*copiedPictures.back());
  return true;
}

void ScriptedWindowSystem::showTable(WindowHandle owner, const TableView& table) {
  tablesShown.push_back(table);
  if (tableScripts.empty()) return;
  TableScript script = std::move(tableScripts.front());
  tableScripts.pop_front();
  script(table, owner);
}

bool ScriptedWindowSystem::encodePicture(const std::string& format, int width, int height,
                                         const std::function<void(Surface&)>& draw,
                                         std::string& bytes, std::string& reason) {
  auto surface = std::make_unique<RecordingSurface>(width, height);
  draw(*surface);
  picturesEncoded.push_back({format, width, height, std::move(surface)});
  if (!pictureFailure.empty()) {
    reason = pictureFailure;
    return false;
  }
  bytes = format + " " + std::to_string(width) + "x" + std::to_string(height);
  return true;
}

bool ScriptedWindowSystem::setBusyCursor(bool b) {
  bool was = busy;
  busy = b;
  return was;
}

int ScriptedWindowSystem::startProgram(const std::string& program, const std::string& argument,
                                       const std::string& workingDirectory) {
  programStarts.push_back({program, argument, workingDirectory});
  if (programStartResults.empty()) return 0;
  int r = programStartResults.front();
  programStartResults.pop_front();
  return r;
}

bool ScriptedWindowSystem::setCurrentDirectory(const std::string& dir) {
  directoryChanges.push_back(dir);
  directory = dir;
  return true;
}

int ScriptedWindowSystem::chooseSheet(WindowHandle, const std::string&,
                                      const std::vector<std::string>& sheets, int initial) {
  sheetChoices.push_back(sheets);
  if (sheetAnswers.empty()) return initial;
  const int answer = sheetAnswers.front();
  sheetAnswers.pop_front();
  return answer;
}
