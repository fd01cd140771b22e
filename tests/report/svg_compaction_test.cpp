// The compact drawing of the report's graphs: coordinates rounded exactly as strtod and
// printf's %.2f round them, and the painter's one-segment polylines joined into paths.
#include "report/svg_compaction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The rounding by its definition: the text read by strtod, written by printf with that many
// decimals, trailing zeros and a bare point dropped, "-0" as "0"; a text strtod does not read
// whole stays as it is.
std::string roundedByPrintf(const std::string& text, int decimals) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return text;
  char out[48];
  std::snprintf(out, sizeof out, "%.*f", decimals, value);
  std::string rounded = out;
  while (rounded.back() == '0') rounded.pop_back();
  if (rounded.back() == '.') rounded.pop_back();
  return rounded == "-0" ? "0" : rounded;
}

// The value of the attribute name in markup ("" when there is none).
std::string attribute(const std::string& markup, const std::string& name) {
  const size_t at = markup.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const size_t from = at + name.size() + 3;
  return markup.substr(from, markup.find('"', from) - from);
}

// Coordinate texts as a painter writes them and worse: integers, six significant digits,
// exact binary ties at the second and fourth decimal, long fractions, leading zeros, a bare
// point, negative values that round to zero, and large values.
std::vector<std::string> coordinateTexts() {
  std::vector<std::string> texts = {
      "0",       "153",     "-0",      "007",      "-007.50",  ".5",        "-.5",
      "5.",      "0.125",   "0.375",   "-2.625",   "1.005",    "2.675",     "-0.001",
      "-0.005",  "0.0049999", "0.00500001", "1e",   "1.2.3",    "-",         ".",
      "12345678901234567890.125", "0.30000000000000004", "1024.1250", "8.90625",
      "-25.9844", "59.71875", "0.00005", "1.00005", "-3.99995"};
  std::mt19937_64 random(20270103);
  std::uniform_real_distribution<double> uniform(-2000.0, 2000.0);
  std::uniform_int_distribution<int> eighths(-16000, 16000);
  char text[64];
  for (int i = 0; i < 4000; ++i) {
    const double value = uniform(random);
    const char* const formats[] = {"%.6g", "%.3f", "%.9f", "%.17g", "%.0f"};
    std::snprintf(text, sizeof text, formats[i % 5], value);
    texts.push_back(text);
    // Ties of the second decimal that a double holds exactly: k/8 and k/16 + 1/32.
    std::snprintf(text, sizeof text, "%.5f", eighths(random) / 8.0 + (i % 2 ? 1.0 / 32 : 0.0));
    texts.push_back(text);
  }
  return texts;
}

TEST(SvgCompaction, CoordinatesAreRoundedAsStrtodAndPrintfRoundThem) {
  for (const std::string& text : coordinateTexts()) {
    SCOPED_TRACE(text);
    // A leaf's coordinates to two decimals (the text's end is where the painter's number
    // would end: a quote).
    const std::string rect = compactSvgDrawing("<g fill=\"none\"><rect x=\"" + text +
                                               "\" y=\"0\" width=\"1\" height=\"1\"/></g>");
    EXPECT_EQ(attribute(rect, "x"), roundedByPrintf(text, 2)) << rect;
    // A group's transform to four.
    const std::string group = compactSvgDrawing("<g transform=\"matrix(" + text +
                                                ",0,0,1,0,0)\"><rect x=\"1\"/></g>");
    EXPECT_EQ(attribute(group, "transform"),
              "matrix(" + roundedByPrintf(text, 4) + ",0,0,1,0,0)")
        << group;
  }
}

TEST(SvgCompaction, OneSegmentPolylinesBecomeOnePathPerRun) {
  const std::string p1 = "<polyline fill=\"none\" points=\"1.004,2 3,4.126 \" />";
  const std::string p2 = "<polyline fill=\"none\" points=\"3,4 5,6 \" />";
  const std::string blank = "<polyline fill=\"none\" points=\" \" />";
  const std::string stroked = "<polyline fill=\"none\" stroke=\"red\" points=\"7,8 9,9 \" />";
  const std::string g = "<g stroke=\"#000080\">";
  struct Case {
    const char* what;
    std::string drawing, compact;
  } cases[] = {
      {"a run of polylines is one path", g + p1 + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13M3,4L5,6\"/></g>"},
      {"another element ends the run", g + p1 + "<rect x=\"0\"/>" + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13\"/><rect x=\"0\"/>"
       "<path fill=\"none\" d=\"M3,4L5,6\"/></g>"},
      {"groups of the same attributes join, and their runs with them",
       g + p1 + "</g>" + g + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13M3,4L5,6\"/></g>"},
      {"groups of other attributes keep their own paths",
       g + p1 + "</g><g stroke=\"#ff0000\">" + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13\"/></g>"
       "<g stroke=\"#ff0000\"><path fill=\"none\" d=\"M3,4L5,6\"/></g>"},
      {"points that make no path join a run as nothing", g + p1 + blank + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13M3,4L5,6\"/></g>"},
      {"points that make no path stand alone as they are, and end nothing before them",
       g + blank + p2 + "</g>",
       "<g stroke=\"#000080\"><polyline fill=\"none\" points=\" \"/>"
       "<path fill=\"none\" d=\"M3,4L5,6\"/></g>"},
      {"a blank polyline at the start of a group joins the run its group is merged after",
       g + p1 + "</g>" + g + blank + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13M3,4L5,6\"/></g>"},
      {"a polyline with more attributes is no run's", g + p1 + stroked + p2 + "</g>",
       "<g stroke=\"#000080\"><path fill=\"none\" d=\"M1,2L3,4.13\"/>"
       "<polyline fill=\"none\" stroke=\"red\" points=\"7,8 9,9 \"/>"
       "<path fill=\"none\" d=\"M3,4L5,6\"/></g>"},
      {"a polyline that cannot be read leaves the drawing as it is",
       g + p1 + "<polyline fill=none points=\"1,2\"/></g>",
       g + p1 + "<polyline fill=none points=\"1,2\"/></g>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compactSvgDrawing(c.drawing), c.compact);
  }
}

}  // namespace
