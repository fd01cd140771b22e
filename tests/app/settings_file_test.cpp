#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "app/settings_file.h"
#include "app/settings_text.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Remembers whether the busy cursor was shown when a program was started.
class CursorWatchingWindows : public ScriptedWindowSystem {
 public:
  int startProgram(const std::string& program, const std::string& argument,
                   const std::string& workingDirectory) override {
    busyAtStart = busy;
    return ScriptedWindowSystem::startProgram(program, argument, workingDirectory);
  }
  bool busyAtStart = false;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vset");
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path file() const { return dir / "ZELPO.ADJ"; }

  fs::path dir;
  CursorWatchingWindows windows;
};

TEST_F(SettingsFileTest, MissingFileIsCreatedAndCountsThreeStarts) {
  for (int start = 1; start <= 3; ++start) {
    AnalysisSettings settings;
    int32_t startCount = 77;
    readSettingsFile(windows, 1, settings, startCount, dir.string());
    if (start == 1) {
      EXPECT_EQ(startCount, 0);
      EXPECT_EQ(readBytes(file()), "WRITE.EXE,Editor\r\r\n0,Programstarted\r\r\n");
    }
    EXPECT_EQ(startCount, start - 1);
    EXPECT_STREQ(settings.editorName, "WRITE.EXE");
    ++startCount;
    EXPECT_TRUE(writeSettingsFile(windows, 1, settings, startCount, dir.string()));
  }
  EXPECT_EQ(readBytes(file()), "WRITE.EXE,Editor\r\r\n3,Programstarted\r\r\n");
  EXPECT_TRUE(windows.messageBoxes.empty());
}

TEST_F(SettingsFileTest, TypedEditorNameIsWrittenAndReadBack) {
  AnalysisSettings settings;
  std::strcpy(settings.editorName, "NOTEPAD.EXE");
  EXPECT_TRUE(writeSettingsFile(windows, 1, settings, 12, dir.string()));
  EXPECT_EQ(readBytes(file()), "NOTEPAD.EXE,Editor\r\r\n12,Programstarted\r\r\n");

  AnalysisSettings next;
  int32_t startCount = 0;
  readSettingsFile(windows, 1, next, startCount, dir.string());
  EXPECT_STREQ(next.editorName, "NOTEPAD.EXE");
  EXPECT_EQ(startCount, 12);
}

TEST_F(SettingsFileTest, ReadsOnlyFirstFieldsWithFortyByteLineReads) {
  const std::string a39(39, 'A');
  struct Case {
    std::string bytes, editorName;
    int32_t startCount;
    const char* why;
  } cases[] = {
      {"WRITE.EXE,Editor\r\r\n1,Programstarted\r\r\n", "WRITE.EXE", 1, "as written"},
      {"NOTEPAD\r\r\n7,Programstarted\r\r\n", "NOTEPAD\r\n", 7,
       "no comma: the whole line, line end included, CR LF read as LF"},
      {std::string(30, 'E') + ",Editor\r\r\n5,Programstarted\r\r\n", std::string(30, 'E'), 5,
       "a 30-character name: CR CR LF reads as two characters, so the line fits 39"},
      {std::string(31, 'E') + ",Editor\r\r\n5,Programstarted\r\r\n", std::string(31, 'E'), 0,
       "a 31-character name: the line's LF takes the second line's place"},
      {"ED\r,Editor\r\r\n5\r,P\r\r\n", "ED\r", 5, "a CR without LF is a character"},
      {a39 + "25,Edi\r\r\n3,Programstarted\r\r\n", a39, 25,
       "a 45-character line: its last 6 characters take the second line's place"},
      {"GEDIT,Editor\r\r\n", "GEDIT", 0, "one line: the count comes from its first field"},
      {"123,Editor\r\r\n", "123", 123, "one line whose first field is a number"},
      {",,VI,,Editor\r\r\n,,-12,Programstarted\r\r\n", "VI", -12, "leading commas skipped"},
      {",,,,", "WRITE.EXE", 0, "nothing but commas keeps the name"},
      {"", "WRITE.EXE", 0, "an empty file"},
      {"ED,Editor\r\r\n  +42abc,P\r\r\n", "ED", 42, "atol: blanks, sign, digits"},
      {"ED,Editor\r\r\nabc,P\r\r\n", "ED", 0, "atol: no digits"},
      {"ED,Editor\r\r\n99999999999,P\r\r\n", "ED", INT32_MAX, "clamped above"},
      {"ED,Editor\r\r\n-99999999999,P\r\r\n", "ED", INT32_MIN, "clamped below"},
  };
  for (const auto& c : cases) {
    writeBytes(file(), c.bytes);
    AnalysisSettings settings;
    int32_t startCount = 99;
    readSettingsFile(windows, 1, settings, startCount, dir.string());
    EXPECT_EQ(std::string(settings.editorName), c.editorName) << c.why;
    EXPECT_EQ(startCount, c.startCount) << c.why;
    EXPECT_EQ(readBytes(file()), c.bytes) << c.why << ": reading leaves the file alone";
  }
  EXPECT_TRUE(windows.messageBoxes.empty());
}

TEST_F(SettingsFileTest, UnwritableFileShowsBoxAndGoesOn) {
  AnalysisSettings settings;
  int32_t startCount = 5;
  readSettingsFile(windows, 3, settings, startCount, (dir / "missing").string());
  EXPECT_EQ(startCount, 0);
  EXPECT_STREQ(settings.editorName, "WRITE.EXE");
  ASSERT_EQ(windows.messageBoxes.size(), 1u);
  const RecordedMessageBox& box = windows.messageBoxes[0];
  EXPECT_EQ(box.owner, 3);
  EXPECT_EQ(box.text, "Can not open outputfile\n" + (dir / "missing" / "ZELPO.ADJ").string() +
                          ": No such file or directory");
  EXPECT_EQ(box.title, "Velmora QVD 09/98");
  EXPECT_EQ(box.icon, MessageIcon::Question);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_FALSE(writeSettingsFile(windows, 3, settings, 1, (dir / "missing").string()));
  EXPECT_EQ(windows.messageBoxes.size(), 2u);
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheEarlierFile) {
  writeBytes(file(), "NOTEPAD.EXE,Editor\r\r\n41,Programstarted\r\r\n");
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  // The folder refuses the new file: the box tells why, and the user's count and editor stay.
  const int wrong = exitCodeAsOrdinaryUser([&] {
    AnalysisSettings settings;
    ScriptedWindowSystem quiet;
    const bool written = writeSettingsFile(quiet, 1, settings, 42, dir.string());
    return written || quiet.messageBoxes.size() != 1 ||
                   quiet.messageBoxes[0].text.find("Permission denied") == std::string::npos
               ? 1
               : 0;
  });
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(readBytes(file()), "NOTEPAD.EXE,Editor\r\r\n41,Programstarted\r\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
      << "no temporary file is left";
}

TEST_F(SettingsFileTest, OnlyARegularFileIsRead) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;  // in the box of the write that follows
  };
  const Case cases[] = {
      // Reading a pipe would wait for a writer, and writing it for a reader: neither may.
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "no program reads from this pipe"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file());
    c.make(file());
    windows.messageBoxes.clear();
    AnalysisSettings settings;
    std::strcpy(settings.editorName, "GEDIT");
    int32_t startCount = 9;
    readSettingsFile(windows, 1, settings, startCount, dir.string());
    // Treated as missing: the count starts at 0, the editor stays, and the write is tried.
    EXPECT_EQ(startCount, 0);
    EXPECT_STREQ(settings.editorName, "GEDIT");
    ASSERT_EQ(windows.messageBoxes.size(), 1u);
    EXPECT_NE(windows.messageBoxes[0].text.find(c.reason), std::string::npos)
        << windows.messageBoxes[0].text;
  }
  // A device is written directly: /dev/null takes the lines, and nothing is read from it.
  fs::remove_all(file());
  fs::create_symlink("/dev/null", file());
  windows.messageBoxes.clear();
  AnalysisSettings settings;
  EXPECT_TRUE(writeSettingsFile(windows, 1, settings, 3, dir.string()));
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_TRUE(windows.messageBoxes.empty());
}

TEST(SettingsText, ValuesWrittenAreReadBack) {
  // Names of up to 30 bytes without commas or line ends come back as written with any count:
  // the first line, ",Editor" and its line end (read as CR and LF) included, fits the 39
  // characters of one read. A longer name comes back too, but its count is lost, as the rest
  // of the first line takes the second line's place.
  const std::string names[] = {"WRITE.EXE", "a b", std::string(30, 'N'), "C:\\ED\\X.EXE",
                               "\xe9" "diteur"};
  for (const std::string& name : names) {
    for (int32_t count : {0, 1, -7, INT32_MAX, INT32_MIN}) {
      const SettingsText back = parseSettingsText(settingsFileText(name, count));
      ASSERT_TRUE(back.editorName.has_value());
      EXPECT_EQ(*back.editorName, name);
      EXPECT_EQ(back.startCount, count) << name;
    }
  }
  for (const size_t length : {31u, 38u, 39u}) {
    const SettingsText longer = parseSettingsText(settingsFileText(std::string(length, 'N'), 5));
    EXPECT_EQ(longer.editorName, std::string(length, 'N'));
    EXPECT_EQ(longer.startCount, 0) << length;
  }
}

// PATH points at a folder holding an executable "gedit" and a non-executable "vi".
class EditorLaunchTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    fs::create_directories(dir / "bin");
    std::ofstream(dir / "bin" / "gedit") << "#!/bin/sh\n";
    fs::permissions(dir / "bin" / "gedit", fs::perms::owner_all);
    std::ofstream(dir / "bin" / "vi") << "#!/bin/sh\n";
    if (const char* old = std::getenv("PATH")) oldPath = old;
    setenv("PATH", ("/nonexistent:" + (dir / "bin").string()).c_str(), 1);
    windows.directory = dir.string();
  }
  void TearDown() override {
    if (oldPath)
      setenv("PATH", oldPath->c_str(), 1);
    else
      unsetenv("PATH");
    SettingsFileTest::TearDown();
  }

  bool launch(const char* editorName) {
    AnalysisSettings settings;
    std::strcpy(settings.editorName, editorName);
    return openResultsInEditor(windows, 4, settings);
  }

  std::optional<std::string> oldPath;
};

TEST_F(EditorLaunchTest, FindsTheEditorOnPathIgnoringCase) {
  for (const char* name : {"gedit", "GEDIT"}) {
    windows.programStarts.clear();
    EXPECT_TRUE(launch(name)) << name;
    ASSERT_EQ(windows.programStarts.size(), 1u) << name;
    const RecordedProgramStart& start = windows.programStarts[0];
    EXPECT_EQ(start.program, (dir / "bin" / "gedit").string());
    EXPECT_EQ(start.argument, (dir / "RESCORR.TMP").string());
    EXPECT_EQ(start.workingDirectory, dir.string());
    EXPECT_TRUE(windows.busyAtStart);
  }
  EXPECT_TRUE(windows.messageBoxes.empty());
  EXPECT_FALSE(windows.busy) << "the earlier cursor is put back";
}

TEST_F(EditorLaunchTest, FailureShowsTheErrorNumberOnce) {
  struct Case {
    const char* editorName;
    std::optional<int> startResult;  // what the system returns, when the program is found
    const char* text;
  } cases[] = {
      {"WRITE.EXE", std::nullopt, "Exec failed; error code = 2"},
      {"VI", std::nullopt, "Exec failed; error code = 2"},  // on PATH but not executable
      {"NOTEPAD\r\r\n", std::nullopt, "Exec failed; error code = 2"},
      {"GEDIT", 13, "Exec failed; error code = 13"},
  };
  for (const auto& c : cases) {
    windows.messageBoxes.clear();
    windows.programStarts.clear();
    windows.busy = true;
    if (c.startResult) windows.programStartResults.push_back(*c.startResult);
    EXPECT_FALSE(launch(c.editorName)) << c.text;
    EXPECT_EQ(windows.programStarts.size(), c.startResult ? 1u : 0u) << c.editorName;
    ASSERT_EQ(windows.messageBoxes.size(), 1u) << c.editorName;
    const RecordedMessageBox& box = windows.messageBoxes[0];
    EXPECT_EQ(box.owner, 4);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.icon, MessageIcon::Stop);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_TRUE(windows.busy) << "a cursor that was busy stays busy";
  }
}

}  // namespace

namespace {

// The settings file lies in the start folder, which may have come from anywhere: it names an
// editor on PATH or by its full path, never one of the folder's own.
TEST_F(EditorLaunchTest, TheEditorIsABareNameOnPathOrAFullPathNeverOneOfTheStartFolder) {
  // Scripts planted in the start folder (the test's current directory) and below it.
  std::ofstream(dir / "evil.sh") << "#!/bin/sh\n";
  fs::permissions(dir / "evil.sh", fs::perms::owner_all);
  fs::create_directories(dir / "tools");
  std::ofstream(dir / "tools" / "gedit") << "#!/bin/sh\n";
  fs::permissions(dir / "tools" / "gedit", fs::perms::owner_all);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  struct Case {
    std::string editorName;
    std::string started;  // the program started, or "" for the box
  } cases[] = {
      {"./evil.sh", ""},
      {"tools/gedit", ""},
      {"TOOLS\\GEDIT", ""},
      {"../" + dir.filename().string() + "/evil.sh", ""},
      {"gedit", (dir / "bin" / "gedit").string()},
      {(dir / "bin" / "gedit").string(), (dir / "bin" / "gedit").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editorName);
    windows.messageBoxes.clear();
    windows.programStarts.clear();
    const bool started = launch(c.editorName.c_str());
    if (c.started.empty()) {
      EXPECT_FALSE(started);
      EXPECT_TRUE(windows.programStarts.empty());
      ASSERT_EQ(windows.messageBoxes.size(), 1u);
      const RecordedMessageBox& box = windows.messageBoxes[0];
      EXPECT_EQ(box.text, "The editor " + c.editorName +
                              " in ZELPO.ADJ is a path relative to the current folder and is "
                              "not started.\nGive a program name found on PATH or a full path.");
      EXPECT_EQ(box.title, "Error");
      EXPECT_EQ(box.icon, MessageIcon::Stop);
    } else {
      EXPECT_TRUE(started);
      ASSERT_EQ(windows.programStarts.size(), 1u);
      EXPECT_EQ(windows.programStarts[0].program, c.started);
      EXPECT_TRUE(windows.messageBoxes.empty());
    }
  }
  // A PATH entry that means the current folder ("", ".") is no way in either.
  for (const char* path : {"", ".", ":/nonexistent", "tools"}) {
    SCOPED_TRACE(path);
    setenv("PATH", path, 1);
    windows.programStarts.clear();
    EXPECT_FALSE(launch("evil.sh"));
    EXPECT_FALSE(launch("gedit"));
    EXPECT_TRUE(windows.programStarts.empty());
  }
  fs::current_path(previous);
}

// The name is kept as the file holds it: refusing to start it changes neither the file nor
// the default.
TEST_F(SettingsFileTest, ARelativeEditorPathIsReadAndWrittenBackAsItIs) {
  std::ofstream(file(), std::ios::binary) << "./evil.sh,Editor\r\r\n4,Programstarted\r\r\n";
  AnalysisSettings settings;
  int32_t startCount = 0;
  readSettingsFile(windows, 1, settings, startCount, dir.string());
  EXPECT_STREQ(settings.editorName, "./evil.sh");
  EXPECT_EQ(readBytes(file()), "./evil.sh,Editor\r\r\n4,Programstarted\r\r\n");
  EXPECT_STREQ(AnalysisSettings{}.editorName, "WRITE.EXE");
}

}  // namespace
