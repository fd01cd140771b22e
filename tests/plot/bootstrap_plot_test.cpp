/*
 * Feeds drawBootstrapPlot with made-up distributions and checks the recorded operations:
 * percentile marks, titles, ranges, curve and legend. useSamples sets up a sorted sample curve and
 * useHistogram a binned one; either fills the layout and must run before draw, which then rewrites
 * the ranges and style in that layout. Texts are located by counting back from the end of the
 * record, because the number of tick labels before them changes with the ranges. The closing test
 * covers input that is refused with false and leaves the surface untouched.
 */
#include "plot/bootstrap_plot.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/recording_surface.h"

namespace {

using Kind = SurfaceOp::Kind;

class BootstrapPlotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.outputWidth = 640;
    state_.outputHeight = 480;
    sheet_.columnNames = {" Noname", "'Weight", "\"Height"};
    layout_.xColumn = 1;
    layout_.yColumn = 2;
    result_.nPairs = 25;
  }

  // n sorted values 0, 1, ..., n - 1, so a mark's value is its index.
  void useSamples(int kind, int n) {
    layout_.plotKind = static_cast<PlotKind>(kind);
    // plotPointCount is the index of the last value: n values give n - 1 lines.
    layout_.plotPointCount = n - 1;
    layout_.distributionValues.resize(static_cast<size_t>(n));
    std::iota(layout_.distributionValues.begin(), layout_.distributionValues.end(), 0.0);
    settings_.iterations = static_cast<int16_t>(n);
  }

  void useHistogram() {
    layout_.plotKind = PlotKind::Histogram;
    layout_.plotPointCount = 100;
    // The curve runs over entries 0 to 100, one more than the 100 bins, so entry 100 has to exist
    // and stays 0. The bins hold i % 7, at most 6.
    layout_.distributionValues.assign(105, 0.0);
    for (size_t i = 0; i < 100; ++i) layout_.distributionValues[i] = static_cast<double>(i % 7);
  }

  bool draw() {
    return drawBootstrapPlot(surface_, state_, layout_, settings_, perturbation_, result_, sheet_);
  }

  std::vector<std::string> textsFrom(size_t first) const {
    // first must not exceed the number of texts; a caller's texts.size() - k would wrap round if
    // fewer were recorded.
    const auto all = surface_.texts();
    return {all.begin() + static_cast<long>(first), all.end()};
  }

  RecordingSurface surface_{640, 480, 16};
  DrawingState state_;
  PlotLayout layout_;
  AnalysisSettings settings_;
  Perturbation perturbation_;
  PairResult result_;
  Worksheet sheet_;
};

TEST_F(BootstrapPlotTest, MarksStandAtThe95_50And5PercentIndices) {
  struct Case {
    int n;
    const char* mark95;
    const char* mark50;
    const char* mark5;
  };
  // The 95 % index is trunc(n * 0.95 - 1) with the double nearest 0.95 (just below it) in
  // extended precision: 0.95 n - 2 for multiples of 20.
  const Case cases[] = {
      {200, "95% perc = 188", "50% perc = 99", " 5% perc = 9"},
      {21, "95% perc = 18", "50% perc = 9", " 5% perc = 0"},
      {2500, "95% perc = 2373", "50% perc = 1249", " 5% perc = 124"},
      {40, "95% perc = 36", "50% perc = 19", " 5% perc = 1"},
  };
  // The other two marks fit trunc(n * 0.5 - 1) and trunc(n * 0.05 - 1): 21 values give trunc(9.5)
  // = 9 and trunc(0.05) = 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    surface_.clear();
    useSamples(11, c.n);
    ASSERT_TRUE(draw());
    const auto texts = surface_.texts();
    ASSERT_GE(texts.size(), 10u);
    // Each legend text is recorded as a head and a tail from the "=" on, so the count is 1 + 3 + 2
    // * 2 = 8.
    const size_t title = texts.size() - 8;  // the title line, three marks, two legend texts
    EXPECT_EQ(texts[title], "X: Weight <> Y: Height");
    EXPECT_EQ(texts[title + 1], c.mark95);
    EXPECT_EQ(texts[title + 2], c.mark50);
    EXPECT_EQ(texts[title + 3], c.mark5);
  }
}

TEST_F(BootstrapPlotTest, SampleKindsHaveTheirTitlesRangesAndTexts) {
  const char* const yTitles[] = {"Slope", "Intercept", "Pearson correlation",
                                 "Spearman correlation"};
  for (int kind = 11; kind <= 14; ++kind) {
    SCOPED_TRACE(kind);
    surface_.clear();
    useSamples(kind, 200);
    ASSERT_TRUE(draw());
    // 0.01..1 is ticked 0.0 .. 1.0; the values 0..199 become 0..200 in steps of 50.
    EXPECT_FLOAT_EQ(layout_.xMin, 0);
    EXPECT_FLOAT_EQ(layout_.xMax, 1);
    EXPECT_FLOAT_EQ(layout_.yMin, 0);
    EXPECT_FLOAT_EQ(layout_.yMax, 200);
    EXPECT_EQ(layout_.plotLeft, 1499);
    EXPECT_EQ(layout_.yTickCount, 5);
    const auto texts = surface_.opsOf(Kind::Text);
    const size_t titles = texts.size() - 10;
    EXPECT_EQ(texts[titles].text, "Percentiel");
    EXPECT_EQ(texts[titles].align, 8);
    EXPECT_EQ(texts[titles + 1].text, yTitles[kind - 11]);
    EXPECT_EQ(texts[titles + 1].font.escapement, 900);
    EXPECT_EQ(texts[titles + 2].align, 30);  // the pair's title line, centred
    EXPECT_EQ(texts[titles + 2].font.height, -18);
    EXPECT_EQ(textsFrom(texts.size() - 4),
              (std::vector<std::string>{"No of shoestraps ", "=  200", "No of datapoints ",
                                        "=  25"}));
    // Both legend texts are aligned on their "=" at world x 7500.
    EXPECT_EQ(texts[texts.size() - 1].x, 480);
    // This is the head of the first legend entry, the line above the tail of the second; 640 *
    // 7500 / 10000 = 480 for both.
    EXPECT_EQ(texts[texts.size() - 4].x, 480);
  }
}

TEST_F(BootstrapPlotTest, CurveIsRedMarksGreenAndThePenIsPutBack) {
  useSamples(12, 21);
  const Pen before{{4, 5, 6}, 1};
  surface_.setPen(before);
  ASSERT_TRUE(draw());
  const auto& ops = surface_.ops();
  std::vector<Pen> pens;
  for (const auto& op : ops)
    if (op.kind == Kind::SetPen) pens.push_back(op.pen);
  ASSERT_GE(pens.size(), 4u);
  const Pen red{{255, 0, 0}, 2}, green{{0, 128, 0}, 2};
  // The last three pens are the curve, the marks and the pen put back, so pens set earlier for the
  // axes do not matter.
  EXPECT_EQ(pens[pens.size() - 3], red);
  EXPECT_EQ(pens[pens.size() - 2], green);
  EXPECT_EQ(pens.back(), before);
  // 21 values: a move and 20 lines in red; three marks of a move and a line in green.
  size_t redLines = 0, greenLines = 0;
  for (const auto& op : ops) {
    if (op.kind != Kind::LineTo) continue;
    if (op.pen == red) ++redLines;
    if (op.pen == green) ++greenLines;
  }
  EXPECT_EQ(redLines, 20u);
  EXPECT_EQ(greenLines, 3u);

  surface_.clear();
  layout_.axisColor = 255;
  ASSERT_TRUE(draw());  // the style is reset at every drawing
  for (const auto& op : surface_.opsOf(Kind::LineTo)) EXPECT_NE(op.pen.color, (Rgb{55, 33, 122}));
}

TEST_F(BootstrapPlotTest, HistogramRunsOverFiveTimesThePercentageEachWay) {
  useHistogram();
  // 1820 / (1820 + 180) = 0.91, the 91% in the text below.
  perturbation_.withinOneCv = 1820;
  perturbation_.outsideOneCv = 180;
  ASSERT_TRUE(draw());
  // -50..50 is ticked from -60 to 60 in steps of 20; the highest bin is 6.
  EXPECT_FLOAT_EQ(layout_.xMin, -60);
  EXPECT_FLOAT_EQ(layout_.xMax, 60);
  EXPECT_FLOAT_EQ(layout_.yMin, 0);
  const auto texts = surface_.texts();
  // useHistogram does not set the iterations, so 200 is the default of AnalysisSettings; the 25
  // comes from SetUp.
  EXPECT_EQ(textsFrom(texts.size() - 5),
            (std::vector<std::string>{"within 1*CV:   1820  out:    180 =     91% within",
                                      "No of shoestraps ", "=  200", "No of datapoints ",
                                      "=  25"}));
  EXPECT_EQ(texts[texts.size() - 7], "Coeifficient of Variation");
  EXPECT_EQ(texts[texts.size() - 6], "Number");
  // Bin 50 (deviates 0 to 0.1) is the 50th line of the curve, at x = 0.
  const Pen red{{255, 0, 0}, 2};
  std::vector<SurfaceOp> curve;
  for (const auto& op : surface_.opsOf(Kind::LineTo))
    if (op.pen == red) curve.push_back(op);
  ASSERT_EQ(curve.size(), 100u);
  EXPECT_EQ(curve[49].x, static_cast<int>(0.064 * xToWorld(layout_, 0)));
  // The last point takes the always-empty entry 100: the line comes down to 0 at +50.
  EXPECT_EQ(curve.back().y, 480 - static_cast<int>(0.048 * yToWorld(layout_, 0)));
}

TEST_F(BootstrapPlotTest, ShareWithoutCountedDeviatesIsZero) {
  useHistogram();
  ASSERT_TRUE(draw());
  const auto texts = surface_.texts();
  EXPECT_EQ(texts[texts.size() - 5], "within 1*CV:      0  out:      0 =      0% within");
}

TEST_F(BootstrapPlotTest, EqualSamplesStillGetARange) {
  useSamples(11, 200);
  // The count stays 200, as plotPointCount requires; only the spread goes, and a range without
  // width could not be scaled to the axis.
  layout_.distributionValues.assign(200, 0.75);
  ASSERT_TRUE(draw());
  EXPECT_LT(layout_.yMin, 0.75f);
  EXPECT_GT(layout_.yMax, 0.75f);
}

TEST_F(BootstrapPlotTest, TooFewValuesOrAnotherKindDrawNothing) {
  useSamples(13, 200);
  // plotPointCount is still 199, so 200 values are needed and one is missing.
  layout_.distributionValues.resize(199);
  EXPECT_FALSE(draw());
  useSamples(13, 19);
  EXPECT_FALSE(draw());
  useSamples(10, 200);
  EXPECT_FALSE(draw());
  useHistogram();
  // Entry 100 is missing now, though all 100 bins are there.
  layout_.distributionValues.resize(100);
  EXPECT_FALSE(draw());
  // The surface is not cleared between the calls, so this one check covers all four.
  EXPECT_TRUE(surface_.ops().empty());
}

}  // namespace
