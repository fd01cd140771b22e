// The window system of velmora-batch, called directly: each command's answers as data.
#include "batch/batch_window_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/listselect_dialog.h"

namespace {

TEST(BatchWindowSystem, MessageBoxesGoToStderrOnOneLineAndAreAnswered) {
  auto state = std::make_unique<AppState>();
  BatchWindowSystem ws(*state);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ws.messageBox(kNoWindow, "Cannot open:\nA.WK1\nTry again", "Load", MessageIcon::Stop,
                          MessageButtons::Ok),
            MessageResult::Ok);
  EXPECT_EQ(ws.messageBox(kNoWindow, "Sure?", "Question", MessageIcon::Question,
                          MessageButtons::YesNo),
            MessageResult::Yes);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "velmora-batch: Load: Cannot open: A.WK1; Try again\n"
            "velmora-batch: Question: Sure?\n");
  EXPECT_TRUE(ws.failed()) << "an OK box tells of a failure";
  EXPECT_FALSE(ws.outputFailed());
}

// A selection list that shows the lines and tells which of them are selected on OK.
struct ListRun {
  std::vector<bool> selected;
  int result = 0;
};

ListRun runList(BatchWindowSystem& ws) {
  auto run = std::make_shared<ListRun>();
  run->result = ws.runModalDialog(
      kNoWindow, listSelectDialog(), [run](DialogControls& controls, const DialogMessage& m) {
        if (m.kind == DialogMessage::Kind::InitDialog) {
          for (const char* line : {"  1 Glucose", "  2 Analyser A", " 12 Analyser B"})
            controls.addListLine(kSelectListId, line);
        } else if (m.kind == DialogMessage::Kind::Command && m.id == kSelectOkId) {
          for (int i = 0; i < 3; ++i)
            run->selected.push_back(controls.isListLineSelected(kSelectListId, i));
          controls.endDialog(7);
        }
        return 1;
      });
  return *run;
}

TEST(BatchWindowSystem, TheSelectionListIsAnsweredWithTheGivenColumns) {
  auto state = std::make_unique<AppState>();
  BatchAnswers answers;
  answers.listColumns = std::vector<int>{12, 1};
  BatchWindowSystem ws(*state, answers);
  const ListRun run = runList(ws);
  EXPECT_EQ(run.result, 7);
  EXPECT_EQ(run.selected, (std::vector<bool>{true, false, true}));
}

TEST(BatchWindowSystem, WithoutAnswersNoDialogIsMadeAndNoGraphWindowDoesAnything) {
  auto state = std::make_unique<AppState>();
  BatchWindowSystem ws(*state);
  EXPECT_EQ(runList(ws).result, -1);
  int messages = 0;
  ws.showGraphWindow(kNoWindow, [&](WindowHandle, const WindowMessage&) { return ++messages, 0L; });
  EXPECT_EQ(messages, 0);
  EXPECT_TRUE(ws.graphWindowsSeen());
  std::string svg;
  EXPECT_FALSE(ws.drawSvgPicture(10, 10, [](Surface&) {}, svg));
}

TEST(BatchWindowSystem, AGraphWindowWithoutAPicNameIsOpenedSizedAndClosed) {
  auto state = std::make_unique<AppState>();
  BatchAnswers answers;
  answers.paintsGraphWindows = true;
  answers.graphWidth = 640;
  answers.graphHeight = 480;
  answers.graphFormats = {"pic", "png"};
  BatchWindowSystem ws(*state, answers);
  std::vector<std::string> seen;
  ws.showGraphWindow(kNoWindow, [&](WindowHandle window, const WindowMessage& m) {
    EXPECT_NE(window, kNoWindow);
    switch (m.kind) {
      case WindowMessage::Kind::Create: seen.push_back("create"); break;
      case WindowMessage::Kind::Size:
        seen.push_back("size " + std::to_string(m.x) + "x" + std::to_string(m.y));
        break;
      case WindowMessage::Kind::Close: seen.push_back("close"); break;
      default: seen.push_back("other"); break;
    }
    return 0L;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"create", "size 640x480", "close"}));
  EXPECT_FALSE(ws.graphWindowsSeen()) << "only the graph files are kept";
  EXPECT_TRUE(ws.graphFiles().empty());
}

}  // namespace
