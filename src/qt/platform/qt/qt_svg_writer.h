// SVG documents of the drawing surface written straight into a string: the same document,
// byte for byte, that the painter surface gives through Qt's SVG generator, without its
// painter and text stream (whose number output copies a locale shared by every thread, so
// that pictures drawn on many threads at once wait on each other).
#pragma once

#include <functional>
#include <string>

#include "platform/surface.h"

// Draws a width x height picture on a white ground into svg as an SVG document. The drawing
// is recorded first; a drawing with something this writer does not write as the generator
// would (a turn other than a quarter, a text of the system font's size, an empty text or
// one with control characters) is replayed on the painter surface instead, so the document
// is the same either way. False, with the reason in error, when the picture can not be made.
bool renderSvgDocument(int width, int height, const std::function<void(Surface&)>& draw,
                       std::string& svg, std::string& error);

// The same, and whether the recorded drawing was written directly (true) or replayed.
bool renderSvgDocument(int width, int height, const std::function<void(Surface&)>& draw,
                       std::string& svg, std::string& error, bool& written);
