#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/display/PixelBuffer.h"

// Pixel checks of the start screen's title pictures: what lies under the app's name and under
// the buttons must be plain background, and the words must be there and whole.
namespace title_fit {

// The first row in [from, to) whose pixels are not all of one colour, or -1. The sky is a
// vertical blend, so a row of plain sky is one colour while its neighbours may differ.
inline int firstMixedRow(const platform::PixelBuffer& b, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, b.height());
  for (int y = from; y < to; ++y) {
    const std::vector<uint32_t> row = b.getPixels({0, y, b.width(), 1});
    if (std::any_of(row.begin(), row.end(), [&](uint32_t p) { return p != row.front(); })) return y;
  }
  return -1;
}

// How many colours the rows [from, to) show together.
inline size_t coloursIn(const platform::PixelBuffer& b, int from, int to) {
  from = std::max(from, 0);
  to = std::min(to, b.height());
  if (to <= from) return 0;
  const std::vector<uint32_t> pixels = b.getPixels({0, from, b.width(), to - from});
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// Pixels of `r` dark enough to be ink of the words (the text colour 0x32393D and the grey
// 0x79858B, with their anti-aliased edges), not of the pale sky and floor.
inline int inkPixels(const platform::PixelBuffer& b, platform::IntRect r) {
  r.x = std::max(r.x, 0);
  r.y = std::max(r.y, 0);
  r.width = std::min(r.width, b.width() - r.x);
  r.height = std::min(r.height, b.height() - r.y);
  if (r.width <= 0 || r.height <= 0) return 0;
  int n = 0;
  for (uint32_t p : b.getPixels(r)) {
    const int lum = (((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
    if (lum < 150) ++n;
  }
  return n;
}

}  // namespace title_fit
