#pragma once

#include <cstdint>

#include "app/art/Drawing.h"

// Marks shared by several families: icons (the font's glyphs and the marks drawn in their
// place), the app's own mark, and colour arithmetic.
namespace kelmora::art {

// An icon of the font, or for glyph::kEraser the eraser mark, centred in a square of `size`.
void symbol(Drawing& d, char32_t glyph, platform::Point centre, double size, uint32_t rgb,
            double alpha = 1);

// A tilted eraser over a base line, in the proportions of the font's glyphs.
void eraserMark(Drawing& d, platform::Point centre, double size, uint32_t rgb, double alpha = 1);

// The app's mark: a hanger on an accent tile with rounded corners, `size` pixels square.
void brandMark(Drawing& d, platform::Point centre, double size);

// A small framed landscape (a hill and a sun) crossed out by a slash: a picture that is not
// there, `size` pixels wide.
void missingPictureMark(Drawing& d, platform::Point centre, double size);

// `a` blended towards `b` by t in 0..1, channel by channel.
uint32_t mix(uint32_t a, uint32_t b, double t);

// A vertical run of bands from `top` to `bottom` colour filling `r`: a flat stand-in for a
// gradient, fine enough that the steps do not show.
void verticalBlend(Drawing& d, const platform::Rect& r, uint32_t top, uint32_t bottom);

}  // namespace kelmora::art
