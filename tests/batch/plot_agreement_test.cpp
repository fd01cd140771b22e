// velmora-batch plot --kind bland-altman and --passing-bablok-line, run as a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch_runner.h"
#include "support/test_directory.h"
#include "support/wk1_builder.h"

namespace {

namespace fs = std::filesystem;

class PlotAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshTestDirectory("vplotba");
    Wk1Builder sheet;
    sheet.beginningOfFile().range(2, 8);
    sheet.labelCell(0, 0, "'Reference").labelCell(1, 0, "'Analyser").labelCell(2, 0, "'Sparse");
    const double x[] = {3.1, 4.5, 5.2, 7.9, 9.4, 12.0, 14.2, 18.5};
    const double y[] = {3.3, 4.4, 5.6, 7.5, 9.9, 11.6, 15.0, 18.1};
    for (int16_t r = 0; r < 8; ++r) {
      sheet.numberCell(0, static_cast<int16_t>(r + 1), x[r]);
      sheet.numberCell(1, static_cast<int16_t>(r + 1), y[r]);
      if (r < 3) sheet.numberCell(2, static_cast<int16_t>(r + 1), y[r] * 2);
    }
    ASSERT_TRUE(writeBytesToFile((dir / "PAIR.WK1").string(), sheet.endOfFile().bytes));
  }
  void TearDown() override { fs::remove_all(dir); }

  BatchRun plot(const std::string& arguments) const { return runBatch("plot PAIR.WK1 " + arguments, dir); }
  std::string bytesOf(const std::string& name) const {
    const std::vector<uint8_t> bytes = readBytesFromFile((dir / name).string());
    return std::string(bytes.begin(), bytes.end());
  }

  fs::path dir;
};

TEST_F(PlotAgreement, BlandAltmanGraphInEveryFormat) {
  for (const char* name : {"BA.PIC", "ba.png", "ba.svg", "ba.pdf"}) {
    const BatchRun r = plot(std::string("1 2 --kind bland-altman --out ") + name);
    ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
  }
  const std::string pic = bytesOf("BA.PIC");
  ASSERT_GT(pic.size(), 25u);
  EXPECT_EQ(pic.substr(0, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(pic.back(), '\x60');
  EXPECT_NE(pic.find("Mean of Reference and Analyser"), std::string::npos);
  EXPECT_NE(pic.find("Analyser - Reference"), std::string::npos);
  EXPECT_NE(pic.find("Bias "), std::string::npos);
  EXPECT_EQ(bytesOf("ba.png").substr(1, 3), "PNG");
  EXPECT_NE(bytesOf("ba.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(bytesOf("ba.pdf").substr(0, 5), "%PDF-");
  // Percentage differences have their own axis title.
  ASSERT_EQ(plot("1 2 --kind bland-altman --percent --out PCT.PIC").exitCode, 0);
  EXPECT_NE(bytesOf("PCT.PIC").find("% (Analyser - Reference)/mean"), std::string::npos);
}

TEST_F(PlotAgreement, PassingBablokLineIsAnAdditionOnly) {
  ASSERT_EQ(plot("1 2 --confidence-bands --out PLAIN.PIC").exitCode, 0);
  ASSERT_EQ(plot("1 2 --confidence-bands --passing-bablok-line --out LINE.PIC").exitCode, 0);
  const std::string plain = bytesOf("PLAIN.PIC"), line = bytesOf("LINE.PIC");
  EXPECT_GT(line.size(), plain.size());
  EXPECT_EQ(plain.find("P-B a "), std::string::npos);
  ASSERT_NE(line.find("P-B a "), std::string::npos);
  // The new entry starts with a move to (8500, 9200): PIC x 2720, y 2126. Before it the files
  // agree byte for byte; after it come the plain file's colour record and curves, then the
  // Passing-Bablok line, then the end record.
  const std::string move("\xA0\x0A\xA0\x08\x4E", 5);
  const std::size_t at = line.find(move);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(line.substr(0, at), plain.substr(0, at));
  const std::size_t after = line.find('\xB0', at);
  ASSERT_NE(after, std::string::npos);
  const std::string plainRest = plain.substr(at, plain.size() - at - 1);
  EXPECT_EQ(line.substr(after, plainRest.size()), plainRest);
  EXPECT_EQ(line.back(), '\x60');
}

TEST_F(PlotAgreement, FewerThanFourPairsDrawNothing) {
  const BatchRun r = plot("1 3 --kind bland-altman --out FEW.PIC");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir / "FEW.PIC"));
  EXPECT_EQ(plot("1 2 --kind scatter --out X.PIC").exitCode, 2);
}

}  // namespace
