#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/display/PixelBuffer.h"

namespace platform {

// The largest picture a decode hands out, in pixels (24 megapixels, about 96 MB of pixels).
// A JPEG claiming more is decoded at the smallest reduction (1/2, 1/4 or 1/8 a side) that
// brings it within this; a larger PNG is refused. A JPEG of several scans (progressive) is
// also refused when its full-size coefficients would take more than 512 MB, as decoding it
// needs them all at once. Either way a hostile or huge file cannot exhaust memory, and no
// side may exceed kMaxDecodedSide (the pixel store's limit).
inline constexpr int64_t kMaxDecodedPixels = 24'000'000;
inline constexpr int kMaxDecodedSide = 32767;

// Whether a decode hands out the pixels as the file stores them, or turned upright from the
// file's EXIF orientation (the rule of uprightFromExif()).
enum class PictureOrientation { AsStored, Upright };

// What a decode does with a JPEG claiming more than kMaxDecodedPixels: decodes it reduced
// (Reduce, for a photo the user picks), or refuses it as a PNG always is (Refuse, for the
// app's own files, which never pass the limit: a larger one is not a picture it wrote).
enum class OverLimit { Reduce, Refuse };

// What a decode gives: the pixels, the EXIF orientation the file carries, and on failure a
// one-line reason.
struct DecodedImage {
  PixelBufferPtr pixels;  // null exactly when `error` is not empty
  // The EXIF orientation tag of a JPEG (see platform/media/Exif.h); exif::kNoOrientation
  // for a PNG, a JPEG without EXIF block or tag. Read even when the pixels fail to decode.
  int exifOrientation = 0;
  std::string error;

  bool ok() const { return pixels != nullptr; }
};

// Decodes a PNG (libpng) or JPEG (libjpeg-turbo) held in memory, told apart by their
// signatures. A JPEG gives an opaque buffer; a PNG gives a transparent buffer when it has an
// alpha channel or transparency, an opaque one otherwise. Truncated, corrupt or unknown data
// gives an error and no pixels, never a crash or a partial picture. With Upright the result
// is that of uprightFromExif() on the stored pixels, but a JPEG is turned while it is
// decoded, without a second picture in between. Runs on any thread: it touches nothing but
// the bytes and the new buffer.
//
// `minLongSide` is the long side the receiver needs (whichever way the picture is turned);
// a picture whose long side is at least twice that is decoded reduced to the smallest size
// whose long side still covers it, at a fraction of the time and memory: a JPEG by libjpeg's
// scaling of the DCT (1/2, 1/4 or 1/8 a side), a PNG by a whole factor, each pixel the mean
// of its square, summed row by row as the file is read so that the full-size picture is
// never held. 0 asks for the full size.
DecodedImage decodeImage(std::span<const uint8_t> bytes,
                         PictureOrientation orientation = PictureOrientation::AsStored,
                         int minLongSide = 0, OverLimit overLimit = OverLimit::Reduce);
// The same for a file; a file that cannot be read gives an error.
DecodedImage decodeImageFile(const std::filesystem::path& path,
                             PictureOrientation orientation = PictureOrientation::AsStored,
                             int minLongSide = 0, OverLimit overLimit = OverLimit::Reduce);

// The upright picture for an EXIF orientation: 3 turns the decoded picture by 180°, 6 by 90°
// clockwise (the decoded top row becomes the right column), 8 by 90° counter-clockwise (the
// top row becomes the left column); the turned picture is a new buffer of the same
// transparency. Any other value (1, the mirrored 2, 4, 5 and 7, unknown values, no tag)
// answers `decoded` itself, unchanged. Null stays null; null also when there is no memory
// for the turned picture.
PixelBufferPtr uprightFromExif(const PixelBufferPtr& decoded, int orientation);

}  // namespace platform
