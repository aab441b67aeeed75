#pragma once

#include <cstdint>

#include "platform/display/PixelBuffer.h"

namespace kelmora {

// The app's pixel utilities: the tolerance flood fill shared by background removal and the
// magic wand, and the background removal of a new piece's photo. Stateless; every function
// runs synchronously and may be called from anywhere on the UI thread. Callers show their
// own waiting overlay first: a fill over a whole photo takes a few milliseconds.
struct BMPFunctions {
  // Writes `color` (0xAARRGGBB, alpha included, as setPixel32 writes it) into every pixel of
  // `bitmap` that is 4-connected to the seed (x, y) through pixels whose colour distance to
  // the seed's colour is at most `tolerance`. The seed is moved onto the last column or row
  // when it lies beyond; the tolerance is clamped to 255. Distances are taken between the
  // unpremultiplied 32-bit values as getPixel32 reports them. Pixels outside the connected
  // area keep their value even when they match.
  //
  // The result is exactly that of the plain procedure: mark the matching pixels 0x333333 in
  // an opaque mask, repaint the seed's uniform area of that mask white with the buffer's
  // 4-connected flood fill, turn every value below 0xFF666666 black, and write `color`
  // where the mask is white inside the white pixels' bounding rectangle. It gets there
  // without a square root (squared distances against a bound), computing matches only for
  // the rows that the fill reaches, and writing each span as it fills it.
  //
  // Returns `bitmap` itself, changed in place (a null or empty bitmap is returned as it
  // is). The bitmap is locked while it is written, and marked modified once.
  static platform::PixelBufferPtr floodFill(const platform::PixelBufferPtr& bitmap, uint32_t x,
                                            uint32_t y, uint32_t color, uint32_t tolerance = 0);

  // The colour distance of two 0xAARRGGBB values, 0..255: the whole part of the Euclidean
  // distance over the four channels, times 255 / 510, rounded down. Two opaque colours are
  // at most 220 apart.
  static uint32_t getColorDifference32(uint32_t c1, uint32_t c2);

  // The photo scaled to `viewWidth` pixels wide with smoothing (keeping its aspect ratio,
  // landscape or portrait alike) in a new transparent buffer of the scaled size (whole pixels,
  // the fraction dropped). A photo or view width of no pixels, a photo so narrow that its
  // scaled height is more than a buffer can store (platform::kMaxDecodedSide), or no memory
  // for the result give an empty buffer; a photo so wide that it comes out shorter than a row
  // gives `viewWidth` x 0. Shrinking (the usual case: a camera photo to the view) averages
  // every photo pixel into the one it falls in (platform::resampleArea); enlarging draws with
  // the renderer's smooth filter.
  static platform::PixelBufferPtr scaleToWidth(const platform::PixelBuffer& photo, int viewWidth);
  // Whether scaleToWidth can give a `width` x `height` photo any pixels at `viewWidth`: its
  // scaled height is at least one row and within platform::kMaxDecodedSide (memory aside).
  static bool scalesToWidth(int width, int height, int viewWidth);

  // The background removal run on each new photo of a piece and on each recalculation:
  // the photo scaled as scaleToWidth does, then filled from (1, 1) with `threshold` as the
  // tolerance and the red, green and blue of the pixel at (1, height / 2) with alpha 0 as
  // the colour, so that the background connected to the top-left corner becomes fully
  // transparent. The photo itself is not changed; a photo scaleToWidth gives no pixels for
  // gives the same here.
  static platform::PixelBufferPtr removeBackground(const platform::PixelBuffer& uprightPhoto,
                                                   int viewWidth, uint32_t threshold);

  // The eraser's brush: a diameter x diameter mask, opaque outside a disc of that diameter at
  // its centre and fully transparent inside, graded along the disc's edge. Diameter below 1
  // counts as 1.
  static platform::PixelBufferPtr brushMask(int diameter);
  // Copies the mask-sized square of `bitmap` centred on `centre` onto itself through
  // `mask`, without merging alpha: inside the disc alpha becomes 0, outside it stays. Parts
  // of the square beyond the bitmap's edges are left out.
  static void eraseDisc(platform::PixelBuffer& bitmap, const platform::PixelBuffer& mask,
                        platform::Point centre);

  // New pixels of the source's size times |scale| on each side (cut toward zero, at least 1),
  // transparent when the source is and cleared to transparent black, with the source drawn
  // in scaled without smoothing: a piece's thumbnail. Null for a null source.
  static platform::PixelBufferPtr scaleBitmapData(const platform::PixelBufferPtr& bitmapData,
                                                  double scale);
};

}  // namespace kelmora
