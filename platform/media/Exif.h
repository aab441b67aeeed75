#pragma once

#include <cstdint>
#include <span>

namespace platform {

// EXIF orientation values, as the EXIF standard numbers them: how the stored pixels must be
// turned (and, for 2, 4, 5 and 7, mirrored) to show the scene upright.
namespace exif {
inline constexpr int kNoOrientation = 0;  // no EXIF block, or no orientation tag in it
inline constexpr int kUpright = 1;
inline constexpr int kRotated180 = 3;
inline constexpr int kRotated90Clockwise = 6;         // turn 90° clockwise to show upright
inline constexpr int kRotated90CounterClockwise = 8;  // turn 90° counter-clockwise
}  // namespace exif

// The orientation tag of the primary image (IFD 0) in the EXIF block of a JPEG file's bytes,
// or exif::kNoOrientation when the bytes hold no EXIF block, the block has no such tag or
// the tag is malformed. Any value the tag holds is returned as it is, also one outside 1..8.
// Reads only; safe on any bytes, and on any thread.
int readExifOrientation(std::span<const uint8_t> fileBytes);

}  // namespace platform
