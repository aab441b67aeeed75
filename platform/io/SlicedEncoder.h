#pragma once

// Internal to platform/io: an image encoding cut into small units of work, driven by
// AsyncImageEncoder one slice per frame (or in one go by a caller that wants the file now).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/CodecDetail.h"

namespace platform::codec {

// Made with the file head already written; then encodeUnit() until allEncoded(), then
// finish() for the tail, then takeBytes(). Units go through the picture in order, top row
// first, left to right.
class SlicedEncoder {
 public:
  virtual ~SlicedEncoder() = default;

  int64_t totalPixels() const { return _total; }
  int64_t donePixels() const { return _done; }
  bool allEncoded() const { return _done >= _total; }
  // A non-empty error means the encoding failed (the head, a unit or the tail) and is over.
  const std::string& error() const { return _error; }

  // Encodes the next unit (a few rows or part of one); false when it failed.
  virtual bool encodeUnit() = 0;
  // Writes the file tail once every pixel is encoded; false when it failed.
  virtual bool finish() = 0;
  // The file, after finish(); the encoder holds nothing afterwards.
  std::vector<uint8_t> takeBytes() { return std::move(_bytes); }

 protected:
  int64_t _total = 0;
  int64_t _done = 0;
  std::vector<uint8_t> _bytes;
  std::string _error;
};

// PNG as the app stores pictures: 8-bit RGBA, not interlaced, filter None on every
// scanline, all scanlines in one IDAT chunk compressed by zlib at `zlibLevel`, then IEND.
// Colours are the buffer's unpremultiplied values; an opaque source gets alpha 255.
std::unique_ptr<SlicedEncoder> makePngEncoder(PixelCopy pixels, int zlibLevel);
// Baseline JPEG, 4:2:0, with the standard Huffman tables at `quality` (1..100) and the
// accurate integer DCT. Instead of a copy of the stored pixels it takes their conversion to
// the file's luma and chroma planes, made from `source` before it returns; a unit is one band
// of 16 rows. Translucent pixels give their unpremultiplied colour (a JPEG has no alpha).
std::unique_ptr<SlicedEncoder> makeJpegEncoder(const PixelBuffer& source, int quality);
// Whether the JPEG encoder's conversion may use the processor's vector instructions, where it
// has them (the default); without, it converts one pixel at a time, to the same bytes. Lets
// the tests check both ways on one machine.
void allowJpegVectorConversion(bool allow);

}  // namespace platform::codec
