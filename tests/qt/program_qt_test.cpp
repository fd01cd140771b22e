// The whole desktop program on the real Qt windows, driven offscreen as a user drives it: files
// handed over on the command line and by drops, the main window's title after a resampling run
// and whenever the window is uncovered, the boxes of graph files that cannot be written, and
// the output of a started editor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QExposeEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/main_window.h"
#include "app/pair_pipeline.h"
#include "app/graph_window.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_window_system.h"
#include "resources/knoppen_dialog.h"
#include "resources/listselect_dialog.h"
#include "stats/pair_statistics.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;

// The main window is the first window the window system makes.
constexpr WindowHandle kMainWindow = 1;

// A user's actions, one step at a time: each step waits (returns false) until what it needs
// is on screen, then acts. A step that never comes ends the test program, since the program
// under test would otherwise wait for the user for ever.
class User {
 public:
  using Step = std::function<bool()>;

  explicit User(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    clock_.start();
    timer_.start(10);
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  void tick() {
    if (done()) return;
    if (steps_[next_]()) {
      ++next_;
      clock_.restart();
    } else if (clock_.elapsed() > 30000) {
      std::fprintf(stderr, "step %zu of %zu never came\n", next_ + 1, steps_.size());
      std::_Exit(1);
    }
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
  QElapsedTimer clock_;
};

// The dialog of that name on top: the modal one, or (when nothing modal is open) the panel,
// which leaves the other windows in use.
QDialog* openDialog(const char* name) {
  QDialog* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (modal) return modal->objectName() == name && modal->isVisible() ? modal : nullptr;
  if (QApplication::activeModalWidget()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible())
      return d;
  return nullptr;
}

QMessageBox* openMessageBox() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box && box->isVisible() ? box : nullptr;
}

template <typename Widget>
Widget* control(QWidget* dialog, int id) {
  for (Widget* w : dialog->findChildren<Widget*>())
    if (w->property(kControlIdProperty).toInt() == id) return w;
  return nullptr;
}

bool click(QWidget* dialog, int id) {
  auto* button = control<QAbstractButton>(dialog, id);
  if (!button) return false;
  button->click();
  return true;
}

// A graph window: a frameless top-level window that is no dialog.
QWidget* openGraphWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::FramelessWindowHint) &&
        !qobject_cast<QDialog*>(w))
      return w;
  return nullptr;
}

void pressSpace(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
  QApplication::sendEvent(target, &press);
}

// A file dragged from a file manager over target and dropped: the drag enters target (and
// goes on to whichever widget under it takes it), the drop reaches the one that took it.
// Returns whether the drag was taken.
bool dropFile(QWidget* target, const fs::path& file) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
  data.setText(QString::fromStdString(file.string()));
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

std::string mainTitle(QtWindowSystem& ws) {
  QWidget* main = ws.widgetOf(kMainWindow);
  return main ? main->windowTitle().toStdString() : std::string();
}

std::string titleOf(const fs::path& file) {
  return "File:" + file.string() + " Version:Sep 21 1998  S1";
}

// Six named columns of five rows.
void writeSheet(const fs::path& path) {
  Wk1Builder b;
  b.beginningOfFile().range(6, 5);
  const char* names[] = {"'Sample", "'Glucose", "'Lactate", "'Urea", "'Creat", "'Sodium", "'K"};
  for (int c = 0; c < 7; ++c) b.labelCell(static_cast<int16_t>(c), 0, names[c]);
  for (int r = 1; r <= 5; ++r)
    for (int c = 1; c < 7; ++c)
      b.numberCell(static_cast<int16_t>(c), static_cast<int16_t>(r), r * 1.5 + c + (r * c) % 3);
  b.endOfFile();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.bytes.data()),
             static_cast<std::streamsize>(b.bytes.size()));
}

// Each test runs in a fresh folder that is the current directory, where the program keeps its
// settings and results files.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = freshTestDirectory("vqtprog");
    previous_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder_.string()));
  }
  void TearDown() override {
    QDir::setCurrent(previous_);
    fs::remove_all(folder_);
  }

  // The quit question answered Yes.
  static std::vector<User::Step> quit() {
    return {[] {
              QDialog* panel = openDialog("KNOPPEN");
              return panel && click(panel, CommandId::kQuit);
            },
            [] {
              QMessageBox* box = openMessageBox();
              if (!box || box->text() != "Quit Velmora ?") return false;
              box->button(QMessageBox::Yes)->click();
              return true;
            }};
  }

  QString previous_;
  fs::path folder_;
};

// A worksheet named on the command line is loaded at start; one dropped on the panel or on
// the main window is loaded as Load does, and the title names it.
TEST_F(ProgramTest, FilesFromTheCommandLineAndDropsAreLoaded) {
  const fs::path first = folder_ / "FIRST.WK1", second = folder_ / "SECOND.WK1";
  writeSheet(first);
  writeSheet(second);
  QtWindowSystem ws;
  AppState state;
  state.flags.fileToLoad = first.string();
  std::vector<std::string> titles;
  bool editTookTheDrop = true;
  int loadedColumns = 0;
  std::vector<User::Step> steps = {
      [&] {
        QDialog* panel = openDialog("KNOPPEN");
        if (!panel) return false;
        titles.push_back(mainTitle(ws));
        // Dropped on an edit field of the panel: the panel takes it, the field keeps its text.
        QLineEdit* field = control<QLineEdit>(panel, 122);
        const QString before = field->text();
        EXPECT_TRUE(dropFile(field, second));
        editTookTheDrop = field->text() != before;
        return true;
      },
      [&] {
        QDialog* panel = openDialog("KNOPPEN");
        if (!panel || mainTitle(ws) != titleOf(second)) return false;
        titles.push_back(mainTitle(ws));
        // Dropped on the main window while a command runs: loaded at the panel's next turn.
        EXPECT_TRUE(dropFile(ws.widgetOf(kMainWindow), first));
        return click(panel, CommandId::kAbout);
      },
      [&] {
        QDialog* about = openDialog("ABOUTBOX");
        return about && click(about, 1);
      },
      [&] {
        if (!openDialog("KNOPPEN") || mainTitle(ws) != titleOf(first)) return false;
        titles.push_back(mainTitle(ws));
        loadedColumns = state.worksheet.columnCount;
        return true;
      },
  };
  for (const User::Step& step : quit()) steps.push_back(step);
  User user(steps);
  EXPECT_EQ(WinMain(ws, state), 0);
  EXPECT_TRUE(user.done());
  EXPECT_FALSE(editTookTheDrop);
  EXPECT_EQ(titles, (std::vector<std::string>{titleOf(first), titleOf(second), titleOf(first)}));
  EXPECT_EQ(loadedColumns, 7);
  EXPECT_EQ(state.flags.currentFileName, first.string());
}

// Shoestrap counts its iterations down in the title; uncovering the main window (the graphs
// closing, or any expose) paints it, and the paint shows the file again.
TEST_F(ProgramTest, TheTitleShowsTheFileAgainAfterShoestrapAndEveryExpose) {
  const fs::path sheet = folder_ / "LAB.WK1";
  writeSheet(sheet);
  QtWindowSystem ws;
  AppState state;
  state.flags.fileToLoad = sheet.string();
  int graphsClosed = 0;
  std::vector<User::Step> steps = {
      [&] {
        QDialog* panel = openDialog("KNOPPEN");
        if (!panel || mainTitle(ws) != titleOf(sheet)) return false;
        QLineEdit* iterations = control<QLineEdit>(panel, 105);
        iterations->setText("21");
        emit iterations->textEdited("21");
        return click(panel, CommandId::kShoestrap);
      },
      [&] {
        QDialog* list = openDialog("LISTSELECT");
        if (!list) return false;
        auto* lines = control<QListWidget>(list, kSelectListId);
        lines->item(1)->setSelected(true);
        lines->item(2)->setSelected(true);
        return click(list, kSelectOkId);
      },
      // The pair graph, then the five distributions, each closed with a key.
      [&] {
        if (QWidget* graph = openGraphWindow()) {
          pressSpace(graph);
          ++graphsClosed;
          return false;
        }
        return openDialog("KNOPPEN") != nullptr && graphsClosed == 6;
      },
      [&] { return mainTitle(ws) == titleOf(sheet); },
      [&] {
        // A title that a run left, then the window uncovered.
        ws.setWindowTitle(kMainWindow, "Iterations to go: 1");
        QWindow* window = ws.widgetOf(kMainWindow)->windowHandle();
        QExposeEvent expose(QRegion(QRect(QPoint(0, 0), window->size())));
        QCoreApplication::sendEvent(window, &expose);
        return true;
      },
      [&] { return mainTitle(ws) == titleOf(sheet); },
  };
  for (const User::Step& step : quit()) steps.push_back(step);
  User user(steps);
  EXPECT_EQ(WinMain(ws, state), 0);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(graphsClosed, 6);
}

// A pair graph of columns 3 and 5, as the pair run leaves it before opening its window.
void preparePairGraph(AppState& state) {
  std::string reason;
  ASSERT_TRUE(createWorksheet(state.worksheet, 7, 6, reason)) << reason;
  state.worksheet.columnNames[3] = "'Reference";
  state.worksheet.columnNames[5] = "'Analyser";
  const double x[] = {10, 20, 30, 40, 50, 60}, y[] = {12, 19, 33, 41, 48, 95};
  for (int i = 0; i < 6; ++i) {
    state.worksheet.values[3][static_cast<size_t>(i) + 1] = x[i];
    state.worksheet.values[5][static_cast<size_t>(i) + 1] = y[i];
  }
  state.worksheet.lastDataRow = 6;
  state.worksheet.lastLabelledColumn = 5;
  state.layout.plotKind = PlotKind::PairGraph;
  analysePair(state, 3, 5);
  layOutPairGraph(state);
}

// The box of a graph file that cannot be written names the file and the true reason:
// "Disk Full" only when the disk is full.
TEST_F(ProgramTest, GraphFilesThatCannotBeWrittenSayWhy) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_symlink("/dev/full", folder_ / "3_5.PIC");
  struct BoxCase {
    std::string typed;  // the PIC output name
    std::string text;
  };
  const BoxCase cases[] = {
      {folder_.string() + "/MISSING/",
       "Can not write " + (folder_ / "MISSING" / "3_5.PIC").string() +
           ":\nthe folder does not exist"},
      {folder_.string() + "/",
       "Disk Full\n" + (folder_ / "3_5.PIC").string() + ": No space left on device"},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.typed);
    QtWindowSystem ws;
    AppState state;
    preparePairGraph(state);
    state.settings.autoSave = 1;
    std::snprintf(state.settings.picOutputName, sizeof state.settings.picOutputName, "%s",
                  c.typed.c_str());
    std::vector<std::string> texts, titles;
    User user({[&] {
      if (QMessageBox* box = openMessageBox()) {
        texts.push_back(box->text().toStdString());
        titles.push_back(box->windowTitle().toStdString());
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
        return false;
      }
      QWidget* graph = openGraphWindow();
      if (!graph || texts.empty()) return false;
      pressSpace(graph);
      return true;
    }});
    showGraphWindow(ws, state, kNoWindow);
    EXPECT_TRUE(user.done());
    ASSERT_FALSE(texts.empty());
    for (const std::string& text : texts) EXPECT_EQ(text, c.text);
    for (const std::string& title : titles) EXPECT_EQ(title, "Output error");
    EXPECT_EQ(state.flags.stopRequested, 1);
  }
}

// What a started editor writes goes to the null device, not to this program's output.
TEST(QtProgramStart, TheStartedProgramsOutputGoesToTheNullDevice) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtstart").string()));
  const QString script = dir.filePath("editor.sh");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho EDITOR-OUT\necho EDITOR-ERR >&2\n: > started\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // This program's own output and error streams, caught in files while the editor starts.
  const std::string caught = dir.filePath("caught.txt").toStdString();
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  const int sink = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(sink, 0);
  dup2(sink, 1);
  dup2(sink, 2);
  QtWindowSystem ws;
  const int code = ws.startProgram(script.toStdString(), "RESCORR.TMP", dir.path().toStdString());
  QFile started(dir.filePath("started"));
  for (int i = 0; i < 500 && !started.exists(); ++i) QThread::msleep(10);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(sink);
  close(savedOut);
  close(savedErr);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(started.exists());
  QFile text(QString::fromStdString(caught));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QByteArray output = text.readAll();
  EXPECT_FALSE(output.contains("EDITOR-OUT")) << output.toStdString();
  EXPECT_FALSE(output.contains("EDITOR-ERR")) << output.toStdString();
  dir.removeRecursively();
}

}  // namespace
