#include "platform/qt/qt_window_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "support/test_directory.h"

namespace {

using Kind = WindowMessage::Kind;

WindowMessage message(Kind kind, int id = 0) {
  WindowMessage m;
  m.kind = kind;
  m.id = id;
  return m;
}

// Runs the action once the loop that is running (or the next one) takes its events.
void later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// Messages as a readable log line each; paints and sizes are left out, since the window
// system may deliver them more than once.
std::string describe(const std::string& window, const WindowMessage& m) {
  switch (m.kind) {
    case Kind::Create:
      return window + " create";
    case Kind::Close:
      return window + " close";
    case Kind::Destroy:
      return window + " destroy";
    case Kind::Command:
      return window + " command " + std::to_string(m.id);
    case Kind::KeyDown:
      return window + " key " + std::to_string(m.id);
    case Kind::LeftButtonDown:
      return window + " left " + std::to_string(m.x) + "," + std::to_string(m.y);
    case Kind::RightButtonDown:
      return window + " right " + std::to_string(m.x) + "," + std::to_string(m.y);
    default:
      return "";
  }
}

struct QtWindowSystemTest : ::testing::Test {
  QtWindowSystem ws;
  std::vector<std::string> log;
  void note(const std::string& window, const WindowMessage& m) {
    std::string line = describe(window, m);
    if (!line.empty()) log.push_back(line);
  }
};

TEST_F(QtWindowSystemTest, PostedMessagesWaitForTheCurrentOneAndSentOnesDoNot) {
  WindowHandle main = ws.createMainWindow([&](WindowHandle h, const WindowMessage& m) -> long {
    note("main", m);
    if (m.kind == Kind::Create) ws.postMessage(h, message(Kind::Command, 1));
    if (m.kind == Kind::Command && m.id == 1) {
      ws.postMessage(h, message(Kind::Command, 3));
      long answer = ws.sendMessage(h, message(Kind::Command, 2));
      log.push_back("answer " + std::to_string(answer));
    }
    if (m.kind == Kind::Command && m.id == 3) ws.postQuitMessage(7);
    return m.kind == Kind::Command ? 40 + m.id : 0;
  });
  EXPECT_NE(main, kNoWindow);
  EXPECT_EQ(log, std::vector<std::string>{"main create"}) << "Create comes at once";
  EXPECT_EQ(ws.runMessageLoop(), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"main create", "main command 1", "main command 2",
                                           "answer 42", "main command 3"}));
}

TEST_F(QtWindowSystemTest, AGraphWindowsQuitEndsOnlyItsOwnLoop) {
  WindowHandle graphHandle = kNoWindow;
  WindowProc graph = [&](WindowHandle h, const WindowMessage& m) -> long {
    note("graph", m);
    if (m.kind == Kind::Create) {
      graphHandle = h;
      ws.postMessage(1, message(Kind::Command, 5));
    }
    // The paint that the main window asked for closes the graph.
    if (m.kind == Kind::Paint && log.back() == "main command 5")
      ws.postMessage(h, message(Kind::Close));
    if (m.kind == Kind::Close) ws.destroyWindow(h);
    if (m.kind == Kind::Destroy) ws.postQuitMessage(0);
    return 0;
  };
  WindowHandle main = ws.createMainWindow([&](WindowHandle h, const WindowMessage& m) -> long {
    note("main", m);
    if (m.kind == Kind::Create) ws.postMessage(h, message(Kind::Command, 1));
    if (m.kind == Kind::Command && m.id == 1) {
      ws.showGraphWindow(h, graph);
      log.push_back("graph returned");
      ws.postMessage(h, message(Kind::Command, 2));
    }
    if (m.kind == Kind::Command && m.id == 5) ws.invalidate(graphHandle);
    if (m.kind == Kind::Command && m.id == 2) ws.postQuitMessage(3);
    return 0;
  });
  ASSERT_EQ(main, 1);
  EXPECT_EQ(ws.runMessageLoop(), 3);
  // The graph's own loop also hands the main window its messages.
  EXPECT_EQ(log, (std::vector<std::string>{"main create", "main command 1", "graph create",
                                           "main command 5", "graph close", "graph destroy",
                                           "graph returned", "main command 2"}));
}

TEST_F(QtWindowSystemTest, AGraphWindowCoversTheScreenAndPaintsAtItsClientSize) {
  QSize sized, painted;
  bool fullScreen = false;
  Qt::CursorShape cursor = Qt::BlankCursor;
  ws.showGraphWindow(kNoWindow, [&](WindowHandle h, const WindowMessage& m) -> long {
    if (m.kind == Kind::Size) sized = QSize(m.x, m.y);
    if (m.kind == Kind::Paint) {
      painted = QSize(m.surface->width(), m.surface->height());
      fullScreen = ws.widgetOf(h)->isFullScreen();
      cursor = ws.widgetOf(h)->cursor().shape();
      later([&ws = ws, h] { ws.destroyWindow(h); });
    }
    if (m.kind == Kind::Destroy) ws.postQuitMessage(0);
    return 0;
  });
  QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_TRUE(fullScreen);
  EXPECT_EQ(sized, screen);
  EXPECT_EQ(painted, screen);
  EXPECT_EQ(cursor, Qt::ArrowCursor);
}

TEST_F(QtWindowSystemTest, ClicksKeysAndCloseReachTheGraphWindowAsMessages) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;  // what the user does after a right click
    std::string expected;               // the last message the procedure got
  };
  auto press = [](Qt::MouseButton button, QPoint at) {
    return [=](QWidget* w) {
      QMouseEvent event(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(w, &event);
    };
  };
  auto key = [](int qtKey, const QString& text) {
    return [=](QWidget* w) {
      QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
      QCoreApplication::sendEvent(w, &event);
    };
  };
  const Case cases[] = {
      {"left click", press(Qt::LeftButton, {5, 6}), "graph left 5,6"},
      {"escape", key(Qt::Key_Escape, "\x1b"), "graph key 27"},
      {"enter", key(Qt::Key_Return, "\r"), "graph key 13"},
      {"letter", key(Qt::Key_Q, "q"), "graph key 81"},
      {"close button", [](QWidget* w) { w->close(); }, "graph close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    ws.showGraphWindow(kNoWindow, [&](WindowHandle h, const WindowMessage& m) -> long {
      note("graph", m);
      if (m.kind == Kind::Create) {
        later([&, h] {
          press(Qt::RightButton, {30, 40})(ws.widgetOf(h));
          c.act(ws.widgetOf(h));
        });
      }
      if (m.kind == Kind::LeftButtonDown || m.kind == Kind::KeyDown || m.kind == Kind::Close)
        ws.destroyWindow(h);
      if (m.kind == Kind::Destroy) ws.postQuitMessage(0);
      return 0;
    });
    EXPECT_EQ(log, (std::vector<std::string>{"graph create", "graph right 30,40", c.expected,
                                             "graph destroy"}));
  }
}

TEST_F(QtWindowSystemTest, TheMainWindowStaysWhenItsProcedureDeclinesTheClose) {
  WindowHandle main = ws.createMainWindow([&](WindowHandle, const WindowMessage& m) -> long {
    note("main", m);
    return 0;
  });
  QWidget* widget = ws.widgetOf(main);
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_FALSE(widget->close());
  EXPECT_TRUE(widget->isVisible());
  EXPECT_EQ(log, (std::vector<std::string>{"main create", "main close"}));

  ws.destroyWindow(main);
  EXPECT_EQ(log.back(), "main destroy") << "Destroy comes at once";
  EXPECT_EQ(ws.widgetOf(main), nullptr);
  // A destroyed window gets nothing more.
  ws.postMessage(main, message(Kind::Command, 9));
  EXPECT_EQ(ws.sendMessage(main, message(Kind::Command, 9)), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(log.back(), "main destroy");
}

TEST_F(QtWindowSystemTest, AQuitEndsTheInnermostLoopRunningWhenItsTurnComes) {
  ws.postQuitMessage(4);
  EXPECT_EQ(ws.runMessageLoop(), 4);

  // Posted just before a nested loop starts, the quit ends that loop, not the one around it.
  int nested = -1;
  ws.createMainWindow([&](WindowHandle h, const WindowMessage& m) -> long {
    if (m.kind == Kind::Create) ws.postMessage(h, message(Kind::Command, 1));
    if (m.kind == Kind::Command && m.id == 1) {
      ws.postQuitMessage(9);
      nested = ws.runMessageLoop();
      ws.postMessage(h, message(Kind::Command, 2));
    }
    if (m.kind == Kind::Command && m.id == 2) ws.postQuitMessage(3);
    return 0;
  });
  EXPECT_EQ(ws.runMessageLoop(), 3);
  EXPECT_EQ(nested, 9);
}

TEST_F(QtWindowSystemTest, TitlesPicturesAndTheIconShowOnTheMainWindow) {
  const std::string blueSvg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
      "<rect width='10' height='10' fill='#0000ff'/></svg>";
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  EXPECT_TRUE(ws.registerPicture("ZelpoBmp", blueSvg));
  EXPECT_TRUE(ws.registerPicture("zelpo", png.toStdString()));
  EXPECT_FALSE(ws.registerPicture("broken", "no picture at all"));

  WindowHandle main = ws.createMainWindow([&](WindowHandle h, const WindowMessage& m) -> long {
    if (m.kind == Kind::Paint) {
      // A third of the width, two thirds of the height.
      ws.drawPicture(h, "ZELPOBMP", m.surface->width() / 3, m.surface->height() * 2 / 3);
      ws.setWindowTitle(h, "File:(untitled) Version:Sep 21 1998  S12");
    }
    return 0;
  });
  QWidget* widget = ws.widgetOf(main);
  QImage shown = widget->grab().toImage();
  int w = widget->width(), h = widget->height();
  EXPECT_EQ(widget->windowTitle(), "File:(untitled) Version:Sep 21 1998  S12");
  EXPECT_EQ(shown.pixel(w / 6, h / 3), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(w / 2, h / 3), qRgb(255, 255, 255));
  EXPECT_EQ(shown.pixel(w / 6, h - 2), qRgb(255, 255, 255));
  EXPECT_FALSE(widget->windowIcon().isNull());

  // Outside a paint the picture goes onto what the window shows.
  ws.drawPicture(main, "zelpo", w, h);
  EXPECT_EQ(widget->grab().toImage().pixel(w / 2, h - 2), qRgb(255, 0, 0));
  ws.drawPicture(main, "unknown", w, h);
  EXPECT_EQ(widget->grab().toImage().pixel(w / 2, h - 2), qRgb(255, 0, 0));
}

TEST_F(QtWindowSystemTest, AUtf8PathReadsTheSameInTheTitleAndInAMessageBox) {
  const std::string path = "/home/s\xC3\xA9verine/Gl\xC3\xBC" "cose.WK1";  // séverine, Glücose
  const QString expected = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
  WindowHandle main = ws.createMainWindow([](WindowHandle, const WindowMessage&) { return 0L; });
  ws.setWindowTitle(main, "File:" + path);
  EXPECT_EQ(ws.widgetOf(main)->windowTitle(), "File:" + expected);

  QString boxText, boxTitle;
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxText = box->text();
      boxTitle = box->windowTitle();
      box->accept();
      reader.stop();
    }
  });
  reader.start(10);
  ws.messageBox(main, "Can not read " + path + ":\nthe file has no range record", path,
                MessageIcon::Stop, MessageButtons::Ok);
  EXPECT_EQ(boxText, "Can not read " + expected + ":\nthe file has no range record");
  EXPECT_EQ(boxTitle, expected);

  // A single-byte label that is no UTF-8 keeps every byte, as Latin-1.
  ws.setWindowTitle(main, "Gl\xFC" "cose");
  EXPECT_EQ(ws.widgetOf(main)->windowTitle(), QString::fromLatin1("Gl\xFC" "cose"));
}

TEST_F(QtWindowSystemTest, TheBusyCursorReportsWhatWasBefore) {
  EXPECT_FALSE(ws.setBusyCursor(true));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_TRUE(ws.setBusyCursor(true));
  EXPECT_TRUE(ws.setBusyCursor(false));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(ws.setBusyCursor(false));
}

TEST_F(QtWindowSystemTest, ProgramsStartWithoutAShellOrSayWhyNot) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtexec").string()));
  QString plain = dir.filePath("plain.txt");
  QFile(plain).open(QIODevice::WriteOnly);
  // The started program leaves its argument and working directory in a file.
  QString script = dir.filePath("record.sh");
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\npwd > out.txt\necho \"$1\" >> out.txt\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  struct Case {
    QString program, directory;
    int expected;  // errno values of Linux
  };
  const Case cases[] = {
      {dir.filePath("missing"), dir.path(), 2},
      {plain, dir.path(), 13},
      {dir.path(), dir.path(), 13},
      {script, dir.filePath("no-such-folder"), 2},
      {script, dir.path(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    EXPECT_EQ(
        ws.startProgram(c.program.toStdString(), "RESCORR TMP;$(x)", c.directory.toStdString()),
        c.expected);
  }
  QFile out(dir.filePath("out.txt"));
  for (int i = 0; i < 200 && !(out.exists() && out.size() > 0); ++i) QThread::msleep(10);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(out.readAll()),
            QDir(dir.path()).canonicalPath() + "\nRESCORR TMP;$(x)\n");
  dir.removeRecursively();
}

TEST_F(QtWindowSystemTest, TheCurrentDirectoryAndTheDateComeFromTheSystem) {
  QDir dir(QString::fromStdString(freshTestDirectory("vqtcwd").string()));
  std::string before = ws.currentDirectory();
  ASSERT_TRUE(ws.setCurrentDirectory(dir.path().toStdString()));
  EXPECT_EQ(ws.currentDirectory(), QDir(dir.path()).canonicalPath().toStdString());
  EXPECT_FALSE(ws.setCurrentDirectory(dir.filePath("missing").toStdString()));
  ASSERT_TRUE(ws.setCurrentDirectory(before));

  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  CalendarDate date = ws.today();
  EXPECT_EQ(date.year, local.tm_year + 1900);
  EXPECT_EQ(date.month, local.tm_mon + 1);
  EXPECT_EQ(date.day, local.tm_mday);
  dir.removeRecursively();
}

TEST_F(QtWindowSystemTest, ThePrintDialogProposesTheFileAndACancelGivesNoJob) {
  const QString proposed = QDir::currentPath() + "/Reference_AnalyserA.pdf";
  QStringList fileFields;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
        if (edit->text().endsWith(".pdf")) fileFields << edit->text();
      dialog->close();
      closer.stop();
    }
  });
  closer.start(10);
  EXPECT_EQ(ws.beginPrint(kNoWindow, "Print: Printing", proposed.toStdString()), nullptr);
  // The name field for printing to a file: no home folder, no job name with its colon.
  EXPECT_EQ(fileFields, QStringList{proposed});
}

}  // namespace

// Load's sheet question: the sheets listed with the offered one current; OK takes the line
// chosen, Cancel gives -1.
TEST_F(QtWindowSystemTest, TheSheetQuestionListsTheSheetsAndTakesTheOneChosen) {
  const std::vector<std::string> sheets = {"Notes (hidden)", "Dates", "Second"};
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "OK" : "Cancel");
    QString label, current;
    QStringList items;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      label = dialog->labelText();
      items = dialog->comboBoxItems();
      current = dialog->textValue();
      if (const char* picture = std::getenv("VELMORA_SHEET_DIALOG_PNG"))
        dialog->grab().save(QString::fromUtf8(picture));
      dialog->setTextValue("Second");
      if (accept) dialog->accept(); else dialog->reject();
    });
    const int chosen = ws.chooseSheet(kNoWindow, "/data/study.ods", sheets, 1);
    EXPECT_EQ(chosen, accept ? 2 : -1);
    EXPECT_EQ(label.toStdString(), "study.ods has several sheets. Load which one?");
    EXPECT_EQ(items, (QStringList{"Notes (hidden)", "Dates", "Second"}));
    EXPECT_EQ(current.toStdString(), "Dates");
  }
}
