// The PIC naming rules of the graph window, and how it tells of a file it cannot create.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/results_output.h"
#include "app/graph_window.h"
#include "plot/pic_writer.h"
#include "support/scripted_window_system.h"
#include "support/test_directory.h"

namespace {

struct NameCase {
  std::string path;
  bool autoSave;
  int plotKind;
  std::string composed;  // picOutputName afterwards
  std::string opened;    // the 8.3 name the file is opened under
  bool nameWasEmpty;
  std::string imageFormat = "";  // the picture format the name asks for; empty: PIC
};

const std::string kA64 = std::string(64, 'A');
const std::string kA75 = std::string(75, 'A');

// Expected names worked by hand from the rules; the autoSave rows use columns 3 and 5.
const NameCase kNameCases[] = {
    {"C:\\GRAPHS\\OUT.PIC", true, 10, "C:\\GRAPHS\\3_5.PIC", "C:\\GRAPHS\\3_5.PIC", false},
    {"C:\\GRAPHS\\OUT.PIC", true, 11, "C:\\GRAPHS\\3_5____S.PIC", "C:\\GRAPHS\\3_5____S.PIC",
     false},
    {"C:\\GRAPHS\\OUT.PIC", true, 12, "C:\\GRAPHS\\3_5____I.PIC", "C:\\GRAPHS\\3_5____I.PIC",
     false},
    {"C:\\GRAPHS\\OUT.PIC", true, 13, "C:\\GRAPHS\\3_5____R.PIC", "C:\\GRAPHS\\3_5____R.PIC",
     false},
    {"C:\\GRAPHS\\OUT.PIC", true, 14, "C:\\GRAPHS\\3_5____N.PIC", "C:\\GRAPHS\\3_5____N.PIC",
     false},
    {"C:\\GRAPHS\\OUT.PIC", true, 15, "C:\\GRAPHS\\3_5________.PIC", "C:\\GRAPHS\\3_5_____.PIC",
     false},
    {"C:\\GRAPHS\\", true, 10, "C:\\GRAPHS\\3_5.PIC", "C:\\GRAPHS\\3_5.PIC", false},
    {"GRAPH.PIC", false, 10, "GRAPH.PIC", "GRAPH.PIC", false},
    {"GRAPH.PIC", false, 11, "GRAPH__S.PIC", "GRAPH__S.PIC", false},
    {"GRAPH.PIC", false, 14, "GRAPH__N.PIC", "GRAPH__N.PIC", false},
    // The histogram after a resampling run keeps the long form; the next split cuts it again.
    {"GRAPH__N.PIC", false, 15, "GRAPH__N________.PIC", "GRAPH__N.PIC", false},
    {"GRAPH__N________.PIC", false, 10, "GRAPH__N.PIC", "GRAPH__N.PIC", false},
    {"C:\\GRAPHS\\", false, 10, "C:\\GRAPHS\\noname.PIC", "C:\\GRAPHS\\noname.PIC", true},
    {"", false, 10, "noname.PIC", "noname.PIC", true},
    {"   A:\\X\\G.TXT", false, 10, "A:\\X\\G.PIC", "A:\\X\\G.PIC", false},
    {"/tmp/out/graph", false, 10, "/tmp/out/graph.PIC", "/tmp/out/graph.PIC", false},
    {"C:\\LONGFILENAME.PIC", false, 10, "C:\\LONGFILE.PIC", "C:\\LONGFILE.PIC", false},
    // Only 80 characters count (the dot of ".TXT" is the 81st); the directory keeps 65 and
    // gets its backslash back.
    {"C:\\" + kA75 + "\\B.TXT", false, 10, "C:\\" + kA64 + "\\B.PIC",
     "C:\\" + kA64 + "\\B.PIC", false},
    // Opening cuts only the name part: the long histogram name makes the path 81 characters,
    // and its extension stays whole.
    {"C:\\" + kA75 + "\\B.TXT", false, 15, "C:\\" + kA64 + "\\B________.PIC",
     "C:\\" + kA64 + "\\B_______.PIC", false},
    // A picture format named by the extension is kept, in the case typed; every rule of the
    // name part stays.
    {"C:\\GRAPHS\\OUT.PNG", true, 10, "C:\\GRAPHS\\3_5.PNG", "C:\\GRAPHS\\3_5.PNG", false, "png"},
    {"C:\\GRAPHS\\OUT.SVG", true, 12, "C:\\GRAPHS\\3_5____I.SVG", "C:\\GRAPHS\\3_5____I.SVG",
     false, "svg"},
    {"GRAPH.PDF", false, 15, "GRAPH________.PDF", "GRAPH___.PDF", false, "pdf"},
    {"/tmp/out/graph.png", false, 10, "/tmp/out/graph.png", "/tmp/out/graph.png", false, "png"},
    {"C:\\GRAPHS\\.PNG", false, 10, "C:\\GRAPHS\\noname.PNG", "C:\\GRAPHS\\noname.PNG", true,
     "png"},
    // Other extensions, none, or a PIC name give the Lotus picture.
    {"GRAPH.PIC", false, 10, "GRAPH.PIC", "GRAPH.PIC", false, ""},
    {"GRAPH.JPG", false, 10, "GRAPH.PIC", "GRAPH.PIC", false, ""},
    // The extension counts with its first three letters, as the name part with its first 8.
    {"GRAPH.PNGX", false, 10, "GRAPH.PNG", "GRAPH.PNG", false, "png"},
};

TEST(PicFileName, NamesFollowTheRules) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.path + " kind " + std::to_string(c.plotKind));
    PicFileName name =
        composePicFileName(c.path, c.autoSave, static_cast<PlotKind>(c.plotKind), 3, 5);
    EXPECT_EQ(name.path, c.composed);
    EXPECT_EQ(picOpeningName(name.path), c.opened);
    EXPECT_EQ(name.nameWasEmpty, c.nameWasEmpty);
    EXPECT_EQ(name.imageFormat, c.imageFormat);
    EXPECT_EQ(imageFormatOf(name.path), c.imageFormat);
  }
}

TEST(PicFileName, ColumnNumbersAreDecimal) {
  EXPECT_EQ(composePicFileName("D:\\", true, PlotKind::PairGraph, 255, 254).path,
            "D:\\255_254.PIC");
  EXPECT_EQ(composePicFileName("D:\\", true, PlotKind::Slope, 255, 254).path, "D:\\255_254S.PIC");
  EXPECT_EQ(composePicFileName("D:\\", true, PlotKind::PairGraph, 0, 12).path, "D:\\0_12.PIC");
}

TEST(PicFileName, BuildRewritesTheOptionAndReportsAMissingNameWithTheNameOnDisk) {
  const std::filesystem::path dir = freshTestDirectory("vpicname");
  struct MissingNameCase {
    const char* existing;  // a file already in the folder; empty: none
    const char* shown;     // the name the box gives
    const char* extension;
  };
  for (MissingNameCase c : {MissingNameCase{"", "noname.PIC", ""},
                            MissingNameCase{"NONAME.PIC", "NONAME.PIC", ""},
                            MissingNameCase{"", "noname.PNG", ".PNG"}}) {
    SCOPED_TRACE(c.shown);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (*c.existing) std::ofstream(dir / c.existing) << "old";
    ScriptedWindowSystem ws;
    AnalysisSettings settings;
    PlotLayout layout;
    const std::string typed = dir.string() + "/" + c.extension;
    std::snprintf(settings.picOutputName, sizeof settings.picOutputName, "%s", typed.c_str());
    const std::string host = buildPicFileName(ws, 7, settings, layout);
    EXPECT_EQ(std::string(settings.picOutputName),
              dir.string() + "/noname" + (*c.extension ? c.extension : ".PIC"));
    EXPECT_EQ(host, (dir / c.shown).string());
    ASSERT_EQ(ws.messageBoxes.size(), 1u);
    EXPECT_EQ(ws.messageBoxes[0].owner, 7);
    EXPECT_EQ(ws.messageBoxes[0].text, std::string("Graph file had no name\nSaved as ") + c.shown);
    EXPECT_EQ(ws.messageBoxes[0].title, "Graph saving oblivion");
    EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::Stop);
    EXPECT_EQ(ws.messageBoxes[0].buttons, MessageButtons::Ok);

    // The rewritten name has a name part now: the next paint shows no box.
    EXPECT_EQ(buildPicFileName(ws, 7, settings, layout), host);
    EXPECT_EQ(ws.messageBoxes.size(), 1u);
  }
  std::filesystem::remove_all(dir);
}

TEST(PicFileOpening, AFileThatCannotBeCreatedIsToldWithItsReason) {
  const std::filesystem::path dir = freshTestDirectory("vpicopen");
  ScriptedWindowSystem ws;
  DrawingState state;
  state.picEnabled = 1;
  const std::string missing = (dir / "no such folder" / "GRAPH.PIC").string();
  OutputFailure failure;
  EXPECT_FALSE(picOpen(state, missing, failure));
  EXPECT_EQ(state.picEnabled, 0);
  showOutputFailure(ws, 7, failure);
  ASSERT_EQ(ws.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.messageBoxes[0].owner, 7);
  // The disk is not full, so the box does not say so.
  EXPECT_EQ(ws.messageBoxes[0].text, "Can not write " + missing + ":\nthe folder does not exist");
  EXPECT_EQ(ws.messageBoxes[0].title, "Output error");
  EXPECT_EQ(ws.messageBoxes[0].icon, MessageIcon::Stop);
  EXPECT_EQ(ws.messageBoxes[0].buttons, MessageButtons::Ok);
  std::filesystem::remove_all(dir);
}

}  // namespace
