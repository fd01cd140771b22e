#include "plot/axes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/recording_surface.h"

namespace {

using Kind = SurfaceOp::Kind;

TEST(DecomposeDecade, IsOneBelowTheDecadeOfTheValue) {
  struct Case {
    double v;
    int expected;
  };
  // Worked by hand from trunc(log10 |v|) - 1, one less below 1.
  const Case cases[] = {{0, -1},   {5, -1},     {64, 0},   {105, 1},  {-105, 1},
                        {0.5, -2}, {0.002, -4}, {0.01, -4}, {1, -1},   {1e6, 5}};
  for (const Case& c : cases) EXPECT_EQ(decomposeDecade(c.v), c.expected) << c.v;
}

struct TickCase {
  const char* source;  // where the expectation comes from
  float min, max;
  uint8_t log;
  int16_t countBefore;
  std::vector<std::string> labels;  // the labels of the ticks counted
  float newMin, newMax;
  uint8_t logAfter;
};

void PrintTo(const TickCase& c, std::ostream* os) { *os << c.source; }

class TickEdgeCases : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickEdgeCases, GiveTheDocumentedTicksAndRange) {
  const TickCase& c = GetParam();
  TickTable table;
  int16_t count = c.countBefore;
  float lo = c.min, hi = c.max;
  const uint8_t log = computeTicks(table, count, lo, hi, c.log, true);
  EXPECT_EQ(log, c.logAfter);
  ASSERT_EQ(count, static_cast<int16_t>(c.labels.size()));
  for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(table.tickLabels[i], c.labels[i]) << i;
  for (size_t i = c.labels.size(); i < 8; ++i) {
    if (count == c.countBefore && c.labels.size() < 8) break;  // eight ticks did not reach
    EXPECT_EQ(table.tickValues[i], -999) << i;
    EXPECT_EQ(table.tickLabels[i], "") << i;
  }
  EXPECT_FLOAT_EQ(lo, c.newMin);
  EXPECT_FLOAT_EQ(hi, c.newMax);
  if (log) {
    for (size_t i = 0; i < c.labels.size(); ++i)
      EXPECT_NEAR(table.tickValues[i], std::log(std::stod(c.labels[i])), 1e-9) << i;
  }
}

// Every row is an edge case of the tick routine's description, worked through by hand.
INSTANTIATE_TEST_SUITE_P(
    Documented, TickEdgeCases,
    ::testing::Values(
        TickCase{"linear 0..105", 0, 105, 0, 5, {"0", "20", "40", "60", "80", "100", "120"}, 0,
                 120, 0},
        TickCase{"linear 5..64", 5, 64, 0, 5, {"0", "10", "20", "30", "40", "50", "60", "70"},
                 0, 70, 0},
        TickCase{"linear 0..70, the second pass", 0, 70, 0, 8, {"0", "20", "40", "60", "80"}, 0,
                 80, 0},
        TickCase{"linear 12..13.65", 12, 13.65f, 0, 5, {"12.0", "12.5", "13.0", "13.5", "14.0"},
                 12, 14, 0},
        TickCase{"linear -3..7.35", -3, 7.35f, 0, 5, {"-4", "-2", "0", "2", "4", "6", "8"}, -4,
                 8, 0},
        TickCase{"linear 0.002..0.0105", 0.002f, 0.0105f, 0, 5,
                 {"0.002", "0.004", "0.006", "0.008", "0.010", "0.012"}, 0.002f, 0.012f, 0},
        TickCase{"step 2.5 grants a decimal", 0, 14, 0, 5, {"0.0", "2.5", "5.0", "7.5", "10.0",
                 "12.5", "15.0"}, 0, 15, 0},
        TickCase{"lower end on a tick stays", 10, 64, 0, 5, {"10", "20", "30", "40", "50", "60",
                 "70"}, 10, 70, 0},
        TickCase{"log 5..64", 5, 64, 1, 5, {"5", "10", "20", "50", "100"}, 5, 100, 1},
        TickCase{"log 12..13.65", 12, 13.65f, 1, 5, {"10", "20"}, 10, 20, 1},
        TickCase{"log 0.002..0.0105", 0.002f, 0.0105f, 1, 5, {"0.002", "0.005", "0.01", "0.02"},
                 0.002f, 0.02f, 1},
        TickCase{"log 1..1000", 1, 1000, 1, 5, {"1", "10", "100", "1000"}, 1, 1000, 1},
        TickCase{"log 2..200, factor 100: row 1, 3", 2, 200, 1, 5, {"1", "3", "10", "30", "100",
                 "300"}, 1, 300, 1},
        TickCase{"log 0..105 falls back to linear", 0, 105, 1, 5, {"0", "20", "40", "60", "80",
                 "100", "120"}, 0, 120, 0},
        TickCase{"log 0.001..1e6 needs more than eight", 0.001f, 1e6f, 1, 5,
                 {"0.001", "0.01", "0.1", "1", "10"}, 0.001f, 999990, 1},
        // Labels that do not fit the 39 characters of their slot, or would show a tick of
        // the grid as zero, take exponent form; labels that fit stay as they print.
        TickCase{"linear -3e38..3e38: only the 40-character label", -3e38f, 3e38f, 0, 5,
                 {"-3E+38", "-2E+38", "-1E+38", "0", "99999999999999978859343891977453174784",
                  "199999999999999957718687783954906349568",
                  "300000000000000012135895401846682943488"},
                 -3e38f, 3e38f, 0},
        TickCase{"linear 1e-38..6e-38 would all read 0.000", 1e-38f, 6e-38f, 0, 5,
                 {"1E-38", "2E-38", "3E-38", "4E-38", "5E-38", "6E-38"}, 1e-38f, 6e-38f, 0},
        TickCase{"linear 1.22e-38..1.31e-38 with its step's digits", 1.22e-38f, 1.31e-38f, 0,
                 5, {"1.22E-38", "1.24E-38", "1.26E-38", "1.28E-38", "1.3E-38", "1.32E-38"},
                 1.22e-38f, 1.32e-38f, 0},
        TickCase{"log 1.2e-38..5.5e-38", 1.2e-38f, 5.5e-38f, 1, 5,
                 {"1E-38", "2E-38", "5E-38", "0.0000000000000000000000000000000000001"},
                 1e-38f, 1e-37f, 1}),
    [](const ::testing::TestParamInfo<TickCase>& row) {
      std::string name;
      for (const char* p = row.param.source; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Ranges with no room between their ends: the routine ends and shows the value inside a range
// around it.
TEST(TickDegenerateRanges, AreWidenedAroundTheirValue) {
  struct Case {
    const char* what;
    float min, max;
    uint8_t log;
    float value;  // must lie inside the new range
  };
  const Case cases[] = {
      {"all equal", 5, 5, 0, 5},
      {"all zero", 0, 0, 0, 0},
      {"all equal, log", 5, 5, 1, 5},
      {"negative, turned by 1.05", -5, -5.25f, 0, -5},
      {"negative close range turned by 1.05", -5, -4.9f * 1.05f, 0, -4.9f},
      {"ends a hair apart", 1.0f, 1.000001f, 0, 1.0f},
      {"huge equal", 3e38f, 3e38f, 0, 3e38f},
      {"subnormal equal", 1e-44f, 1e-44f, 0, 1e-44f},
  };
  for (const Case& c : cases) {
    TickTable table;
    int16_t count = 5;
    float lo = c.min, hi = c.max;
    computeTicks(table, count, lo, hi, c.log, true);
    EXPECT_LT(lo, hi) << c.what;
    EXPECT_LE(lo, c.value) << c.what;
    EXPECT_GE(hi, c.value) << c.what;
    EXPECT_GE(count, 2) << c.what;
    EXPECT_FALSE(table.tickLabels[0].empty()) << c.what;
  }
}

TEST(TickDegenerateRanges, RangeLeftByDeletingTheLastPointIsTurnedRightSideUp) {
  TickTable table;
  int16_t count = 5;
  float lo = 1e21f, hi = -1.05e21f;
  computeTicks(table, count, lo, hi, 0, true);
  EXPECT_LE(lo, -1.05e21f);
  EXPECT_GE(hi, 1e21f);
  // Repaints start from the rewritten range and keep a proper one.
  computeTicks(table, count, lo, hi, 0, true);
  EXPECT_LT(lo, hi);
}

// Every pair of ends from a spread of magnitudes and signs, in either order and on both kinds
// of axis, ends with a finite, ordered range and a tick count in 1..8; a linear axis covers
// both ends.
TEST(TickSweep, EndsForEveryFiniteFloatPair) {
  const float magnitudes[] = {0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              1e-42f,
                              std::numeric_limits<float>::min(),
                              1e-30f,
                              1e-7f,
                              0.0105f,
                              0.5f,
                              1.0f,
                              1.05f,
                              7.35f,
                              105.0f,
                              65535.0f,
                              1e10f,
                              1e21f,
                              1e30f,
                              std::numeric_limits<float>::max() / 4,
                              std::numeric_limits<float>::max()};
  std::vector<float> values;
  for (float m : magnitudes) {
    values.push_back(m);
    values.push_back(-m);
    values.push_back(std::nextafter(m, std::numeric_limits<float>::max()));
  }
  int cases = 0;
  for (float a : values)
    for (float b : values)
      for (uint8_t log : {uint8_t{0}, uint8_t{1}}) {
        TickTable table;
        int16_t count = 5;
        float lo = a, hi = b;
        const uint8_t logAfter = computeTicks(table, count, lo, hi, log, true);
        ++cases;
        SCOPED_TRACE(testing::Message() << a << " .. " << b << " log " << int(log));
        ASSERT_TRUE(std::isfinite(lo) && std::isfinite(hi));
        EXPECT_LE(lo, hi);
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 8);
        if (!logAfter && a <= b) {
          const float slack = 2e-4f;
          EXPECT_LE(lo, a + std::fabs(a) * slack);
          EXPECT_GE(hi, b - std::fabs(b) * slack);
        }
      }
  EXPECT_EQ(cases, 2 * 54 * 54);
}

// Drawing: a 640 by 480 surface with a 16-unit default font, the standard frame.
class AxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setStandardGraphStyle(layout_, TickDirection::Inside);
    state_.outputWidth = 640;
    state_.outputHeight = 480;
    layout_.xMin = 0;
    layout_.xMax = 105;
    layout_.yMin = 0;
    layout_.yMax = 105;
  }
  std::vector<SurfaceOp> textsWith(uint16_t align) const {
    std::vector<SurfaceOp> out;
    for (const auto& op : surface_.opsOf(Kind::Text))
      if (op.align == align) out.push_back(op);
    return out;
  }
  RecordingSurface surface_{640, 480, 16};
  DrawingState state_;
  PlotLayout layout_;
};

TEST_F(AxesTest, DrawsWhiteAreaAxesTicksLabelsAndRestoresThePen) {
  const Pen before{{9, 9, 9}, 5};
  surface_.setPen(before);
  drawAxes(surface_, state_, layout_);

  const auto polygons = surface_.opsOf(Kind::Polygon);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_TRUE(polygons[0].filled);
  EXPECT_EQ(polygons[0].color, (Rgb{255, 255, 255}));

  // x labels centred, y labels right-aligned; 0..105 gives 0..120 in steps of 20 on both.
  const std::vector<std::string> expected = {"0", "20", "40", "60", "80", "100", "120"};
  std::vector<std::string> xLabels, yLabels;
  for (const auto& op : textsWith(30)) xLabels.push_back(op.text);
  for (const auto& op : textsWith(26)) yLabels.push_back(op.text);
  EXPECT_EQ(xLabels, expected);
  EXPECT_EQ(yLabels, expected);
  EXPECT_FLOAT_EQ(layout_.xMax, 120);
  EXPECT_FLOAT_EQ(layout_.yMax, 120);

  // Every line is drawn with the axis pen: dark blue, width 1.
  for (const auto& op : surface_.opsOf(Kind::LineTo)) EXPECT_EQ(op.pen, (Pen{{0, 0, 128}, 1}));
  EXPECT_EQ(surface_.pen(), before);

  // The x label of 60 stands at world x 5499 (device 351), 24 device units (500 world) below
  // the axis at 1499, its baseline half a cell (8) lower: device y 480 - 47 + 8.
  const SurfaceOp sixty = textsWith(30)[3];
  EXPECT_EQ(sixty.text, "60");
  EXPECT_EQ(sixty.x, 351);
  EXPECT_EQ(sixty.y, 441);
}

// The op after the first label of an axis starts its first tick.
struct TickDirectionCase {
  int direction;
  bool drawn;
  SurfacePoint xFrom, xTo;  // first x tick at world x 1499: length 149
  SurfacePoint yFrom, yTo;  // first y tick at world y 1499: length trunc(7499 * 0.02 * 0.75)
};

TEST_F(AxesTest, TicksPointInwardAcrossOrOutward) {
  const TickDirectionCase cases[] = {
      {0, true, {95, 409}, {95, 401}, {95, 409}, {103, 409}},
      {1, true, {95, 416}, {95, 401}, {88, 409}, {103, 409}},
      {2, true, {95, 409}, {95, 416}, {95, 409}, {88, 409}},
      {3, false, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    surface_.clear();
    SetUp();
    layout_.xTickDirection = static_cast<TickDirection>(c.direction);
    layout_.yTickDirection = static_cast<TickDirection>(c.direction);
    drawAxes(surface_, state_, layout_);
    const auto& ops = surface_.ops();
    for (uint16_t align : {uint16_t{30}, uint16_t{26}}) {
      size_t first = 0;
      while (!(ops[first].kind == Kind::Text && ops[first].align == align)) ++first;
      ASSERT_LT(first + 2, ops.size());
      const SurfacePoint from = align == 30 ? c.xFrom : c.yFrom;
      const SurfacePoint to = align == 30 ? c.xTo : c.yTo;
      SCOPED_TRACE(testing::Message() << "direction " << c.direction << " align " << align);
      if (!c.drawn) {
        EXPECT_NE(ops[first + 2].kind, Kind::LineTo);
        continue;
      }
      EXPECT_EQ(ops[first + 1].kind, Kind::MoveTo);
      EXPECT_EQ((SurfacePoint{ops[first + 1].x, ops[first + 1].y}), from);
      EXPECT_EQ(ops[first + 2].kind, Kind::LineTo);
      EXPECT_EQ((SurfacePoint{ops[first + 2].x, ops[first + 2].y}), to);
    }
  }
}

TEST_F(AxesTest, LogarithmicAxesStandOneTextHeightOffTheFrame) {
  layout_.xMin = layout_.yMin = 1;
  layout_.xMax = layout_.yMax = 1000;
  layout_.xLog = layout_.yLog = 1;
  drawAxes(surface_, state_, layout_);
  EXPECT_EQ(layout_.xLog, 1);
  EXPECT_EQ(layout_.yLog, 1);
  // 16 * 10000 / 480 = 333.3 world units: the x axis at trunc(1499 - 333.3) = 1165 (device y
  // 480 - 55), the y axis at world x 1165 (device x 74).
  const auto& ops = surface_.ops();
  bool xAxis = false, yAxis = false, rightEdgeToBottom = false;
  for (size_t i = 1; i < ops.size(); ++i) {
    const SurfaceOp& a = ops[i - 1];
    const SurfaceOp& b = ops[i];
    if (a.kind != Kind::MoveTo || b.kind != Kind::LineTo) continue;
    if (a.x == 95 && a.y == 425 && b.x == 607 && b.y == 425) xAxis = true;
    if (a.x == 74 && a.y == 409 && b.x == 74 && b.y == 73) yAxis = true;
  }
  for (const auto& op : ops)
    if (op.kind == Kind::LineTo && op.x == 607 && op.y == 409) rightEdgeToBottom = true;
  EXPECT_TRUE(xAxis);
  EXPECT_TRUE(yAxis);
  EXPECT_TRUE(rightEdgeToBottom);
  std::vector<std::string> xLabels;
  for (const auto& op : textsWith(30)) xLabels.push_back(op.text);
  EXPECT_EQ(xLabels, (std::vector<std::string>{"1", "10", "100", "1000"}));
}

TEST_F(AxesTest, PointsStandAgainstTheRangeTheLabelsShow) {
  // The pair run's range 5..64 is labelled 0..70; a second pass of the tick routine would
  // make it 0..80.
  layout_.xMin = 5;
  layout_.xMax = 64;
  layout_.plotPointCount = 1;
  drawAxes(surface_, state_, layout_);
  const auto labels = textsWith(30);
  ASSERT_EQ(labels.back().text, "70");
  surface_.clear();
  drawPoints(surface_, state_, layout_, {70}, {60}, false);
  EXPECT_FLOAT_EQ(layout_.xMax, 70);
  const auto moves = surface_.opsOf(Kind::MoveTo);
  const auto lines = surface_.opsOf(Kind::LineTo);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(lines.size(), 4u);
  // The square's left and right sides lie either side of the label's centre.
  const int centre = (moves[0].x + lines[0].x) / 2;
  EXPECT_NEAR(centre, labels.back().x, 1);
}

TEST_F(AxesTest, PointsWithoutAPlaceOnALogarithmicAxisAreLeftOut) {
  layout_.xMin = 1;
  layout_.xMax = 100;
  layout_.xLog = 1;
  layout_.yMin = 0;
  layout_.yMax = 100;
  layout_.plotPointCount = 4;
  drawPoints(surface_, state_, layout_, {10, 0, -1, 50}, {5, 5, 5, 5}, true);
  EXPECT_EQ(surface_.texts(), (std::vector<std::string>{"1", "4"}));
  // Numbers are centred on their point.
  for (const auto& op : surface_.opsOf(Kind::Text)) EXPECT_EQ(op.align, 30);
}

TEST_F(AxesTest, SquaresUseThePointPenAndThePenIsPutBack) {
  layout_.plotPointCount = 2;
  const Pen before{{1, 2, 3}, 4};
  surface_.setPen(before);
  drawPoints(surface_, state_, layout_, {10, 20, 30}, {10, 20, 30}, false);
  EXPECT_EQ(surface_.opsOf(Kind::MoveTo).size(), 2u);  // plotPointCount, not the array size
  for (const auto& op : surface_.opsOf(Kind::LineTo)) EXPECT_EQ(op.pen, (Pen{{128, 0, 0}, 2}));
  EXPECT_EQ(surface_.pen(), before);
  layout_.axisColor = 255;
  surface_.clear();
  drawPoints(surface_, state_, layout_, {10, 20}, {10, 20}, false);
  for (const auto& op : surface_.opsOf(Kind::LineTo)) EXPECT_EQ(op.pen, (Pen{{55, 33, 122}, 2}));
}

}  // namespace
