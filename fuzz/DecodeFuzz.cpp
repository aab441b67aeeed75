// Picture decoding: any bytes decode to a picture within the limits or to an error, and a
// picture decoded upright is the stored one turned by the upright rule, also when reduced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/io/ImageDecode.h"
#include "platform/media/Exif.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void decodeBothWays(std::span<const uint8_t> bytes, int minLongSide) {
  using platform::PictureOrientation;
  const platform::DecodedImage stored =
      platform::decodeImage(bytes, PictureOrientation::AsStored, minLongSide);
  const platform::DecodedImage upright =
      platform::decodeImage(bytes, PictureOrientation::Upright, minLongSide);
  check(stored.ok() == stored.error.empty());
  check(upright.ok() == upright.error.empty());
  check(stored.ok() == upright.ok());
  check(stored.exifOrientation == upright.exifOrientation);
  if (!stored.ok()) return;
  const int w = stored.pixels->width(), h = stored.pixels->height();
  check(w > 0 && h > 0);
  check(w <= platform::kMaxDecodedSide && h <= platform::kMaxDecodedSide);
  check(int64_t{w} * h <= platform::kMaxDecodedPixels);
  const platform::PixelBufferPtr turned =
      platform::uprightFromExif(stored.pixels, stored.exifOrientation);
  check(turned != nullptr);
  check(turned->equals(*upright.pixels));
  // Refusing what passes the limit changes nothing of a picture within it.
  const platform::DecodedImage refusing = platform::decodeImage(
      bytes, PictureOrientation::AsStored, minLongSide, platform::OverLimit::Refuse);
  if (refusing.ok()) check(refusing.pixels->equals(*stored.pixels));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // At full size, and reduced as a thumbnail is, by a factor of a PNG's or a JPEG's own.
  decodeBothWays(bytes, 0);
  decodeBothWays(bytes, 48);
  decodeBothWays(bytes, 7);
  return 0;
}
