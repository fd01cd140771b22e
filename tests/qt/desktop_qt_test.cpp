// The desktop program's additions on the real Qt windows, driven offscreen: the menu bar and
// the status line of the main window, options and recent files kept in QSettings across a
// restart with ZELPO.ADJ as it always was, the panel's controls where they always were, the
// Results and Data windows (sorting, hover, copy, Save as), the graph window's menu (undo,
// restore, copy as image and SVG, Save as), and the browser that does not start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/graph_window.h"
#include "app/main_window.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_proc_window.h"
#include "platform/qt/qt_window_system.h"
#include "resources/knoppen_dialog.h"
#include "resources/listselect_dialog.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;
constexpr WindowHandle kMainWindow = 1;

// A user's actions one step at a time; a step that never comes ends the test program.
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
  // A step that opens a modal window does so later (later()), since a timer's own tick does
  // not run again inside a loop that the tick started.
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

QWidget* modal() { return QApplication::activeModalWidget(); }

// Runs what opens a modal window once the step that asks for it has ended.
void later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

QDialog* openDialog(const char* name) {
  if (auto* d = qobject_cast<QDialog*>(modal()))
    return d->objectName() == name && d->isVisible() ? d : nullptr;
  if (modal()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible())
      return d;
  return nullptr;
}

QMessageBox* openMessageBox() {
  auto* box = qobject_cast<QMessageBox*>(modal());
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

QtProcWindow* mainWindow(QtWindowSystem& ws) {
  return static_cast<QtProcWindow*>(ws.widgetOf(kMainWindow));
}

// The action of a menu entry, by its id, in a menu bar or a menu.
QAction* menuAction(const QList<QAction*>& actions, int id) {
  for (QAction* a : actions) {
    if (a->property("menuId").toInt() == id) return a;
    if (a->menu())
      if (QAction* found = menuAction(a->menu()->actions(), id)) return found;
  }
  return nullptr;
}

QWidget* openGraphWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::FramelessWindowHint) && !qobject_cast<QDialog*>(w))
      return w;
  return nullptr;
}

QString settingsFile() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, "velmora", "velmora").fileName();
}

// A file dialog open over everything: the name typed and accepted.
bool saveAs(const fs::path& file) {
  auto* dialog = qobject_cast<QFileDialog*>(modal());
  if (!dialog || !dialog->isVisible()) return false;
  // The name typed whole into the dialog's name field, as a user does.
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (!name) return false;
  name->setText(QString::fromStdString(file.string()));
  QMetaObject::invokeMethod(dialog, "accept");
  return true;
}

// Columns named Sample, Method1 .. Method<n-1>, twelve rows of numbers not on a line.
void writeSheet(const fs::path& path, int columns) {
  Wk1Builder b;
  b.beginningOfFile().range(static_cast<int16_t>(columns - 1), 12);
  for (int c = 0; c < columns; ++c)
    b.labelCell(static_cast<int16_t>(c), 0, c == 0 ? "'Sample" : "'Method" + std::to_string(c));
  for (int r = 1; r <= 12; ++r)
    for (int c = 0; c < columns; ++c)
      b.numberCell(static_cast<int16_t>(c), static_cast<int16_t>(r),
                   c == 0 ? r : r * (1.0 + 0.05 * c) + ((r * 7 + c * 3) % 5) * 0.3);
  b.endOfFile();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.bytes.data()), static_cast<std::streamsize>(b.bytes.size()));
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DesktopQt : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = freshTestDirectory("vqtdesk");
    previous_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder_.string()));
    QSettings(QSettings::IniFormat, QSettings::UserScope, "velmora", "velmora").clear();
  }
  void TearDown() override {
    QDir::setCurrent(previous_);
    fs::remove_all(folder_);
    QSettings(QSettings::IniFormat, QSettings::UserScope, "velmora", "velmora").clear();
  }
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

// Options and the recent file come back after a restart from the settings folder; ZELPO.ADJ
// holds its two lines as before; the panel keeps every control with its id and text.
TEST_F(DesktopQt, OptionsAndRecentFilesSurviveARestart) {
  const fs::path sheet = folder_ / "LAB.WK1";
  writeSheet(sheet, 5);
  {
    QtWindowSystem ws;
    AppState state;
    state.flags.fileToLoad = sheet.string();
    std::vector<User::Step> steps = {[&] {
      QDialog* panel = openDialog("KNOPPEN");
      if (!panel || state.flags.currentFileName != sheet.string()) return false;
      // Every control of the template is there, with its text, and nothing took its id.
      for (const ControlSpec& c : knoppenDialog().controls) {
        if (c.id < 0) continue;
        QWidget* w = control<QWidget>(panel, c.id);
        EXPECT_NE(w, nullptr) << c.id;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) EXPECT_EQ(b->text().toStdString(), c.text);
      }
      QLineEdit* ratio = control<QLineEdit>(panel, PanelId::kVarianceRatio);
      ratio->setText("2.5");
      emit ratio->textEdited("2.5");
      QLineEdit* levels = control<QLineEdit>(panel, PanelId::kDecisionLevels);
      levels->setText("5,10");
      emit levels->textEdited("5,10");
      click(panel, PanelId::kXAxisLog);
      click(panel, PanelId::kPaired);
      // The status line tells what Load did.
      QLabel* status = mainWindow(ws)->statusLine();
      EXPECT_NE(status, nullptr);
      if (status) EXPECT_TRUE(status->text().startsWith("Loaded ")) << status->text().toStdString();
      return true;
    }};
    for (const User::Step& step : quit()) steps.push_back(step);
    User user(steps);
    EXPECT_EQ(WinMain(ws, state), 0);
    EXPECT_TRUE(user.done());
  }
  EXPECT_EQ(fileText(folder_ / "ZELPO.ADJ"), "WRITE.EXE,Editor\r\r\n1,Programstarted\r\r\n");
  const std::string kept = fileText(settingsFile().toStdString());
  EXPECT_NE(kept.find("varianceRatio=2.5"), std::string::npos) << kept;
  EXPECT_NE(kept.find("LAB.WK1"), std::string::npos) << kept;

  // The restart: a new window system and new records; the file from the File menu.
  QtWindowSystem ws;
  AppState state;
  std::string ratioShown, levelsShown;
  bool xLogShown = false, pairedShown = false;
  std::vector<User::Step> steps = {
      [&] {
        QDialog* panel = openDialog("KNOPPEN");
        if (!panel) return false;
        ratioShown = control<QLineEdit>(panel, PanelId::kVarianceRatio)->text().toStdString();
        levelsShown = control<QLineEdit>(panel, PanelId::kDecisionLevels)->text().toStdString();
        xLogShown = control<QCheckBox>(panel, PanelId::kXAxisLog)->isChecked();
        pairedShown = control<QRadioButton>(panel, PanelId::kPaired)->isChecked();
        QMenuBar* bar = mainWindow(ws)->menuBar();
        if (!bar) return false;
        QStringList titles;
        for (QAction* a : bar->actions()) titles << a->text();
        EXPECT_EQ(titles.join('|').toStdString(), "&File|&View|&Help");
        QAction* recent = menuAction(bar->actions(), CommandId::kRecentFile);
        if (!recent) return false;
        EXPECT_TRUE(recent->text().endsWith(QString::fromStdString(sheet.string())));
        recent->trigger();
        return true;
      },
      [&] { return openDialog("KNOPPEN") && state.flags.currentFileName == sheet.string(); },
  };
  for (const User::Step& step : quit()) steps.push_back(step);
  User user(steps);
  EXPECT_EQ(WinMain(ws, state), 0);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(ratioShown, "2.5");
  EXPECT_EQ(levelsShown, "5,10");
  EXPECT_TRUE(xLogShown);
  EXPECT_TRUE(pairedShown);
  EXPECT_EQ(fileText(folder_ / "ZELPO.ADJ"), "WRITE.EXE,Editor\r\r\n2,Programstarted\r\r\n");
}

// Calc All, then View > Results: the table sorts by number, shows the full value on hover,
// copies the selected rows as tab-separated text and saves as CSV; View > Data greys the rows
// the last pair left out.
TEST_F(DesktopQt, TheResultsAndDataWindows) {
  const fs::path sheet = folder_ / "LAB.WK1";
  writeSheet(sheet, 5);
  QtWindowSystem ws;
  AppState state;
  state.flags.fileToLoad = sheet.string();
  int rows = 0;
  QString copied, tip;
  bool sortedByNumber = false;
  int dataRows = 0;
  const fs::path csv = folder_ / "results.csv";
  const auto menu = [&](int id) {
    QAction* a = menuAction(mainWindow(ws)->menuBar()->actions(), id);
    if (!a) return false;
    a->trigger();
    return true;
  };
  std::vector<User::Step> steps = {
      [&] {
        QDialog* panel = openDialog("KNOPPEN");
        return panel && state.flags.dataLoaded && click(panel, PanelId::kNoGraph) &&
               click(panel, CommandId::kCalcAll);
      },
      [&] { return openDialog("KNOPPEN") && !state.desktop.runRows.empty() && menu(CommandId::kViewResults); },
      [&] {
        QDialog* window = openDialog("tableWindow");
        if (!window) return false;
        auto* table = window->findChild<QTableWidget*>("table");
        rows = table->rowCount();
        // Sorted by Pearson's r (column 4), descending: each value at most the one above.
        table->sortItems(4, Qt::DescendingOrder);
        sortedByNumber = true;
        for (int r = 1; r < table->rowCount(); ++r)
          sortedByNumber = sortedByNumber && table->item(r, 4)->text().toDouble() <=
                                                 table->item(r - 1, 4)->text().toDouble() + 1e-4;
        tip = table->item(0, 4)->toolTip();
        table->selectRow(0);
        window->findChild<QPushButton*>("copyRows")->click();
        copied = QGuiApplication::clipboard()->text();
        later([window] { window->findChild<QPushButton*>("saveAs")->click(); });
        return true;
      },
      [&] { return saveAs(csv); },
      [&] {
        QDialog* window = openDialog("tableWindow");
        if (!window) return false;
        window->findChild<QPushButton*>("close")->click();
        return true;
      },
      [&] { return openDialog("KNOPPEN") && menu(CommandId::kViewData); },
      [&] {
        QDialog* window = openDialog("tableWindow");
        if (!window) return false;
        auto* table = window->findChild<QTableWidget*>("table");
        dataRows = table->rowCount();
        EXPECT_TRUE(table->horizontalHeaderItem(2)->text().startsWith("2 Method1"));
        window->findChild<QPushButton*>("close")->click();
        return true;
      },
  };
  for (const User::Step& step : quit()) steps.push_back(step);
  User user(steps);
  EXPECT_EQ(WinMain(ws, state), 0);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(rows, 10);  // the pairs of five columns
  EXPECT_TRUE(sortedByNumber);
  EXPECT_GT(tip.size(), 6) << "the full value on hover";
  EXPECT_TRUE(copied.startsWith("Pair\tX\tY\tn\trp\t")) << copied.toStdString();
  EXPECT_EQ(copied.count('\n'), 2);
  EXPECT_TRUE(fileText(csv).rfind("Pair,X,Y,n,rp,", 0) == 0) << fileText(csv);
  EXPECT_EQ(dataRows, 13);  // the label row and twelve rows of numbers
}

// The graph window's menu: a right click deletes, Undo puts the point back, Restore all every
// one; Copy puts the graph on the clipboard as an image and as SVG; Save as writes a PNG; the
// menu's button takes no key, and a key still closes the window.
TEST_F(DesktopQt, TheGraphWindowsMenu) {
  const fs::path sheet = folder_ / "LAB.WK1";
  writeSheet(sheet, 3);
  QtWindowSystem ws;
  AppState state;
  state.flags.fileToLoad = sheet.string();
  state.worksheet.selection.assign(8, 0);
  const fs::path png = folder_ / "graph.png";
  int countBefore = 0, countAfterDelete = 0, countAfterUndo = 0, countAfterRestore = 0;
  bool image = false, svg = false, buttonTakesNoKeys = false;
  QWidget* graph = nullptr;
  // A right click on the first kept pair, where the last paint put it.
  const auto rightClickFirst = [&] {
    const PlotLayout& l = state.layout;
    const double wx = l.plotLeft + (state.sample.pointX[0] - l.xMin) / (l.xMax - l.xMin) * l.plotWidth;
    const double wy = l.plotBottom + (l.yMax - state.sample.pointY[0]) / (l.yMax - l.yMin) * l.plotHeight;
    const double ratio = graph->devicePixelRatioF();
    const QPointF at(wx / 10000 * state.drawing.outputWidth / ratio,
                     wy / 10000 * state.drawing.outputHeight / ratio);
    QWidget* target = graph;
    later([target, at] {
      QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton,
                        Qt::RightButton, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
    });
  };
  const auto deleted = [&] {
    if (QMessageBox* box = openMessageBox()) {
      EXPECT_EQ(box->windowTitle().toStdString(), "Point will be deleted");
      box->button(QMessageBox::Ok)->click();
    }
    return state.sample.pointCount == countBefore - 1;
  };
  const auto graphMenu = [&](int id) {
    auto* window = static_cast<QtProcWindow*>(graph);
    if (!window || !window->menuButton()) return false;
    QAction* a = menuAction(window->menuButton()->menu()->actions(), id);
    if (!a) return false;
    later([a] { a->trigger(); });
    return true;
  };
  std::vector<User::Step> steps = {
      [&] {
        QDialog* panel = openDialog("KNOPPEN");
        if (!panel || !state.flags.dataLoaded) return false;
        state.worksheet.selection[0] = 1;
        state.worksheet.selection[1] = 2;
        return click(panel, CommandId::kCalculate);
      },
      [&] {
        graph = openGraphWindow();
        if (!graph || !static_cast<QtProcWindow*>(graph)->menuButton()) return false;
        buttonTakesNoKeys = static_cast<QtProcWindow*>(graph)->menuButton()->focusPolicy() == Qt::NoFocus;
        countBefore = state.sample.pointCount;
        rightClickFirst();
        return true;
      },
      [&] {
        if (!deleted()) return false;
        countAfterDelete = state.sample.pointCount;
        return graphMenu(GraphCommand::kUndo);
      },
      [&] {
        if (state.sample.pointCount != countBefore) return false;
        countAfterUndo = state.sample.pointCount;
        return graphMenu(GraphCommand::kCopy);
      },
      [&] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!data || !data->hasFormat("image/svg+xml")) return false;
        image = data && data->hasImage() && !qvariant_cast<QImage>(data->imageData()).isNull();
        svg = data && data->data("image/svg+xml").startsWith("<?xml");
        return graphMenu(GraphCommand::kSaveAs);
      },
      [&] { return saveAs(png); },
      [&] {
        if (!fs::exists(png)) return false;
        rightClickFirst();
        return true;
      },
      [&] { return deleted() && graphMenu(GraphCommand::kRestoreAll); },
      [&] {
        if (state.sample.pointCount != countBefore) return false;
        countAfterRestore = state.sample.pointCount;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(graph, &press);
        return true;
      },
  };
  for (const User::Step& step : quit()) steps.push_back(step);
  User user(steps);
  EXPECT_EQ(WinMain(ws, state), 0);
  EXPECT_TRUE(user.done());
  EXPECT_EQ(countAfterDelete, countBefore - 1);
  EXPECT_EQ(countAfterUndo, countBefore);
  EXPECT_EQ(countAfterRestore, countBefore);
  EXPECT_TRUE(image);
  EXPECT_TRUE(svg);
  EXPECT_TRUE(buttonTakesNoKeys);
  EXPECT_EQ(fileText(png).substr(1, 3), "PNG");
}

// The browser is started through xdg-open, whose exit status tells whether it started.
TEST(QtBrowser, AnOpenerThatFailsIsReported) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtbrowser").string()));
  const QByteArray path = qgetenv("PATH");
  for (const int exitCode : {0, 3}) {
    SCOPED_TRACE(exitCode);
    QFile opener(dir.filePath("xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
    opener.write(QByteArray("#!/bin/sh\n: > \"$1.opened\"\nexit ") + QByteArray::number(exitCode) + "\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
    QtWindowSystem ws;
    const std::string page = dir.filePath("report.html").toStdString();
    EXPECT_EQ(ws.openInBrowser(page), exitCode == 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(page) + ".opened"));
    QFile::remove(QString::fromStdString(page) + ".opened");
  }
  qputenv("PATH", path);
  dir.removeRecursively();
}

}  // namespace
