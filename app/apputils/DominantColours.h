#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/PixelBuffer.h"

namespace kelmora {

// The colours a piece's picture is mostly made of, for the edit screen's swatches: its opaque
// pixels (alpha at least kOpaqueAlpha; what the background removal cleared does not count)
// are sorted into boxes of 16 levels a channel, and each of the `most` fullest boxes that
// holds at least kLeastShare of them gives the mean colour of its pixels (0xRRGGBB), fullest
// first. Boxes next to a fuller one that was taken (within one level in every channel) are
// merged into it, so that one shaded colour is one swatch. An empty or fully clear picture
// gives none.
std::vector<uint32_t> dominantColours(const platform::PixelBuffer& picture, int most);

constexpr uint32_t kOpaqueAlpha = 250;
constexpr double kLeastShare = 0.03;

// "#RRGGBB" of 0xRRGGBB.
std::string colourText(uint32_t rgb);

}  // namespace kelmora
