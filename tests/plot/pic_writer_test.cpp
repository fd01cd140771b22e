/*
 * Checks the PIC file byte by byte. Drawing calls go to a recording surface and, between picOpen
 * and picClose, also to the file held in the drawing state. The paint helper runs that sequence
 * and reads the finished file back, while picture builds the expected bytes around the records a
 * test cares about. Further tests cover output that is switched off, cannot be created, is
 * abandoned or meets a full disk.
 */
#include "plot/pic_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/recording_surface.h"
#include "support/test_directory.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const Bytes kHeader = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                       0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06};
const Bytes kOpening = {0xAC, 0x00, 0x50, 0x00, 0x50, 0xA7, 0x01};

// A whole picture: header, opening records, the drawing's records, end record.
Bytes picture(const Bytes& drawing) {
  Bytes all = kHeader;
  all.insert(all.end(), kOpening.begin(), kOpening.end());
  all.insert(all.end(), drawing.begin(), drawing.end());
  all.push_back(0x60);
  return all;
}

class PicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDirectory("vpic");
    path_ = (dir_ / "GRAPH.PIC").string();
    state_.outputWidth = 640;
    state_.outputHeight = 480;
    state_.picEnabled = 1;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opens the file, lets draw add to it, closes it and returns its bytes.
  template <typename Draw>
  Bytes paint(Draw draw) {
    // EXPECT instead of ASSERT, since a fatal assertion needs a function returning void. The close
    // must come before the read, as it adds the end record.
    EXPECT_TRUE(picOpen(state_, path_, failure_)) << failure_.text();
    draw();
    EXPECT_TRUE(picClose(state_, failure_)) << failure_.text();
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  std::string path_;
  OutputFailure failure_;
  RecordingSurface surface_{640, 480, 16};
  DrawingState state_;
};

TEST_F(PicFileTest, EmptyPictureIsTwentyFiveBytes) {
  // 17 header bytes, 7 opening bytes and the end record make 25.
  const Bytes bytes = paint([] {});
  EXPECT_EQ(bytes.size(), 25u);
  EXPECT_EQ(bytes, picture({}));
  EXPECT_EQ(state_.picFile, nullptr);
}

TEST_F(PicFileTest, MoveAndLineRecordsCarryPictureCoordinates) {
  // (5000, 5000) is PIC (1600, 1155); (10000, 0) is (3200, 0).
  const Bytes bytes = paint([&] {
    plotMoveTo(surface_, state_, 5000, 5000);
    plotLineTo(surface_, state_, 10000, 0);
  });
  // Coordinates take two bytes each, high byte first, after the record's code: 1600 is 0640 hex
  // and 1155 is 0483 hex.
  EXPECT_EQ(bytes, picture({0xA0, 0x06, 0x40, 0x04, 0x83, 0xA2, 0x0C, 0x80, 0x00, 0x00}));
  // The surface is drawn as well, after the file.
  EXPECT_EQ(surface_.opsOf(SurfaceOp::Kind::MoveTo).size(), 1u);
  EXPECT_EQ(surface_.opsOf(SurfaceOp::Kind::LineTo).size(), 1u);
}

TEST_F(PicFileTest, IdentityLabelIsMoveSizeAndLeftAlignedText) {
  // (5000, 5000) again; scale 1 gives size 80 by 80, code 1 horizontal.
  const Bytes bytes = paint([&] { plotTextLeft(surface_, state_, 5000, 5000, 1, 0, "X=Y"); });
  EXPECT_EQ(bytes, picture({0xA0, 0x06, 0x40, 0x04, 0x83, 0xAC, 0x00, 0x50, 0x00, 0x50, 0xA8,
                            0x01, 0x58, 0x3D, 0x59, 0x00}));
}

TEST_F(PicFileTest, VerticalTitleHasDirectionByteFifteenHex) {
  // (0, 1499) is PIC (0, 346); scale 2 gives size 160.
  const Bytes bytes =
      paint([&] { plotTextTopLeft(surface_, state_, 0, 1499, 2, 90, "Y"); });
  EXPECT_EQ(bytes, picture({0xA0, 0x00, 0x00, 0x01, 0x5A, 0xAC, 0x00, 0xA0, 0x00, 0xA0, 0xA8,
                            0x15, 0x59, 0x00}));
}

TEST_F(PicFileTest, LegendTextIsTwoTextRecordsAtOnePoint) {
  const Bytes bytes =
      paint([&] { plotTextAtEquals(surface_, state_, 5000, 5000, 1, 0, "n = 25"); });
  // The text is split before the equals sign. Both halves repeat the move and the size; their
  // alignment bytes differ, 03 for the part ending at the point and 01 for the part starting
  // there.
  EXPECT_EQ(bytes, picture({0xA0, 0x06, 0x40, 0x04, 0x83, 0xAC, 0x00, 0x50, 0x00, 0x50,
                            0xA8, 0x03, 'n',  ' ',  0x00, 0xA0, 0x06, 0x40, 0x04, 0x83,
                            0xAC, 0x00, 0x50, 0x00, 0x50, 0xA8, 0x01, '=',  ' ',  '2',
                            '5',  0x00}));
}

TEST_F(PicFileTest, ColourRecordsAndNegativeValues) {
  // -5 / 256 = 0, -5 % 256 = -5 (FB); -300 / 256 = -1 (FF), -300 % 256 = -44 (D4).
  const Bytes bytes = paint([&] {
    plotSetColor(surface_, state_, 0, 1);
    plotSetColor(surface_, state_, 15, 1);
    picWritePoint(state_, -5, -300);
    picWritePoint(state_, 32767, -32768);
  });
  // The colour number is added to B0 hex, so 15 gives BF. Each coordinate is a quotient and a
  // remainder by 256, so -5 becomes 00 FB and not the two's complement FF FB; -32768 gives -128
  // and 0, which is 80 00.
  EXPECT_EQ(bytes, picture({0xB0, 0xBF, 0x00, 0xFB, 0xFF, 0xD4, 0x7F, 0xFF, 0x80, 0x00}));
}

TEST_F(PicFileTest, NothingIsWrittenWhilePicOutputIsOff) {
  state_.picEnabled = 0;
  // With output off, opening and closing still report success, so callers need no check of their
  // own.
  EXPECT_TRUE(picOpen(state_, path_, failure_));
  plotMoveTo(surface_, state_, 5000, 5000);
  EXPECT_TRUE(picClose(state_, failure_));
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(surface_.opsOf(SurfaceOp::Kind::MoveTo).size(), 1u);
}

TEST_F(PicFileTest, FileThatCannotBeCreatedGivesItsReasonAndTurnsOutputOff) {
  const std::string missing = (dir_ / "no such folder" / "GRAPH.PIC").string();
  EXPECT_FALSE(picOpen(state_, missing, failure_));
  EXPECT_EQ(failure_.text(), missing + ": No such file or directory");
  EXPECT_FALSE(failure_.diskFull());
  // The failed open clears the switch, so the later move draws on the surface alone and the close
  // succeeds.
  EXPECT_EQ(state_.picEnabled, 0);
  // Later drawing and the close touch no stream.
  plotMoveTo(surface_, state_, 5000, 5000);
  EXPECT_TRUE(picClose(state_, failure_));
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(PicFileTest, APictureCutShortNeverReplacesTheEarlierFile) {
  const Bytes earlier = paint([&] { plotMoveTo(surface_, state_, 5000, 5000); });
  // A paint that stops (the run was interrupted, the window went away) drops its file.
  ASSERT_TRUE(picOpen(state_, path_, failure_));
  plotLineTo(surface_, state_, 10000, 0);
  picAbandon(state_);
  std::ifstream in(path_, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), earlier);
  // A single entry shows that the abandoned picture left no second file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // A full disk is reported by the close, with the end record never counted as written.
  ASSERT_TRUE(picOpen(state_, "/dev/full", failure_));
  // /dev/full opens normally but refuses data with a no-space error. Buffered bytes may reach it
  // only on closing, so the result of the close must be checked.
  plotMoveTo(surface_, state_, 5000, 5000);
  EXPECT_FALSE(picClose(state_, failure_));
  EXPECT_TRUE(failure_.diskFull());
}

TEST_F(PicFileTest, ReopeningReplacesTheWholeFile) {
  paint([&] { plotMoveTo(surface_, state_, 5000, 5000); });
  // Shorter than the first picture by one five-byte move record, so leftover bytes at the end
  // would be noticed.
  const Bytes second = paint([] {});
  EXPECT_EQ(second, picture({}));
}

}  // namespace
