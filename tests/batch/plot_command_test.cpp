// velmora-batch plot, run as a program on generated worksheets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/pair_pipeline.h"
#include "app/graph_window.h"
#include "support/scripted_window_system.h"
#include "support/wk1_builder.h"
#include "worksheet/wk1_reader.h"
#include "support/test_directory.h"
#include "batch_runner.h"

namespace {

namespace fs = std::filesystem;

class PlotCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("vplot");
    // Column 1 "Reference" against column 2 "Analyser" with six pairs; column 3 has only
    // three numbers beside column 1.
    Wk1Builder sheet;
    sheet.beginningOfFile().range(2, 6);
    sheet.labelCell(0, 0, "'Reference").labelCell(1, 0, "'Analyser").labelCell(2, 0, "'Sparse");
    const double x[] = {3.1, 4.5, 5.2, 7.9, 9.4, 12.0};
    const double y[] = {3.3, 4.4, 5.6, 7.5, 9.9, 11.6};
    for (int16_t r = 0; r < 6; ++r) {
      sheet.numberCell(0, static_cast<int16_t>(r + 1), x[r]);
      sheet.numberCell(1, static_cast<int16_t>(r + 1), y[r]);
      if (r < 3) sheet.numberCell(2, static_cast<int16_t>(r + 1), y[r] * 2);
    }
    sheet.endOfFile();
    worksheet_ = (dir_ / "PAIR.WK1").string();
    ASSERT_TRUE(writeBytesToFile(worksheet_, sheet.bytes));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Exit code of velmora-batch with the arguments; errorText() is what it printed on stderr.
  int run(const std::string& arguments) {
    last_ = runBatch(arguments, dir_);
    return last_.exitCode;
  }
  std::string errorText() const { return last_.err; }
  std::string out(const std::string& name) { return (dir_ / name).string(); }

  fs::path dir_;
  BatchRun last_;
  std::string worksheet_;
};

uint32_t bigEndian32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST_F(PlotCommand, PicHasTheHeaderTheDrawingAndTheEndRecord) {
  ASSERT_EQ(run("plot " + worksheet_ + " 1 2 --confidence-bands --out " + out("graph.pic")), 0)
      << errorText();
  std::vector<uint8_t> bytes = readBytesFromFile(out("graph.pic"));
  const std::vector<uint8_t> start = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                      0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06,
                                      0xAC, 0x00, 0x50, 0x00, 0x50, 0xA7, 0x01};
  ASSERT_GT(bytes.size(), 200u);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
  EXPECT_EQ(bytes.back(), 0x60);
  // The column titles are written as texts.
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("Reference"), std::string::npos);
  EXPECT_NE(text.find("Analyser"), std::string::npos);
}

TEST_F(PlotCommand, PicIsByteForByteTheSaveOfAGraphWindowPaint) {
  ASSERT_EQ(run("plot " + worksheet_ + " 1 2 --identity-line --numbered-points --out " +
                out("batch.pic")),
            0)
      << errorText();

  // The same pair in a graph window of 1280 x 960 that saves under the column numbers. On
  // linear axes the PIC depends on the surface only through its extent, so the recording
  // surface of the scripted window stands in for the screen.
  auto state = std::make_unique<AppState>();
  std::string reason;
  ASSERT_TRUE(readWk1File(worksheet_, state->worksheet, reason)) << reason;
  state->settings.numberedPoints = 1;
  state->settings.autoSave = 1;
  std::snprintf(state->settings.picOutputName, sizeof state->settings.picOutputName, "%s/",
                dir_.string().c_str());
  analysePair(*state, 0, 1);
  layOutPairGraph(*state);
  ScriptedWindowSystem ws;
  ws.clientWidth = 1280;
  ws.clientHeight = 960;
  showGraphWindow(ws, *state, 1);
  std::vector<uint8_t> window = readBytesFromFile(out("0_1.PIC"));
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(readBytesFromFile(out("batch.pic")), window);
}

TEST_F(PlotCommand, PngHasTheSignatureAndTheRequestedSize) {
  ASSERT_EQ(run("plot " + worksheet_ + " 1 2 --width 400 --height 300 --out " + out("g.png")), 0)
      << errorText();
  std::vector<uint8_t> bytes = readBytesFromFile(out("g.png"));
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), bytes.begin()));
  EXPECT_EQ(bigEndian32(bytes, 16), 400u);  // IHDR width
  EXPECT_EQ(bigEndian32(bytes, 20), 300u);  // IHDR height
}

TEST_F(PlotCommand, DefaultSizeAndVectorFormats) {
  ASSERT_EQ(run("plot " + worksheet_ + " 1 2 --out " + out("g.PNG")), 0) << errorText();
  std::vector<uint8_t> png = readBytesFromFile(out("g.PNG"));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(bigEndian32(png, 16), 1280u);
  EXPECT_EQ(bigEndian32(png, 20), 960u);

  ASSERT_EQ(run("plot " + worksheet_ + " 1 2 --switch-axes --out " + out("g.svg")), 0);
  std::vector<uint8_t> svg = readBytesFromFile(out("g.svg"));
  EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);

  ASSERT_EQ(run("plot " + worksheet_ + " 1 2 --ticks-out --out " + out("g.pdf")), 0);
  std::vector<uint8_t> pdf = readBytesFromFile(out("g.pdf"));
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + std::min<size_t>(pdf.size(), 5)), "%PDF-");
}

TEST_F(PlotCommand, FewerThanFourPointsGiveAMessageAndExitCode1) {
  EXPECT_EQ(run("plot " + worksheet_ + " 1 3 --out " + out("g.png")), 1);
  EXPECT_NE(errorText().find("at least 4"), std::string::npos);
  EXPECT_FALSE(fs::exists(out("g.png")));
  // The range filter can leave too few as well.
  EXPECT_EQ(run("plot " + worksheet_ + " 1 2 --max-x 5 --out " + out("g.pic")), 1);
  EXPECT_FALSE(fs::exists(out("g.pic")));
}

TEST_F(PlotCommand, UsageErrorsGiveExitCode2) {
  struct UsageCase {
    const char* arguments;
    const char* what;
  };
  const UsageCase cases[] = {
      {"1 4", "a column the worksheet does not have"},
      {"0 2", "column numbers start at 1"},
      {"one 2", "a column that is not a number"},
      {"1 2 --max-x abc", "a limit that is not a number"},
      {"1 2 --regression-line --no-regression-line", "contradicting options"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run("plot " + worksheet_ + " " + c.arguments + " --out " + out("g.png")), 2);
    EXPECT_FALSE(errorText().empty());
    EXPECT_FALSE(fs::exists(out("g.png")));
  }
  EXPECT_EQ(run("plot " + worksheet_ + " 1 2 --out " + out("g.bmp")), 2);
}

TEST_F(PlotCommand, AnUnreadableWorksheetGivesExitCode1) {
  EXPECT_EQ(run("plot " + out("MISSING.WK1") + " 1 2 --out " + out("g.png")), 1);
  EXPECT_NE(errorText().find("MISSING.WK1"), std::string::npos);
}

}  // namespace
