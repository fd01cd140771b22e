#include "plot/bland_altman_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/bias_plot.h"
#include "plot/scatter_plot.h"
#include "stats/agreement/passing_bablok.h"
#include "support/colour_vision.h"
#include "support/recording_surface.h"

namespace {

using Kind = SurfaceOp::Kind;

// Eight pairs whose differences y − x are 1, 3, 2, 0, 2, 4, 1, 3 (bias 2) at means 10..80.
const std::vector<double> kX = {9.5, 18.5, 29, 40, 49, 58, 69.5, 78.5};
// All values are multiples of 0.5, so sums, halves and differences such as (9.5 + 10.5) / 2 = 10
// are exact in binary and can be compared with EXPECT_EQ.
const std::vector<double> kY = {10.5, 21.5, 31, 40, 51, 62, 70.5, 81.5};

class BlandAltmanPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_.xColumn = 1;
    layout_.yColumn = 2;
    state_.outputWidth = 640;
    state_.outputHeight = 480;
    state_.baseTextHeight = 16;
    // Columns 1 and 2 index this list directly, past the entry at 0. The leading quote of a name
    // does not appear in the drawn titles.
    sheet_.columnNames = {" Noname", "'Ref", "'New"};
    graph_ = blandAltmanGraph(kX, kY, settings_);
    prepareBlandAltmanLayout(graph_, settings_, layout_);
  }

  // The device y of a data value against the ranges the axes left.
  int deviceY(double v) const {
    const double world = yToWorld(layout_, static_cast<float>(v));
    // The cast truncates before the subtraction: world 1499 gives 480 - trunc(71.95) = 409, while
    // truncating the difference would give 408.
    return state_.outputHeight - static_cast<int>(state_.outputHeight / 10000.0 * world);
  }

  // The pens of horizontal lines across the whole frame, by the device y they stand at (the
  // frame's own edges, in the axis pen, left out).
  std::vector<std::pair<int, Pen>> frameWideLines() const {
    std::vector<std::pair<int, Pen>> lines;
    Pen pen;
    int fromX = 0, fromY = 0;
    for (const SurfaceOp& op : surface_.ops()) {
      if (op.kind == Kind::SetPen) pen = op.pen;
      // Only MoveTo sets the start, so a LineTo later in a polyline is still measured from the
      // beginning of its path.
      if (op.kind == Kind::MoveTo) {
        fromX = op.x;
        fromY = op.y;
      }
      const int left = static_cast<int>(640 / 10000.0 * layout_.plotLeft);
      const Pen axis{{0, 0, 128}, 1};
      // With plotLeft at 1499 the left edge is trunc(95.9) = 95. Requiring more than 500 units
      // from there drops short strokes that start on the edge.
      if (op.kind == Kind::LineTo && op.y == fromY && fromX == left && op.x > left + 500 &&
          !(pen == axis))
        lines.emplace_back(op.y, pen);
    }
    return lines;
  }

  PlotLayout layout_;
  DrawingState state_;
  Worksheet sheet_;
  AnalysisSettings settings_;
  BlandAltmanGraph graph_;
  RecordingSurface surface_{640, 480};
};

TEST_F(BlandAltmanPlotTest, PlotsMeansAgainstDifferences) {
  EXPECT_EQ(graph_.means.front(), 10.0);
  EXPECT_EQ(graph_.differences[1], 3.0);
  EXPECT_DOUBLE_EQ(graph_.analysis.bias.estimate, 2.0);
  EXPECT_EQ(layout_.plotPointCount, 8);
  // Every line lies inside the y range: from the lowest to 1.05 × the highest.
  EXPECT_FLOAT_EQ(layout_.yMin, static_cast<float>(std::min(0.0, graph_.analysis.lowerLimit.low)));
  EXPECT_FLOAT_EQ(layout_.yMax, static_cast<float>(1.05 * graph_.analysis.upperLimit.high));
  EXPECT_FLOAT_EQ(layout_.xMin, 10.0f);
  // The largest mean is (78.5 + 81.5) / 2 = 80, and 1.05 * 80 = 84.
  EXPECT_FLOAT_EQ(layout_.xMax, 84.0f);
  EXPECT_EQ(layout_.xLog, 0);
}

TEST_F(BlandAltmanPlotTest, LinesAtZeroBiasLimitsAndTheirConfidenceLimits) {
  drawBlandAltmanGraph(surface_, state_, layout_, graph_, settings_, sheet_);
  const BlandAltman& a = graph_.analysis;
  const Pen bias{{0, 0, 255}, 2}, limit{{255, 0, 0}, 2}, zero{{0, 0, 0}, 1}, band{{128, 128, 128}, 1};
  const std::vector<std::pair<double, Pen>> expected = {
      {a.bias.low, band},       {a.bias.high, band},       {a.lowerLimit.low, band},
      {a.lowerLimit.high, band}, {a.upperLimit.low, band}, {a.upperLimit.high, band},
      {0.0, zero},              {a.lowerLimit.estimate, limit}, {a.upperLimit.estimate, limit},
      {a.bias.estimate, bias}};
  const auto lines = frameWideLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].first, deviceY(expected[i].first)) << i;
    EXPECT_EQ(lines[i].second, expected[i].second) << i;
  }
}

// The colours of the lines (and of the legend entries written in them) read on white and
// stay apart for readers with red-green colour blindness: each has a contrast of at least
// 3:1 against white, and every two differ by at least 20 CIEDE2000 units as seen with normal
// vision, protanopia and deuteranopia (about 1 is a just noticeable difference; the old dark
// green and red of the bias and limit lines came to 7.7 and 15.7 without red or green cones).
TEST_F(BlandAltmanPlotTest, LineColoursReadOnWhiteAndStayApartWithoutRedGreen) {
  drawBlandAltmanGraph(surface_, state_, layout_, graph_, settings_, sheet_);
  std::vector<Rgb> colours;
  for (const auto& [y, pen] : frameWideLines())
    if (std::find(colours.begin(), colours.end(), pen.color) == colours.end())
      colours.push_back(pen.color);
  ASSERT_EQ(colours.size(), 4u) << "bias, limits, zero, confidence limits";
  for (const SurfaceOp& text : surface_.opsOf(Kind::Text))
    EXPECT_GE(contrastOnWhite(text.color), 3.0) << text.text;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb a = colours[i];
    EXPECT_GE(contrastOnWhite(a), 3.0) << int(a.r) << "," << int(a.g) << "," << int(a.b);
    for (std::size_t j = i + 1; j < colours.size(); ++j)
      for (const ColourVision vision :
           {ColourVision::Normal, ColourVision::Protanopia, ColourVision::Deuteranopia}) {
        const Rgb b = colours[j];
        EXPECT_GE(colourDifference(seenAs(a, vision), seenAs(b, vision)), 20.0)
            << "vision " << int(vision) << ": " << int(a.r) << "," << int(a.g) << ","
            << int(a.b) << " against " << int(b.r) << "," << int(b.g) << "," << int(b.b);
      }
  }
}

// The measures of the test above against published values: WCAG contrast ratios, CIELAB of
// white and red, the CIEDE2000 test pairs of Sharma, Wu and Dalal, greys that every vision
// sees alike, and the confusion of red and green without red or green cones.
TEST(ColourVision, MeasuresAgreeWithPublishedValues) {
  struct Contrast {
    Rgb colour;
    double ratio;
  } contrasts[] = {
      {{0, 0, 0}, 21.0},      {{255, 255, 255}, 1.0},  {{0x76, 0x76, 0x76}, 4.54},
      {{0x77, 0x77, 0x77}, 4.48}, {{255, 0, 0}, 4.00}, {{0, 0, 255}, 8.59},
      {{0, 255, 255}, 1.25},
  };
  for (const Contrast& c : contrasts) EXPECT_NEAR(contrastOnWhite(c.colour), c.ratio, 0.005);
  const Lab white = cielab({255, 255, 255}), red = cielab({255, 0, 0});
  EXPECT_NEAR(white.l, 100.0, 0.01);
  EXPECT_NEAR(white.a, 0.0, 0.01);
  EXPECT_NEAR(red.l, 53.24, 0.01);
  EXPECT_NEAR(red.a, 80.09, 0.02);
  EXPECT_NEAR(red.b, 67.20, 0.02);
  struct Pair {
    Lab first, second;
    double difference;
  } pairs[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
      {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{22.7233, 20.0904, -46.694}, {23.0331, 14.973, -42.5619}, 2.0373},
  };
  for (const Pair& p : pairs) {
    EXPECT_NEAR(ciede2000(p.first, p.second), p.difference, 1e-4);
    EXPECT_NEAR(ciede2000(p.second, p.first), p.difference, 1e-4);
  }
  const auto normal = [](Rgb c) { return seenAs(c, ColourVision::Normal); };
  for (const ColourVision vision : {ColourVision::Protanopia, ColourVision::Deuteranopia}) {
    for (const Rgb grey : {Rgb{0, 0, 0}, Rgb{128, 128, 128}, Rgb{255, 255, 255}})
      EXPECT_LT(colourDifference(seenAs(grey, vision), normal(grey)), 0.5) << "greys stay";
    EXPECT_GT(colourDifference(normal({0, 128, 0}), normal({255, 0, 0})), 50.0);
    EXPECT_LT(colourDifference(seenAs({0, 128, 0}, vision), seenAs({255, 0, 0}, vision)), 20.0)
        << int(vision);
  }
}

TEST_F(BlandAltmanPlotTest, TitlesAndLegend) {
  drawBlandAltmanGraph(surface_, state_, layout_, graph_, settings_, sheet_);
  const std::vector<std::string> texts = surface_.texts();
  const auto has = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  EXPECT_TRUE(has("Mean of Ref and New"));
  EXPECT_TRUE(has("New - Ref"));
  EXPECT_TRUE(has("Bias "));  // the part before the "=" of the entry
  // The space flag puts a blank where a minus would stand, and the plus flag prints the sign of
  // both limits.
  EXPECT_TRUE(has(formatText("= % 0.4f (%+5.3f <-> %+5.3f)", 2.0, graph_.analysis.bias.low,
                             graph_.analysis.bias.high)));
  EXPECT_TRUE(has("= 8"));  // n
}

TEST_F(BlandAltmanPlotTest, PercentDifferencesOnTheirOwnScale) {
  settings_.percentDifferences = 1;
  const BlandAltmanGraph percent = blandAltmanGraph(kX, kY, settings_);
  EXPECT_EQ(percent.scale, DifferenceScale::Percent);
  EXPECT_DOUBLE_EQ(percent.differences[0], 10.0);  // 100·1/10
  // layout_ still comes from SetUp, which prepared it for plain differences, so only texts are
  // checked after this draw.
  drawBlandAltmanGraph(surface_, state_, layout_, percent, settings_, sheet_);
  const std::vector<std::string> texts = surface_.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "% (New - Ref)/mean"), texts.end());
}

TEST(PairGraphPassingBablokLine, AddsOnlyItsLineAndLegendEntry) {
  // The pair graph with and without the option: the same operations, plus the line and the
  // legend entry at the end of their sections.
  Worksheet sheet;
  sheet.columnNames = {" Noname", "'Ref", "'New"};
  const PassingBablok line = passingBablok(kX, kY);
  PairResult result;
  result.slope = 1.02;
  result.intercept = 1.5;
  result.nPairs = 8;
  result.sumX = 1;
  result.sumY = 1;
  AnalysisSettings settings;
  // Layout, state and surface are built anew in each call, so the two records can differ only
  // through the line pointer.
  const auto draw = [&](bool withLine) {
    PlotLayout layout;
    setStandardGraphStyle(layout, TickDirection::Inside);
    layout.xColumn = 1;
    layout.yColumn = 2;
    layout.xMin = 0;
    layout.xMax = 90;
    layout.yMin = 0;
    layout.yMax = 90;
    layout.plotPointCount = 8;
    DrawingState state;
    state.outputWidth = 640;
    state.outputHeight = 480;
    RecordingSurface surface(640, 480);
    drawPairAnnotations(surface, state, layout, result, settings, sheet,
                        [](const PairResult&, double) { return 0.0; },
                        withLine ? &line : nullptr);
    return surface.ops();
  };
  const std::vector<SurfaceOp> plain = draw(false), withLine = draw(true);
  ASSERT_GT(withLine.size(), plain.size());
  const auto texts = [](const std::vector<SurfaceOp>& ops) {
    std::vector<std::string> t;
    for (const SurfaceOp& op : ops)
      if (op.kind == Kind::Text) t.push_back(op.text);
    return t;
  };
  std::vector<std::string> expectedTexts = texts(plain);
  const std::vector<std::string> lineTexts = texts(withLine);
  EXPECT_NE(std::find(lineTexts.begin(), lineTexts.end(), "P-B a "), lineTexts.end());
  // The magenta pen draws after everything the plain graph drew, before the pen is put back.
  const auto magenta = std::find_if(withLine.begin(), withLine.end(), [](const SurfaceOp& op) {
    return op.kind == Kind::SetPen && op.pen == Pen{{255, 0, 255}, 2};
  });
  ASSERT_NE(magenta, withLine.end());
  // Counting starts at the magenta pen. A line drawn as one stroke would add a single LineTo, so
  // the threshold expects one made of many pieces.
  EXPECT_GT(std::count_if(magenta, withLine.end(), [](const SurfaceOp& op) {
              return op.kind == Kind::LineTo;
            }),
            10);
  EXPECT_EQ(expectedTexts.size() + 2, lineTexts.size());  // head and tail of the new entry
}

// A figure that does not exist shows the substitute "-", never "nan": the Passing-Bablok slope
// of points with every x equal (its line is not drawn either), the trend of two pairs.
TEST(LegendSubstitutes, AFigureThatDoesNotExistShowsTheDash) {
  const auto texts = [](const RecordingSurface& surface) { return surface.texts(); };
  const auto has = [](const std::vector<std::string>& t, const std::string& text) {
    return std::find(t.begin(), t.end(), text) != t.end();
  };
  const auto noNaN = [](const std::vector<std::string>& t) {
    for (std::string text : t) {
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (text.find("nan") != std::string::npos) return false;
    }
    return true;
  };
  Worksheet sheet;
  sheet.columnNames = {" Noname", "'Ref", "'New"};
  AnalysisSettings settings;
  DrawingState state;
  state.outputWidth = 640;
  state.outputHeight = 480;
  {
    // Every x equal: "P-B a = nan" before.
    const std::vector<double> x = {5, 5, 5, 5}, y = {1, 2, 3, 4};
    const PassingBablok line = passingBablok(x, y);
    EXPECT_FALSE(line.defined);
    PairResult result;
    result.slope = 1.0;
    result.nPairs = 4;
    result.sumX = 20;
    result.sumY = 10;
    PlotLayout layout;
    setStandardGraphStyle(layout, TickDirection::Inside);
    layout.xColumn = 1;
    layout.yColumn = 2;
    layout.xMax = layout.yMax = 10;
    RecordingSurface surface(640, 480);
    drawPairAnnotations(surface, state, layout, result, settings, sheet,
                        [](const PairResult&, double) { return 0.0; }, &line);
    const std::vector<std::string> t = texts(surface);
    EXPECT_TRUE(has(t, "-")) << "the P-B entry";
    EXPECT_TRUE(noNaN(t));
    const std::vector<SurfaceOp> ops = surface.ops();
    EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](const SurfaceOp& op) {
                return op.kind == Kind::SetPen && op.pen == Pen{{255, 0, 255}, 2};
              }),
              0)
        << "no Passing-Bablok line";
  }
  {
    // Two pairs: no trend ("Trend p = NAN", "(+NAN, +NAN)" before).
    const std::vector<double> x = {1, 2}, y = {1.5, 2.1};
    settings.decisionLevels[0] = '\0';
    const BlandAltmanGraph graph = blandAltmanGraph(x, y, settings);
    ASSERT_TRUE(graph.analysis.defined);
    PlotLayout layout;
    layout.xColumn = 1;
    layout.yColumn = 2;
    prepareBlandAltmanLayout(graph, settings, layout);
    RecordingSurface surface(640, 480);
    drawBlandAltmanGraph(surface, state, layout, graph, settings, sheet);
    const std::vector<std::string> t = texts(surface);
    EXPECT_TRUE(has(t, "Trend p "));
    EXPECT_TRUE(has(t, "= -"));
    EXPECT_TRUE(noNaN(t));
  }
  {
    // Percentages with a pair whose mean is 0: "nan ( +nan <-> +nan)" and "SD = NAN" before;
    // the pair is left out and the title says so.
    const std::vector<double> x = {-1, 2, 3, 4, 5}, y = {1, 2.5, 3, 4.5, 5.2};
    settings.percentDifferences = 1;
    const BlandAltmanGraph graph = blandAltmanGraph(x, y, settings);
    EXPECT_EQ(graph.means.size(), 4u);
    PlotLayout layout;
    layout.xColumn = 1;
    layout.yColumn = 2;
    prepareBlandAltmanLayout(graph, settings, layout);
    RecordingSurface surface(640, 480);
    drawBlandAltmanGraph(surface, state, layout, graph, settings, sheet);
    const std::vector<std::string> t = texts(surface);
    EXPECT_TRUE(has(t, "Mean of Ref and New (1 pair with mean <= 0 left out)"));
    EXPECT_TRUE(noNaN(t));
  }
}

}  // namespace

namespace {

// The bias graph's lines read on white and stay apart without red-green vision, as the
// Bland-Altman graph's do, and its legend texts read on white.
TEST(BiasPlotColours, LineColoursReadOnWhiteAndStayApartWithoutRedGreen) {
  AnalysisSettings settings;
  std::snprintf(settings.decisionLevels, sizeof settings.decisionLevels, "20,60");
  std::snprintf(settings.allowableBias, sizeof settings.allowableBias, "3,5%%");
  const BiasGraph graph = biasGraph(kX, kY, settings);
  PlotLayout layout;
  layout.xColumn = 1;
  layout.yColumn = 2;
  prepareBiasLayout(graph, settings, layout);
  DrawingState state;
  state.outputWidth = 640;
  state.outputHeight = 480;
  state.baseTextHeight = 16;
  Worksheet sheet;
  sheet.columnNames = {" Noname", "'Ref", "'New"};
  RecordingSurface surface{640, 480};
  drawBiasGraph(surface, state, layout, graph, settings, sheet);
  std::vector<Rgb> colours;
  for (const SurfaceOp& op : surface.ops())
    // The axes (navy) and the points (dark red) keep the pair graph's colours; the rest are
    // the lines.
    if (op.kind == SurfaceOp::Kind::SetPen && op.pen.color != Rgb{0, 0, 128} &&
        op.pen.color != Rgb{128, 0, 0} &&
        std::find(colours.begin(), colours.end(), op.pen.color) == colours.end())
      colours.push_back(op.pen.color);
  ASSERT_GE(colours.size(), 4u) << "bias, band, bounds, zero";
  for (const SurfaceOp& text : surface.opsOf(SurfaceOp::Kind::Text))
    EXPECT_GE(contrastOnWhite(text.color), 3.0) << text.text;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_GE(contrastOnWhite(colours[i]), 3.0) << i;
    for (std::size_t j = i + 1; j < colours.size(); ++j)
      for (const ColourVision vision :
           {ColourVision::Normal, ColourVision::Protanopia, ColourVision::Deuteranopia})
        EXPECT_GE(colourDifference(seenAs(colours[i], vision), seenAs(colours[j], vision)), 20.0)
            << int(colours[i].r) << "," << int(colours[i].g) << "," << int(colours[i].b) << " vs "
            << int(colours[j].r) << "," << int(colours[j].g) << "," << int(colours[j].b)
            << " vision " << static_cast<int>(vision);
  }
}

}  // namespace
