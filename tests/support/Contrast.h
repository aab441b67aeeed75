#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/display/PixelBuffer.h"
#include "platform/text/TextField.h"

// The contrast of two colours as the web's accessibility guidelines define it: relative
// luminance from the sRGB channels, and (lighter + 0.05) / (darker + 0.05).
namespace testing_support {

inline double relativeLuminance(uint32_t rgb) {
  auto linear = [](uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) +
         0.0722 * linear(rgb & 0xFF);
}

inline double contrastRatio(uint32_t a, uint32_t b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The lowest contrast between a text and the pixels behind it on the frame: the text's own
// rendering says which of its pixels are ink (the brightest of them gives the text colour
// as drawn) and which, inside the box round the ink, are the background between the letters.
struct TextContrast {
  double worst = std::numeric_limits<double>::infinity();
  uint32_t ink = 0;
  long background = 0;
};

inline TextContrast measure(const platform::PixelBuffer& frame, const platform::TextField& text) {
  TextContrast out;
  const platform::PixelBufferPtr& glyphs = text.renderedBuffer();
  if (!glyphs) return out;
  const platform::Matrix m = text.concatenatedTransform();
  const int ox = static_cast<int>(std::lround(m.tx)), oy = static_cast<int>(std::lround(m.ty));
  int x0 = glyphs->width(), y0 = glyphs->height(), x1 = -1, y1 = -1;
  for (int y = 0; y < glyphs->height(); ++y)
    for (int x = 0; x < glyphs->width(); ++x)
      if (glyphs->getPixel32(x, y) >> 24) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  if (x1 < 0) return out;
  // The ink as drawn: the frame's pixel under the most covered glyph pixel.
  uint32_t best = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const uint32_t a = glyphs->getPixel32(x, y) >> 24;
      if (a > best) best = a, out.ink = frame.getPixel(ox + x, oy + y);
    }
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      if (glyphs->getPixel32(x, y) >> 24) continue;
      out.worst = std::min(out.worst, contrastRatio(out.ink, frame.getPixel(ox + x, oy + y)));
      ++out.background;
    }
  return out;
}

}  // namespace testing_support
