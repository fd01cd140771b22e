#include "plot/scatter_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "plot/pic_writer.h"
#include "support/recording_surface.h"
#include "support/test_directory.h"

namespace {

using Kind = SurfaceOp::Kind;

constexpr Pen kRegressionPen{{0, 128, 0}, 2};
constexpr Pen kIdentityPen{{0, 0, 0}, 1};
constexpr Pen kBandPen{{0, 255, 255}, 1};

double noBand(const PairResult&, double) { return 0; }

// Ranges as the axes leave them: x 0..10, y 0..10, on a 640 by 480 surface.
class PairAnnotationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setStandardGraphStyle(layout_, TickDirection::Inside);
    layout_.xColumn = 1;
    layout_.yColumn = 2;
    layout_.xMin = 0;
    layout_.xMax = 10;
    layout_.yMin = 0;
    layout_.yMax = 10;
    state_.outputWidth = 640;
    state_.outputHeight = 480;
    sheet_.columnNames = {" Noname", "'Weight", "\"Height"};
    result_.spearmanP = 0.0123;
    result_.pearsonP = 0.000456;
    result_.nPairs = 25;
    result_.sumX = 40;
    result_.sumY = 50;
    result_.spearmanR = 0.5;
    result_.spearmanLow = 0.1234;
    result_.spearmanHigh = 0.8;
    result_.pearsonR = -0.25;
    result_.pearsonLow = -0.6;
    result_.pearsonHigh = 0.2;
    result_.slope = 1.5;
    result_.slopeLow = 1.2;
    result_.slopeHigh = 1.8;
    result_.intercept = -2;
    result_.interceptLow = -3.5;
    result_.interceptHigh = -0.5;
    result_.pairedP = 0.5;
    result_.wilcoxonP = 1e-5;
    settings_.regressionLine = 0;
    settings_.identityLine = 0;
    settings_.confidenceBands = 0;
  }

  void draw(BandHalfWidth band = noBand) {
    drawPairAnnotations(surface_, state_, layout_, result_, settings_, sheet_, band);
  }

  // The moves and lines of curves drawn with one pen, in order (the move to a text point,
  // followed by its alignment, is not part of a curve).
  std::vector<SurfaceOp> curveOps(const Pen& pen) const {
    const auto& ops = surface_.ops();
    std::vector<SurfaceOp> out;
    std::optional<Pen> current;
    for (size_t i = 0; i < ops.size(); ++i) {
      if (ops[i].kind == Kind::SetPen) current = ops[i].pen;
      const bool textMove = i + 1 < ops.size() && ops[i + 1].kind == Kind::SetTextAlign;
      const bool curve = ops[i].kind == Kind::LineTo || (ops[i].kind == Kind::MoveTo && !textMove);
      if (curve && current == pen) out.push_back(ops[i]);
    }
    return out;
  }

  int deviceX(double x) const { return static_cast<int>(0.064 * xToWorld(layout_, static_cast<float>(x))); }
  int deviceY(double y) const {
    return 480 - static_cast<int>(0.048 * yToWorld(layout_, static_cast<float>(y)));
  }

  RecordingSurface surface_{640, 480, 16};
  DrawingState state_;
  PlotLayout layout_;
  PairResult result_;
  AnalysisSettings settings_;
  Worksheet sheet_;
};

TEST_F(PairAnnotationsTest, TitlesAndLegendInOrderWithTheirFormats) {
  draw();
  // printf semantics worked by hand: "% s" prints the label unchanged, "% 0.4f" gives a blank
  // before a positive value, "%0.3G" drops trailing zeros.
  const std::vector<std::string> expected = {
      "Weight", "Height",
      "Ps ", "= 0.0123",
      "Pp ", "= 0.000456",
      "n ", "= 25",
      "y/x ", "= +1.250",
      "Rs ", "=  0.5000 (+0.1234 <-> +0.8000)",
      "Rp ", "= -0.2500 (-0.6000 <-> +0.2000)",
      "a ", "=  1.5000 (+1.200 <-> +1.800)",
      "b ", "= -2.0000 (-3.500 <-> -0.500)",
      "p Ttest ", "=  0.5",
      "p Wilcoxon ", "=  1E-05",
      "Vary/Varx ", "=  1",
  };
  EXPECT_EQ(surface_.texts(), expected);
  const auto texts = surface_.opsOf(Kind::Text);
  for (const auto& op : texts) EXPECT_EQ(op.color, (Rgb{0, 0, 128})) << op.text;
  // x title bottom-left at (1499, 0); y title rotated, top-left at (0, 1499).
  EXPECT_EQ(texts[0].align, 8);
  EXPECT_EQ(texts[0].font.height, -24);
  EXPECT_EQ(texts[0].x, 95);
  EXPECT_EQ(texts[0].y, 480);
  EXPECT_EQ(texts[1].align, 0);
  EXPECT_EQ(texts[1].font.escapement, 900);
  EXPECT_EQ(texts[1].x, 0);
  EXPECT_EQ(texts[1].y, 409);
  // The "=" of the first column's entries stand above each other at world x 1499.
  for (size_t i = 2; i < 10; ++i) EXPECT_EQ(texts[i].x, 95) << texts[i].text;
  // Right column: rows 9800, 9500 and 8900 (none at 9200).
  EXPECT_EQ(texts[18].x, 544);
  EXPECT_EQ(texts[18].y, 480 - 470 + 8);
  EXPECT_EQ(texts[20].y, 480 - 456 + 8);
  EXPECT_EQ(texts[22].y, 480 - 427 + 8);
}

TEST_F(PairAnnotationsTest, RankCorrelationNotComputedShowsTheSubstitutes) {
  result_.spearmanR = kNotComputedMarker;
  draw();
  const auto texts = surface_.texts();
  ASSERT_EQ(texts.size(), 22u);  // two entries of one part each
  EXPECT_EQ(texts[2], "-");
  EXPECT_EQ(texts[3], "Pp ");
  EXPECT_EQ(texts[8], "= +1.250");
  EXPECT_EQ(texts[9], "    ?    ");
  EXPECT_EQ(texts[10], "Rp ");
}

// Fewer than four kept pairs (after point deletions): only n and the sums belong to this
// pair. The other fields still hold the earlier pair's values (set in SetUp), which must not
// show; nor may the line and the band computed from them.
TEST_F(PairAnnotationsTest, FewerThanFourPairsShowTheSubstitutesAndNoLine) {
  result_.nPairs = 3;
  result_.spearmanP = 0;  // as the statistics set it for so few pairs
  settings_.regressionLine = 1;
  settings_.identityLine = 1;
  settings_.confidenceBands = 1;
  draw([](const PairResult&, double) { return 0.5; });
  const std::vector<std::string> expected = {
      "Weight", "Height",
      "-",                 // Ps
      "-",                 // Pp
      "n ", "= 3",
      "y/x ", "= +1.250",
      "    ?    ",         // Rs
      "    ?    ",         // Rp
      "    ?    ",         // a
      "    ?    ",         // b
      "-",                 // p Ttest
      "-",                 // p Wilcoxon
      "Vary/Varx ", "=  1",
      "X=Y",               // the X=Y line needs no statistics
  };
  EXPECT_EQ(surface_.texts(), expected);
  EXPECT_TRUE(curveOps(kRegressionPen).empty());
  EXPECT_TRUE(curveOps(kBandPen).empty());
  EXPECT_FALSE(curveOps(kIdentityPen).empty());

  // Four pairs are computed ones: the values and the curves are back.
  surface_.clear();
  result_.nPairs = 4;
  draw([](const PairResult&, double) { return 0.5; });
  EXPECT_EQ(surface_.texts()[2], "Ps ");
  EXPECT_EQ(surface_.texts()[13], "= -0.2500 (-0.6000 <-> +0.2000)");
  EXPECT_FALSE(curveOps(kRegressionPen).empty());
  EXPECT_FALSE(curveOps(kBandPen).empty());
}

TEST_F(PairAnnotationsTest, RatioOfSumsWithoutValueIsShownAsADash) {
  result_.sumX = 0;
  result_.sumY = 0;
  draw();
  EXPECT_EQ(surface_.texts()[8], "y/x ");
  EXPECT_EQ(surface_.texts()[9], "= -");
}

// Each entry is one text of at most 79 characters, cut as a whole: with a slope near 1e22
// the line entry formats to 96 characters, of which the label part and the part from "="
// together show the first 79.
TEST_F(PairAnnotationsTest, LongEntriesAreCutToSeventyNineCharactersAsAWhole) {
  result_.slope = 1.234e22;
  result_.slopeLow = -9.87e21;
  result_.slopeHigh = 3.21e22;
  draw();
  const auto texts = surface_.texts();
  ASSERT_EQ(texts.size(), 24u);
  // The whole entry ("a =", then the slope with a blank for its sign), with the doubles'
  // exact decimal values: 1.234e22 is
  // 12339999999999998951424, -9.87e21 is -9870000000000000524288, 3.21e22 is
  // 32099999999999998951424.
  const std::string full =
      "a =  12339999999999998951424.0000 (-9870000000000000524288.000 <-> "
      "+32099999999999998951424.000)";
  ASSERT_EQ(full.size(), 96u);
  EXPECT_EQ(texts[14], "a ");
  EXPECT_EQ(texts[14] + texts[15], full.substr(0, 79));
  for (std::size_t i = 2; i < texts.size(); i += 2) {
    EXPECT_LE(texts[i].size() + texts[i + 1].size(), 79u) << texts[i];
  }
  EXPECT_EQ(texts[17], "= -2.0000 (-3.500 <-> -0.500)") << "short entries stay whole";
}

TEST_F(PairAnnotationsTest, FlatLineIsWalkedOverXWhenItLiesInsideTheRange) {
  settings_.regressionLine = 1;
  result_.slope = 0;
  result_.intercept = 5;
  draw();
  const auto ops = curveOps(kRegressionPen);
  ASSERT_GE(ops.size(), 200u);
  EXPECT_LE(ops.size(), 201u);
  EXPECT_EQ(ops.front().kind, Kind::MoveTo);
  EXPECT_EQ(ops.front().x, deviceX(0));
  for (size_t i = 1; i < ops.size(); ++i) EXPECT_EQ(ops[i].kind, Kind::LineTo);
  for (const auto& op : ops) EXPECT_EQ(op.y, deviceY(5));
  EXPECT_GE(ops.back().x, deviceX(9.95));

  surface_.clear();
  result_.intercept = 12;
  draw();
  EXPECT_TRUE(curveOps(kRegressionPen).empty());
}

TEST_F(PairAnnotationsTest, SteepLineIsWalkedOverYWithoutTheLeftEdgeSample) {
  settings_.regressionLine = 1;
  result_.slope = 2;
  result_.intercept = 0;
  draw();
  const auto ops = curveOps(kRegressionPen);
  // y = 0 gives x = 0 on the left edge, which is left out; the walk starts at y = 0.05.
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().kind, Kind::MoveTo);
  EXPECT_EQ(ops.front().x, deviceX(0.025));
  EXPECT_EQ(ops.front().y, deviceY(0.05));
  EXPECT_GE(ops.size(), 199u);
  EXPECT_LE(ops.size(), 200u);
  EXPECT_EQ(ops.back().x, deviceX(ops.size() == 200u ? 5.0 : 4.975));
}

TEST_F(PairAnnotationsTest, IdentityLineNeedsBothOptionsAndOverlappingRanges) {
  struct Case {
    const char* what;
    int regression, identity;
    float yMin, yMax;
    bool drawn;
  };
  const Case cases[] = {
      {"both options", 1, 1, 0, 10, true},
      {"identity without regression", 0, 1, 0, 10, false},
      {"regression without identity", 1, 0, 0, 10, false},
      {"ranges apart: x 0..10, y 20..30", 1, 1, 20, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    surface_.clear();
    settings_.regressionLine = static_cast<int16_t>(c.regression);
    settings_.identityLine = static_cast<int16_t>(c.identity);
    layout_.yMin = c.yMin;
    layout_.yMax = c.yMax;
    draw();
    const auto ops = curveOps(kIdentityPen);
    const auto texts = surface_.texts();
    const bool label = texts.back() == "X=Y";
    EXPECT_EQ(label, c.drawn);
    EXPECT_EQ(!ops.empty(), c.drawn);
    if (!c.drawn) continue;
    // 200 samples from 0 while below 10, every one drawn; the label at the last of them.
    EXPECT_EQ(ops.size(), 200u);
    EXPECT_EQ(ops.front().x, deviceX(0));
    EXPECT_EQ(ops.front().y, deviceY(0));
    const auto textOps = surface_.opsOf(Kind::Text);
    EXPECT_EQ(textOps.back().x, ops.back().x);
    EXPECT_EQ(textOps.back().align, 24);
    EXPECT_EQ(textOps.back().color, (Rgb{0, 0, 0}));
  }
}

TEST_F(PairAnnotationsTest, LowerBandBelowTheRangeAtBothEndsIsDrawnOverItsMiddle) {
  settings_.confidenceBands = 1;
  result_.slope = 0;
  result_.intercept = 2;
  // Lower band 1 - |x - 5| / 2: visible (>= 0) for x in 3..7; upper band always inside.
  draw([](const PairResult&, double x) { return 1 + 0.5 * std::fabs(x - 5); });
  const auto ops = curveOps(kBandPen);
  size_t secondMove = 0;
  for (size_t i = 1; i < ops.size(); ++i)
    if (ops[i].kind == Kind::MoveTo) secondMove = i;
  ASSERT_GT(secondMove, 0u);
  EXPECT_EQ(ops[0].kind, Kind::MoveTo);
  EXPECT_EQ(ops[0].x, deviceX(0));
  EXPECT_EQ(ops[0].y, deviceY(5.5));
  EXPECT_GE(secondMove, 200u);  // the whole upper band first
  const SurfaceOp& start = ops[secondMove];
  EXPECT_GE(start.x, deviceX(3));
  EXPECT_LE(start.x, deviceX(3.05));
  EXPECT_LE(ops.back().x, deviceX(7));
  EXPECT_GE(ops.back().x, deviceX(6.95));
  // x = 3.00 .. 7.00 in steps of 0.05; the accumulated walk may miss either end by a hair.
  EXPECT_GE(ops.size() - secondMove, 79u);
  EXPECT_LE(ops.size() - secondMove, 81u);
}

TEST_F(PairAnnotationsTest, PensFollowTheOptionsAndThePreviousPenIsPutBack) {
  const Pen before{{7, 7, 7}, 3};
  surface_.setPen(before);
  settings_.regressionLine = 1;
  draw();
  std::vector<Pen> pens;
  for (const auto& op : surface_.opsOf(Kind::SetPen)) pens.push_back(op.pen);
  EXPECT_EQ(pens, (std::vector<Pen>{before, kRegressionPen, kIdentityPen, kBandPen, before}));

  surface_.clear();
  layout_.axisColor = 255;
  settings_.regressionLine = 0;
  draw();
  pens.clear();
  for (const auto& op : surface_.opsOf(Kind::SetPen)) pens.push_back(op.pen);
  const Rgb custom{55, 33, 122};
  EXPECT_EQ(pens, (std::vector<Pen>{{custom, 2}, {custom, 1}, before}));
}

TEST(PairGraph, DrawsFrameThenPointsThenAnnotations) {
  RecordingSurface surface(640, 480, 16);
  DrawingState state;
  state.outputWidth = 640;
  state.outputHeight = 480;
  PlotLayout layout;
  setStandardGraphStyle(layout, TickDirection::Inside);
  layout.xMin = 1;
  layout.xMax = 4 * 1.05f;
  layout.yMin = 2;
  layout.yMax = 8 * 1.05f;
  layout.plotPointCount = 4;
  Worksheet sheet;
  PairSample sample;
  sheet.columnNames = {" A", " B"};
  sample.pointX = {1, 2, 3, 4};
  sample.pointY = {2, 4, 6, 8};
  layout.xColumn = 0;
  layout.yColumn = 1;
  PairResult result;
  result.nPairs = 4;
  result.slope = 2;
  result.sumX = 10;
  result.sumY = 20;
  AnalysisSettings settings;
  drawPairGraph(surface, state, layout, result, settings, sheet, sample, noBand);
  const auto& ops = surface.ops();
  size_t polygon = ops.size(), firstSquare = ops.size(), firstTitle = ops.size();
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind == Kind::Polygon && polygon == ops.size()) polygon = i;
    if (ops[i].kind == Kind::LineTo && ops[i].pen == (Pen{{128, 0, 0}, 2}) &&
        firstSquare == ops.size())
      firstSquare = i;
    if (ops[i].kind == Kind::Text && ops[i].text == "A" && firstTitle == ops.size()) firstTitle = i;
  }
  EXPECT_LT(polygon, firstSquare);
  EXPECT_LT(firstSquare, firstTitle);
  EXPECT_LT(firstTitle, ops.size());
  // 1..4.2 is ticked in steps of 1 up to 5.
  EXPECT_FLOAT_EQ(layout.xMin, 1);
  EXPECT_FLOAT_EQ(layout.xMax, 5);
}

TEST(PairGraph, SurvivesTheRangesLeftAfterDeletingEveryPoint) {
  RecordingSurface surface(640, 480, 16);
  DrawingState state;
  state.outputWidth = 640;
  state.outputHeight = 480;
  PlotLayout layout;
  setStandardGraphStyle(layout, TickDirection::Inside);
  layout.xMin = layout.yMin = 1e21f;
  layout.xMax = layout.yMax = -1.05e21f;
  layout.plotPointCount = 0;
  Worksheet sheet;
  PairSample sample;
  PairResult result;
  result.slope = 1;
  AnalysisSettings settings;
  settings.confidenceBands = 1;
  drawPairGraph(surface, state, layout, result, settings, sheet, sample, noBand);
  EXPECT_LT(layout.xMin, layout.xMax);
  EXPECT_LT(layout.yMin, layout.yMax);
  EXPECT_FALSE(surface.opsOf(Kind::Text).empty());
}

// Splits a PIC file after its 17-byte header into records, each given by its first byte and,
// for a text record, its text; fails on a byte that starts no known record.
struct PicRecord {
  int opcode;
  std::string text;
};

bool parsePic(const std::vector<unsigned char>& bytes, std::vector<PicRecord>& records) {
  size_t i = 17;
  while (i < bytes.size()) {
    const int op = bytes[i++];
    PicRecord record{op, {}};
    if (op == 0xA0 || op == 0xA2 || op == 0xAC) {
      i += 4;
    } else if (op == 0xA7) {
      i += 1;
    } else if (op == 0xA8) {
      ++i;
      while (i < bytes.size() && bytes[i] != 0) record.text += static_cast<char>(bytes[i++]);
      ++i;
    } else if (!(op >= 0xB0 && op <= 0xBF) && op != 0x60) {
      return false;
    }
    records.push_back(record);
  }
  return i == bytes.size();
}

TEST(PairGraph, PicFileCarriesTheSameDrawingInColoursZeroAndOne) {
  const std::filesystem::path dir = freshTestDirectory("vscat");
  const std::string path = (dir / "PAIR.PIC").string();
  RecordingSurface surface(640, 480, 16);
  DrawingState state;
  state.outputWidth = 640;
  state.outputHeight = 480;
  state.picEnabled = 1;
  PlotLayout layout;
  setStandardGraphStyle(layout, TickDirection::Inside);
  layout.xMin = 1;
  layout.xMax = 4.2f;
  layout.yMin = 1;
  layout.yMax = 4.2f;
  layout.plotPointCount = 4;
  Worksheet sheet;
  PairSample sample;
  sheet.columnNames = {" A", " B"};
  sample.pointX = {1, 2, 3, 4};
  sample.pointY = {1, 2, 3, 4};
  layout.yColumn = 1;
  PairResult result;
  result.nPairs = 4;
  result.slope = 1;
  result.sumX = result.sumY = 10;
  AnalysisSettings settings;
  OutputFailure failure;
  ASSERT_TRUE(picOpen(state, path, failure)) << failure.text();
  drawPairGraph(surface, state, layout, result, settings, sheet, sample, noBand);
  ASSERT_TRUE(picClose(state, failure)) << failure.text();
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove_all(dir);

  std::vector<PicRecord> records;
  ASSERT_TRUE(parsePic(bytes, records));
  std::vector<int> colours;
  std::vector<std::string> picTexts;
  size_t moves = 0, draws = 0;
  for (const auto& r : records) {
    if (r.opcode >= 0xB0 && r.opcode <= 0xBF) colours.push_back(r.opcode);
    if (r.opcode == 0xA8) picTexts.push_back(r.text);
    moves += r.opcode == 0xA0;
    draws += r.opcode == 0xA2;
  }
  // White area and black axes, blue titles and legend, black curves.
  EXPECT_EQ(colours, (std::vector<int>{0xBF, 0xB0, 0xB1, 0xB0}));
  EXPECT_EQ(picTexts, surface.texts());
  EXPECT_EQ(moves, surface.opsOf(SurfaceOp::Kind::MoveTo).size());
  EXPECT_EQ(draws, surface.opsOf(SurfaceOp::Kind::LineTo).size());
  EXPECT_EQ(records.back().opcode, 0x60);
  EXPECT_EQ(picTexts.back(), "X=Y");
}

}  // namespace
