#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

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

}  // namespace testing_support
