#pragma once

// Internal to platform/io: the format decoders behind decodeImage() and the pixel copy the
// encoders start from. Not for the app.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>

#include "platform/io/ImageDecode.h"

namespace platform::codec {

// Decoders for data known to start with the format's signature. They set `pixels` or
// `error`; the caller reads the EXIF block. The JPEG decoder turns the picture upright for
// the EXIF orientation `turn` as it decodes, band by band (any orientation that
// uprightFromExif leaves alone decodes as stored), reduced by the largest factor (1/2, 1/4,
// 1/8 a side) that keeps its long side at least `minLongSide` (0: no reduction asked); the
// PNG decoder reduces by the largest whole factor that does. A JPEG claiming more pixels than
// the limit is refused with OverLimit::Refuse.
DecodedImage decodePng(std::span<const uint8_t> bytes, int minLongSide = 0);
DecodedImage decodeJpeg(std::span<const uint8_t> bytes, int turn, int minLongSide = 0,
                        OverLimit overLimit = OverLimit::Reduce);

// Whether uprightFromExif() turns a picture of this EXIF orientation (3, 6 and 8 only).
bool turnsPicture(int orientation);
// Copies rows [y0, y1) of a width x height picture of stored pixels (`rows` holds row y0
// first, `rowStride` pixels apart) to where they land in the picture turned upright for
// `orientation` (see uprightFromExif), whose rows are `out`, `outStride` pixels apart. Any
// band of rows may be turned on its own, so a decoder can turn a picture as it decodes it.
void turnRows(const uint32_t* rows, size_t rowStride, int width, int height, int y0, int y1,
              uint32_t* out, size_t outStride, int orientation);

// The stored (premultiplied, native 0xAARRGGBB) pixels of a buffer, taken at one moment,
// rows packed without padding. Encoders work from it so that later changes to the buffer do
// not reach the file. `pixels` is null when the buffer holds no pixels to read (a size its
// store cannot take).
struct PixelCopy {
  int width = 0;
  int height = 0;
  bool transparent = true;
  std::unique_ptr<uint32_t[]> pixels;

  static PixelCopy of(const PixelBuffer& source);
  const uint32_t* row(int y) const { return pixels.get() + static_cast<size_t>(y) * width; }
  int64_t pixelCount() const { return int64_t{width} * height; }
};

}  // namespace platform::codec
