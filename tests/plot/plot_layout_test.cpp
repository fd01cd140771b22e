/*
 * Checks the path from data values to what is drawn. xToWorld and yToWorld turn data into a
 * 10000-unit world, and the drawing calls scale world points to the size held in DrawingState,
 * turning y over because device y grows downwards. The state also carries position, colours and
 * line width from one call to the next, so a move or plotSetColor must come before the text or
 * polygon that depends on it. Results are read back from a recording surface and compared with
 * numbers worked by hand.
 */
#include "plot/plot_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recording_surface.h"

namespace {

using Kind = SurfaceOp::Kind;

// The output size must be set before anything is mapped, since it gives the scale: 640 / 10000 =
// 0.064 and 480 / 10000 = 0.048 device units per world unit.
DrawingState stateFor(int width, int height) {
  DrawingState state;
  state.outputWidth = static_cast<int16_t>(width);
  state.outputHeight = static_cast<int16_t>(height);
  return state;
}

PlotLayout standardLayout() {
  PlotLayout layout;
  setStandardGraphStyle(layout, TickDirection::Inside);
  return layout;
}

TEST(PlotCoordinates, MapsWorldCornersToDeviceAndPicture) {
  RecordingSurface surface(640, 480);
  DrawingState state = stateFor(640, 480);
  // Expected: device (0, 480) and (640, 0); PIC (0, 0) and (3200, 2311) (hand-worked).
  const MappedPoint low = mapPoint(state, 0, 0);
  const MappedPoint high = mapPoint(state, 10000, 10000);
  EXPECT_EQ(low.picX, 0);
  EXPECT_EQ(low.picY, 0);
  EXPECT_DOUBLE_EQ(high.picX, 3200);
  EXPECT_DOUBLE_EQ(high.picY, 2311);
  plotMoveTo(surface, state, 0, 0);
  plotLineTo(surface, state, 10000, 10000);
  const auto& ops = surface.ops();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].kind, Kind::MoveTo);
  EXPECT_EQ(ops[0].x, 0);
  EXPECT_EQ(ops[0].y, 480);
  EXPECT_EQ(ops[1].kind, Kind::LineTo);
  EXPECT_EQ(ops[1].x, 640);
  EXPECT_EQ(ops[1].y, 0);
}

TEST(PlotCoordinates, DeviceCoordinatesTruncateTowardZero) {
  RecordingSurface surface(640, 480);
  DrawingState state = stateFor(640, 480);
  // 0.064 * 1499 = 95.936 -> 95; 480 - trunc(0.048 * 1499 = 71.952) = 409.
  plotMoveTo(surface, state, 1499, 1499);
  EXPECT_EQ(state.penX, 95);
  // y is truncated before it is taken from the height. Truncating 480 - 71.952 instead would give
  // 408.
  EXPECT_EQ(state.penY, 409);
}

TEST(PlotCoordinates, StandardFrameIsTruncatedFromExtendedProducts) {
  const PlotLayout layout = standardLayout();
  // The double nearest 0.15 lies slightly below it, so its product with 10000 in extended
  // precision stays under 1500 and truncates to 1499; 0.7 gives 6999 in the same way. Plain double
  // arithmetic would round to 1500 and 7000.
  EXPECT_EQ(layout.plotLeft, 1499);
  EXPECT_EQ(layout.plotBottom, 1499);
  EXPECT_EQ(layout.plotWidth, 8000);
  EXPECT_EQ(layout.plotHeight, 6999);
  EXPECT_EQ(layout.xTickCount, 5);
  EXPECT_EQ(layout.yTickCount, 7);
}

TEST(PlotCoordinates, DataValuesMapThroughLinearAndLogarithmicRanges) {
  PlotLayout layout = standardLayout();
  layout.xMin = 0;
  layout.xMax = 100;
  layout.yMin = 1;
  layout.yMax = 100;
  layout.yLog = 1;
  EXPECT_FLOAT_EQ(xToWorld(layout, 0), 1499);
  EXPECT_FLOAT_EQ(xToWorld(layout, 50), 1499 + 4000);
  EXPECT_FLOAT_EQ(xToWorld(layout, 100), 9499);
  // ln 10 is half of ln 100: the middle of the frame height.
  EXPECT_FLOAT_EQ(yToWorld(layout, 10), 1499 + 6999 / 2.0f);
  // 0.5 lies below yMin and still has a position: the check asks whether a logarithm exists, not
  // whether the value is in range. A linear axis takes negative values too.
  EXPECT_TRUE(yHasWorldPosition(layout, 0.5));
  EXPECT_FALSE(yHasWorldPosition(layout, 0));
  EXPECT_FALSE(yHasWorldPosition(layout, -3));
  EXPECT_TRUE(xHasWorldPosition(layout, -3));
}

TEST(PlotPrimitives, SquareIsSquareOnTheDevice) {
  RecordingSurface surface(640, 480);
  DrawingState state = stateFor(640, 480);
  // Half size 40 world x units is 2.56 device units; 40 * 640 / 480 world y units is 2.56 too.
  plotSquare(surface, state, 5000, 5000, 40);
  const auto& ops = surface.ops();
  ASSERT_EQ(ops.size(), 5u);
  // Device x 320 +- 2.56 truncates to 322 and 317; y 240 -+ 2.56 gives 480 - 242 and
  // 480 - 237.
  const int expected[5][2] = {{322, 238}, {317, 238}, {317, 243}, {322, 243}, {322, 238}};
  for (size_t i = 0; i < 5; ++i) {
    // One move and four lines, the last returning to the first corner to close the outline.
    EXPECT_EQ(ops[i].kind, i == 0 ? Kind::MoveTo : Kind::LineTo) << i;
    EXPECT_EQ(ops[i].x, expected[i][0]) << i;
    EXPECT_EQ(ops[i].y, expected[i][1]) << i;
  }
}

TEST(PlotPrimitives, LineDoesNotMoveTheTextReference) {
  RecordingSurface surface(640, 480, 16);
  DrawingState state = stateFor(640, 480);
  plotMoveTo(surface, state, 1000, 1000);
  plotLineTo(surface, state, 9000, 9000);
  plotText(surface, state, 0, 1, "a", 1);
  const auto texts = surface.opsOf(Kind::Text);
  ASSERT_EQ(texts.size(), 1u);
  // The move went to device (64, 432) and the line ended at (576, 48); the text stays at the
  // move's point.
  EXPECT_EQ(texts[0].x, 64);
  EXPECT_EQ(texts[0].y, 480 - 48);
}

TEST(PlotPrimitives, FontIsScaledToTheSurface) {
  struct Case {
    int width, height;
    float scale;
    int angle;
    // Both sizes are passed as negative numbers and the angle in tenths of a degree, so 90 becomes
    // 900. Fractions are dropped after scaling: 40.5 becomes 40 and 28.5 becomes 28.
    FontRequest expected;
  };
  // 480 / 40 = 12 and 640 / 100 = 6 (16-bit divisions first), times the scale.
  const Case cases[] = {
      {640, 480, 2, 0, {-24, -12, 0, "Modern"}},
      {640, 480, 1, 90, {-12, -6, 900, "Modern"}},
      {1920, 1080, 1.5f, 0, {-40, -28, 0, "Modern"}},  // 27 * 1.5 = 40.5, 19 * 1.5 = 28.5
      {650, 499, 1, 0, {-12, -6, 0, "Modern"}},        // 499 / 40 = 12, 650 / 100 = 6
  };
  for (const Case& c : cases) {
    RecordingSurface surface(c.width, c.height);
    DrawingState state = stateFor(c.width, c.height);
    plotText(surface, state, c.angle, 0, "t", c.scale);
    const auto texts = surface.opsOf(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].font, c.expected) << c.width << "x" << c.height << " scale " << c.scale;
  }
}

TEST(PlotPrimitives, TextVariantsAlignAndCentreOnTheirPoint) {
  using Variant = void (*)(Surface&, DrawingState&, double, double, float, int,
                           const std::string&);
  struct Case {
    const char* name;
    Variant variant;
    uint16_t align;
    int penYShift;  // half of a 16-unit cell at scale 1.5: trunc(240 + 12)
  };
  const Case cases[] = {
      {"centred", plotTextCentered, 30, 12},  {"right", plotTextRight, 26, 12},
      {"left", plotTextLeft, 24, 12},         {"top left", plotTextTopLeft, 0, 0},
      {"bottom left", plotTextBottomLeft, 8, 0},
  };
  for (const Case& c : cases) {
    RecordingSurface surface(640, 480, 16);
    DrawingState state = stateFor(640, 480);
    c.variant(surface, state, 5000, 5000, 1.5f, 0, "abc");
    const auto texts = surface.opsOf(Kind::Text);
    ASSERT_EQ(texts.size(), 1u) << c.name;
    EXPECT_EQ(texts[0].align, c.align) << c.name;
    EXPECT_EQ(texts[0].x, 320) << c.name;
    // The top and bottom variants stay at the point's own height, 240; the others are moved 12
    // units down the surface.
    EXPECT_EQ(texts[0].y, 240 + c.penYShift) << c.name;
    EXPECT_EQ(texts[0].text, "abc") << c.name;
    EXPECT_EQ(state.baseTextHeight, 16) << c.name;
  }
}

TEST(PlotPrimitives, LegendTextIsAlignedOnItsEqualsSign) {
  RecordingSurface surface(640, 480, 16);
  DrawingState state = stateFor(640, 480);
  plotTextAtEquals(surface, state, 1499, 9500, 1, 0, "Pp = 0.0123");
  const auto texts = surface.opsOf(Kind::Text);
  ASSERT_EQ(texts.size(), 2u);
  // The blank before the equals sign stays with the first half. That half ends at the point and
  // the second starts there, so legends of different lengths line up on the sign.
  EXPECT_EQ(texts[0].text, "Pp ");
  EXPECT_EQ(texts[0].align, 26);
  EXPECT_EQ(texts[1].text, "= 0.0123");
  EXPECT_EQ(texts[1].align, 24);
  EXPECT_EQ(texts[0].x, texts[1].x);
  EXPECT_EQ(texts[0].y, texts[1].y);
}

TEST(PlotPrimitives, LegendTextWithoutEqualsSignIsDrawnWholeFromThePoint) {
  for (const std::string text : {"-", "    ?    "}) {
    RecordingSurface surface(640, 480, 16);
    DrawingState state = stateFor(640, 480);
    plotTextAtEquals(surface, state, 3300, 9800, 1, 0, text);
    const auto texts = surface.opsOf(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // Leading and trailing blanks survive, and the alignment is that of left-aligned text.
    EXPECT_EQ(texts[0].text, text);
    EXPECT_EQ(texts[0].align, 24);
    EXPECT_EQ(texts[0].x, 211);  // trunc(0.064 * 3300)
  }
}

TEST(PlotPrimitives, LegendPartsAreCutTo79Characters) {
  RecordingSurface surface(640, 480, 16);
  DrawingState state = stateFor(640, 480);
  plotTextAtEquals(surface, state, 0, 0, 1, 0,
                   std::string(100, 'h') + "=" + std::string(100, 't'));
  const auto texts = surface.texts();
  ASSERT_EQ(texts.size(), 2u);
  // The limit holds for each part by itself, and the equals sign counts towards the second: 1 + 78
  // = 79.
  EXPECT_EQ(texts[0], std::string(79, 'h'));
  EXPECT_EQ(texts[1], "=" + std::string(78, 't'));
}

TEST(PlotPrimitives, SetColorSetsTextFillAndLineButNotThePen) {
  RecordingSurface surface(640, 480);
  DrawingState state = stateFor(640, 480);
  const Pen before = surface.pen();
  plotSetColor(surface, state, 15, 3);
  EXPECT_EQ(state.textColor, (Rgb{255, 255, 255}));
  EXPECT_EQ(state.fillColor, (Rgb{255, 255, 255}));
  EXPECT_EQ(state.lineColor, (Rgb{255, 255, 255}));
  EXPECT_EQ(state.lineWidth, 3);
  // Line colour and width are only remembered in the state, and the surface keeps its pen. The
  // text colour goes to the surface at once.
  EXPECT_EQ(surface.pen(), before);
  const auto colors = surface.opsOf(Kind::SetTextColor);
  ASSERT_EQ(colors.size(), 1u);
  EXPECT_EQ(colors[0].color, (Rgb{255, 255, 255}));
}

TEST(PlotPrimitives, FilledPolygonUsesDeviceCoordinatesAndTheLineAndFillColours) {
  RecordingSurface surface(640, 480);
  DrawingState state = stateFor(640, 480);
  plotSetColor(surface, state, 15, 1);
  plotFilledPolygon(surface, state, {{1499, 1499}, {9499, 1499}, {9499, 8498}, {1499, 8498}},
                    true);
  const auto polygons = surface.opsOf(Kind::Polygon);
  ASSERT_EQ(polygons.size(), 1u);
  // The corners are those of the standard frame: 1499 + 8000 = 9499 gives 607, and 1499 + 6999 =
  // 8498 gives 480 - 407 = 73.
  const std::vector<SurfacePoint> expected = {{95, 409}, {607, 409}, {607, 73}, {95, 73}};
  EXPECT_EQ(polygons[0].points, expected);
  EXPECT_TRUE(polygons[0].filled);
  EXPECT_EQ(polygons[0].color, (Rgb{255, 255, 255}));
  EXPECT_EQ(polygons[0].pen, (Pen{{255, 255, 255}, 1}));
}

TEST(PlotPrimitives, NarrowingConversionsClampInsteadOfOverflowing) {
  EXPECT_EQ(truncToInt16(1e9), 32767);
  EXPECT_EQ(truncToInt16(-1e9), -32768);
  // Converting NaN or an out-of-range double to an integer is undefined in C++, so the function
  // has to settle the result itself: the nearest limit, or 0 for NaN.
  EXPECT_EQ(truncToInt16(std::nan("")), 0);
  EXPECT_EQ(truncToInt16(-2.9), -2);
  EXPECT_EQ(toFloat(1e300), std::numeric_limits<float>::max());
  EXPECT_EQ(toFloat(-1e300), -std::numeric_limits<float>::max());
}

TEST(PlotPrimitives, CustomColourReplacesEveryGraphPenColour) {
  PlotLayout layout = standardLayout();
  EXPECT_EQ(graphPenColor(layout, 4), (Rgb{128, 0, 0}));
  // 255 as axis colour switches to the layout's custom colour, and pen number 4 no longer decides
  // the result.
  layout.axisColor = 255;
  EXPECT_EQ(graphPenColor(layout, 4), (Rgb{55, 33, 122}));
}

}  // namespace
