#include "plot/pic_writer.h"

#include <memory>

namespace {

constexpr unsigned char kHeader[17] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                       0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06};
constexpr unsigned char kEndOfPicture = 0x60;
constexpr int16_t kInitialCharacterSize = 80;
constexpr uint8_t kDefaultFont = 1;

bool writing(const DrawingState& state) { return state.picEnabled && state.picFile != nullptr; }

void putByte(DrawingState& state, int v) {
  if (state.picFile) state.picFile->put(static_cast<char>(v & 0xFF));
}

void writeOpcodeWithPoint(DrawingState& state, int opcode, int16_t a, int16_t b) {
  if (!writing(state)) return;
  putByte(state, opcode);
  picWritePoint(state, a, b);
}

}  // namespace

bool picOpen(DrawingState& state, const std::string& path, OutputFailure& failure) {
  if (!state.picEnabled) return true;
  state.picFile = std::make_shared<SafeOutput>();
  if (!state.picFile->open(path, failure)) {
    state.picFile.reset();
    // No later primitive may write to a stream that is not open.
    state.picEnabled = 0;
    return false;
  }
  state.picFile->write(std::string_view(reinterpret_cast<const char*>(kHeader), sizeof kHeader));
  picTextSize(state, kInitialCharacterSize, kInitialCharacterSize);
  picSelectFont(state, kDefaultFont);
  return true;
}

bool picClose(DrawingState& state, OutputFailure& failure) {
  if (!writing(state)) return true;
  putByte(state, kEndOfPicture);
  const bool complete = state.picFile->commit(failure);
  state.picFile.reset();
  return complete;
}

void picAbandon(DrawingState& state) {
  if (state.picFile) state.picFile->abandon();
  state.picFile.reset();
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
  state.picFile->write(text);
  putByte(state, 0);
}
