#include "plot/pic_writer.h"

#include <cerrno>
#include <cstdio>

namespace {

constexpr unsigned char kHeader[17] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                       0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06};
constexpr unsigned char kEndOfPicture = 0x60;
constexpr int16_t kInitialCharacterSize = 80;
constexpr uint8_t kDefaultFont = 1;

bool writing(const DrawingState& state) { return state.picEnabled && state.picFile != nullptr; }

// The first failure is kept for picClose; the bytes after it are still handed on.
void noteWriteFailure(DrawingState& state) {
  if (state.picWriteError == 0) state.picWriteError = errno != 0 ? errno : EIO;
}

void putByte(DrawingState& state, int v) {
  if (state.picFile && std::fputc(v & 0xFF, state.picFile) == EOF) noteWriteFailure(state);
}

void putBytes(DrawingState& state, const void* bytes, size_t count) {
  if (state.picFile && std::fwrite(bytes, 1, count, state.picFile) != count)
    noteWriteFailure(state);
}

void writeOpcodeWithPoint(DrawingState& state, int opcode, int16_t a, int16_t b) {
  if (!writing(state)) return;
  putByte(state, opcode);
  picWritePoint(state, a, b);
}

}  // namespace

bool picOpen(DrawingState& state, const std::string& path, int& error) {
  error = 0;
  if (!state.picEnabled) return true;
  state.picWriteError = 0;
  errno = 0;
  state.picFile = std::fopen(path.c_str(), "wb");
  if (!state.picFile) {
    error = errno != 0 ? errno : EIO;
    // No later primitive may write to a stream that is not open.
    state.picEnabled = 0;
    return false;
  }
  putBytes(state, kHeader, sizeof kHeader);
  picTextSize(state, kInitialCharacterSize, kInitialCharacterSize);
  picSelectFont(state, kDefaultFont);
  return true;
}

bool picClose(DrawingState& state, int& error) {
  error = 0;
  if (!writing(state)) return true;
  putByte(state, kEndOfPicture);
  // A buffered stream meets a full disk only when it hands its bytes on, at the latest here.
  errno = 0;
  if (std::fflush(state.picFile) != 0) noteWriteFailure(state);
  errno = 0;
  if (std::fclose(state.picFile) != 0) noteWriteFailure(state);
  state.picFile = nullptr;
  error = state.picWriteError;
  state.picWriteError = 0;
  return error == 0;
}

void picWritePoint(DrawingState& state, int16_t a, int16_t b) {
  // C division truncates toward zero and the remainder keeps the sign of the dividend, so a
  // negative value is written as its quotient byte and the low byte of a negative remainder.
  putByte(state, a / 256);
  putByte(state, a % 256);
  putByte(state, b / 256);
  putByte(state, b % 256);
}

void picTextSize(DrawingState& state, int16_t width, int16_t height) {
  writeOpcodeWithPoint(state, 0xAC, width, height);
}

void picSelectFont(DrawingState& state, uint8_t font) {
  if (!writing(state)) return;
  putByte(state, 0xA7);
  putByte(state, font);
}

void picMove(DrawingState& state, int16_t x, int16_t y) { writeOpcodeWithPoint(state, 0xA0, x, y); }

void picDraw(DrawingState& state, int16_t x, int16_t y) { writeOpcodeWithPoint(state, 0xA2, x, y); }

void picSelectColor(DrawingState& state, int colorIndex) {
  if (!writing(state)) return;
  putByte(state, 0xB0 + (colorIndex & 0x0F));
}

void picText(DrawingState& state, uint8_t directionAndAlignment, const std::string& text) {
  if (!writing(state)) return;
  putByte(state, 0xA8);
  putByte(state, directionAndAlignment);
  putBytes(state, text.data(), text.size());
  putByte(state, 0);
}
