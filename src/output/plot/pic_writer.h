// The Lotus PIC graph file writer: header, the records the drawing primitives append while
// picEnabled is set, and the end record. Multi-byte values are 16-bit, high byte first.
#pragma once

#include <cstdint>
#include <string>

#include "core/safe_output.h"
#include "plot/plot_layout.h"

// With picEnabled clear does nothing and succeeds. Otherwise starts the file at path (a host
// path; its bytes go to a temporary file until picClose) and writes the 17-byte header, the
// character size 80 by 80 and font 1. When the file cannot be created: picEnabled cleared,
// nothing written, false with the failure.
bool picOpen(DrawingState& state, const std::string& path, OutputFailure& failure);

// With picEnabled set: writes the end record and completes the file, which replaces an
// earlier one only when every byte was written and the file closed without error. False with
// the failure otherwise; the earlier file is then as it was. With picEnabled clear: true.
bool picClose(DrawingState& state, OutputFailure& failure);

// Drops a file being written (the earlier one stays), as a paint that stops must.
void picAbandon(DrawingState& state);

// Writes a and b as v / 256 then v % 256 (truncating division, remainder with the sign of v),
// each as its low 8 bits: 1600 is 06 40, -5 is 00 FB, -300 is FF D4.
void picWritePoint(DrawingState& state, int16_t a, int16_t b);

// Records, each written only while picEnabled is set.
void picTextSize(DrawingState& state, int16_t width, int16_t height);  // AC w h
void picSelectFont(DrawingState& state, uint8_t font);                 // A7 n
void picMove(DrawingState& state, int16_t x, int16_t y);               // A0 x y
void picDraw(DrawingState& state, int16_t x, int16_t y);               // A2 x y
void picSelectColor(DrawingState& state, int colorIndex);              // B0 + c
// A8, the direction-and-alignment byte, the text's bytes unchanged, 00.
void picText(DrawingState& state, uint8_t directionAndAlignment, const std::string& text);
