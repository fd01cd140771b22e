// libFuzzer target for the whole way from worksheet bytes to the outputs: the WK1 reader, the
// extraction and statistics of every pair of the first columns, the results file's lines and
// the PIC file of each pair graph. Whatever the bytes, the results file has its six header
// lines and one line per reported pair, every line ending CR LF with no other control byte
// in it; and every PIC file is a header, records of the kinds the writer knows, each whole,
// and the end record.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "app/pair_pipeline.h"
#include "plot/pic_writer.h"
#include "report/results_file.h"
#include "support/recording_surface.h"
#include "worksheet/wk1_reader.h"

namespace {

// Pairs of the first columns only, so that one input stays quick.
constexpr int kColumnsPaired = 6;
constexpr int kHeaderLines = 6;  // Regression mode: header 2, legend 2, headings 2

void check(bool condition) {
  if (!condition) std::abort();
}

// Every line ends CR LF, and no other control byte (a name's ESC, BEL or LF) is in the text.
int checkedLines(std::string_view text) {
  int lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      check(i + 1 < text.size() && text[i + 1] == '\n');
      ++lines;
      ++i;
    } else {
      check(byte >= 0x20 && byte != 0x7F);
    }
  }
  check(!text.empty() && text.back() == '\n');
  return lines;
}

// The PIC writer's records, each with its operands: header, size 80 x 80, font 1, drawing
// records, and the end record as the last byte.
void checkPic(std::string_view bytes) {
  static constexpr unsigned char kStart[] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00,
                                             0x44, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09,
                                             0x06, 0xAC, 0x00, 0x50, 0x00, 0x50, 0xA7, 0x01};
  check(bytes.size() > sizeof kStart);
  check(bytes.compare(0, sizeof kStart,
                      std::string_view(reinterpret_cast<const char*>(kStart), sizeof kStart)) ==
        0);
  std::size_t i = sizeof kStart;
  while (i + 1 < bytes.size()) {
    const auto op = static_cast<unsigned char>(bytes[i++]);
    if (op == 0xA0 || op == 0xA2 || op == 0xAC) {
      i += 4;
    } else if (op == 0xA8) {
      ++i;  // direction and alignment
      while (i < bytes.size() && bytes[i] != '\0') {
        check(static_cast<unsigned char>(bytes[i]) >= 0x20);
        ++i;
      }
      ++i;
    } else {
      check(op >= 0xB0 && op <= 0xBF);
    }
  }
  check(i + 1 == bytes.size() && static_cast<unsigned char>(bytes.back()) == 0x60);
}

// The pair graph drawn and written into an in-memory file, as a saving paint does.
void drawAndCheckPic(AppState& state) {
  const int fd = ::memfd_create("pic", 0);
  check(fd >= 0);
  RecordingSurface surface(640, 480, 16);
  state.drawing.outputWidth = 640;
  state.drawing.outputHeight = 480;
  state.drawing.baseTextHeight = 16;
  state.drawing.picEnabled = 1;
  OutputFailure failure;
  check(picOpen(state.drawing, "/dev/fd/" + std::to_string(fd), failure));
  drawGraph(surface, state);
  check(picClose(state.drawing, failure));
  state.drawing.picEnabled = 0;
  std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  check(::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  checkPic(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto state = std::make_unique<AppState>();
  std::string reason;
  if (!readWk1Bytes(data, size, state->worksheet, reason)) return 0;
  Worksheet& sheet = state->worksheet;

  std::string text;
  state->results.toFile = false;
  state->results.echo = [&](std::string_view line) { text += line; };
  check(openResultsFile(state->results, state->settings, CalendarDate{2003, 1, 2}, "", reason));
  const int columns = std::min<int>(sheet.columnCount, kColumnsPaired);
  int rows = 0;
  for (int a = 0; a < columns; ++a) {
    for (int b = a + 1; b < columns; ++b) {
      sheet.selection[0] = static_cast<int16_t>(a);
      sheet.selection[1] = static_cast<int16_t>(b);
      // The steps of the pair run: analyse, then the row and the graph of a pair of four.
      analysePair(*state, static_cast<int16_t>(a), static_cast<int16_t>(b));
      if (!pairHasGraph(*state)) continue;
      writeResultRow(state->results, sheet, state->result, state->settings, 0, 1);
      ++rows;
      layOutPairGraph(*state);
      drawAndCheckPic(*state);
    }
  }
  check(closeResultsFile(state->results));
  check(checkedLines(text) == kHeaderLines + rows);
  check(text.compare(0, 19, "Printed: 01/02/03\r\n") == 0);
  return 0;
}
