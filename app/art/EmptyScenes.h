#pragma once

#include "platform/display/PixelBuffer.h"

// The small pictures of the empty states: what an empty list or canvas waits for, drawn in
// the artwork's flat style beside a line that says what to do.
namespace kelmora::art {

enum class EmptyScene {
  Category,    // a category without pieces: a hanger waiting for a shirt, and a plus
  Favourites,  // no favourite yet: a figure dressed up, and a heart
  Canvas,      // the try-on canvas before a photo: a figure, and the camera
};

// The side of the square picture in reference pixels.
inline constexpr int kEmptySceneSide = 150;

// The picture at `factor` device pixels per reference pixel (a square of round(side x
// factor) pixels, transparent round the disc).
platform::PixelBufferPtr drawEmptyScene(EmptyScene scene, double factor);

}  // namespace kelmora::art
