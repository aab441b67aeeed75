// EXIF reading: any bytes give the tag's value or none, the same every time, and the tag's
// value is one a 16-bit field can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/media/Exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const int orientation = platform::readExifOrientation(bytes);
  if (platform::readExifOrientation(bytes) != orientation) std::abort();
  if (orientation < -32768 || orientation > 0xFFFF) std::abort();
  return 0;
}
