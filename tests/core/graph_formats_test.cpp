// The registry of graph formats: the names and extensions that are known, and nothing else.
#include "core/graph_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(GraphFormats, EveryFormatIsFoundByItsNameAndByItsExtensionInAnyCase) {
  struct Case {
    const char* name;
    const char* extension;
    const char* otherCase;
    GraphFormat format;
    bool image;
  };
  const Case cases[] = {
      {"pic", ".PIC", ".pic", GraphFormat::kPic, false},
      {"png", ".PNG", ".png", GraphFormat::kPng, true},
      {"svg", ".SVG", ".Svg", GraphFormat::kSvg, true},
      {"pdf", ".PDF", ".pDf", GraphFormat::kPdf, true},
  };
  ASSERT_EQ(graphFormats().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GraphFormatInfo* named = graphFormatNamed(c.name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->format, c.format);
    EXPECT_EQ(named->image, c.image);
    EXPECT_EQ(named->extension, c.extension);
    EXPECT_EQ(graphFormatOfExtension(c.extension), named);
    EXPECT_EQ(graphFormatOfExtension(c.otherCase), named);
  }
}

TEST(GraphFormats, AFormatThatIsNotThereIsRefused) {
  for (const char* name : {"gif", "", "PNG", "pdfx", "pd", "jpeg", ".png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(graphFormatNamed(name), nullptr);
  }
  for (const char* extension : {".GIF", "", "PNG", ".PN", ".PNGS", ".", ".BMP"}) {
    SCOPED_TRACE(extension);
    EXPECT_EQ(graphFormatOfExtension(extension), nullptr);
  }
}

TEST(GraphFormats, ListsNameTheFormatsForMessagesAndHelp) {
  EXPECT_EQ(graphFormatList("", ", ", " or "), "pic, png, svg or pdf");
  EXPECT_EQ(graphFormatList(".", ", ", " or "), ".pic, .png, .svg or .pdf");
  EXPECT_EQ(graphFormatList("", ",", ","), "pic,png,svg,pdf");
  EXPECT_EQ(graphFormatList(".", ", ", " or ", true), ".png, .svg or .pdf");
}

}  // namespace
