// How a line colour reads on white, for tests of graph colours: the WCAG 2 contrast ratio,
// the colour as a reader with protanopia or deuteranopia sees it, and the CIEDE2000 colour
// difference.
#pragma once

#include "platform/surface.h"

// A colour as a simulation gives it: sRGB components from 0 to 255, not rounded.
struct SeenColour {
  double r = 0, g = 0, b = 0;
};

enum class ColourVision { Normal, Protanopia, Deuteranopia };

// The WCAG 2 contrast ratio of the colour against white, (1.05) / (L + 0.05) with L the
// relative luminance of the sRGB colour: from 1 (white) to 21 (black).
double contrastOnWhite(Rgb colour);

// The colour as the given vision sees it: the matrices of Machado, Oliveira and Fernandes
// (2009) at severity 1, applied to linear sRGB, the result clamped to the gamut.
SeenColour seenAs(Rgb colour, ColourVision vision);

struct Lab {
  double l = 0, a = 0, b = 0;
};

// CIELAB of an sRGB colour, D65 white.
Lab cielab(const SeenColour& colour);

// The CIEDE2000 colour difference (Sharma, Wu and Dalal 2005; kL = kC = kH = 1).
double ciede2000(const Lab& first, const Lab& second);

// The CIEDE2000 difference of two colours as seen.
double colourDifference(const SeenColour& a, const SeenColour& b);
