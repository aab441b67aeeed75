#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"

namespace testing_support {

// What a JPEG file's markers say: whether its frame is baseline (SOF0, and no other frame
// kind), its size, and its first luma quantisation table in natural order.
struct JpegFacts {
  bool readable = false;
  bool baseline = false;
  bool otherFrame = false;
  int width = 0;
  int height = 0;
  std::array<int, 64> luma{};
};

inline JpegFacts readJpegFacts(const std::filesystem::path& file) {
  static constexpr int kZigzag[64] = {
      0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
      41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
      30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  JpegFacts facts;
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return facts;
  size_t at = 2;
  bool lumaSeen = false;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const uint8_t marker = b[at + 1];
    const size_t length = (size_t(b[at + 2]) << 8) | b[at + 3];
    const size_t body = at + 4;
    if (marker == 0xDA) break;  // the scan: the markers before it are all there is
    if (body + length - 2 > b.size()) return facts;
    if (marker == 0xC0) {
      facts.baseline = true;
      facts.height = (b[body + 1] << 8) | b[body + 2];
      facts.width = (b[body + 3] << 8) | b[body + 4];
    } else if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
               marker != 0xCC) {
      facts.otherFrame = true;
    } else if (marker == 0xDB) {
      size_t p = body;
      while (p < body + length - 2) {
        const int precision = b[p] >> 4, id = b[p] & 15;
        ++p;
        for (int i = 0; i < 64; ++i) {
          const int v = precision ? (b[p + 2 * i] << 8) | b[p + 2 * i + 1] : b[p + i];
          if (id == 0 && !lumaSeen) facts.luma[kZigzag[i]] = v;
        }
        if (id == 0) lumaSeen = true;
        p += precision ? 128 : 64;
      }
    }
    at = body + length - 2;
  }
  facts.readable = lumaSeen && facts.width > 0;
  return facts;
}

// The standard luma table of the JPEG standard scaled to `quality` as libjpeg scales it.
inline std::array<int, 64> standardLuma(int quality) {
  static constexpr int kBase[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                    58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                    22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                    77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                    103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  std::array<int, 64> out{};
  for (int i = 0; i < 64; ++i) out[i] = std::clamp((kBase[i] * scale + 50) / 100, 1, 255);
  return out;
}

// The saved outfit is a baseline JPEG of quality 80 of the composite's size, and decodes to
// the composite within JPEG error.
inline void expectSavedOutfit(const std::filesystem::path& file,
                              const platform::PixelBuffer& composite) {
  const JpegFacts facts = readJpegFacts(file);
  ASSERT_TRUE(facts.readable) << file;
  EXPECT_TRUE(facts.baseline);
  EXPECT_FALSE(facts.otherFrame);
  EXPECT_EQ(facts.width, composite.width());
  EXPECT_EQ(facts.height, composite.height());
  EXPECT_EQ(facts.luma, standardLuma(80));
  const platform::DecodedImage decoded = platform::decodeImageFile(file);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  ASSERT_EQ(decoded.pixels->width(), composite.width());
  ASSERT_EQ(decoded.pixels->height(), composite.height());
  double sum = 0;
  int worst = 0;
  for (int y = 0; y < composite.height(); ++y)
    for (int x = 0; x < composite.width(); ++x) {
      const uint32_t a = composite.getPixel(x, y), d = decoded.pixels->getPixel(x, y);
      for (int shift : {0, 8, 16}) {
        const int diff = std::abs(int((a >> shift) & 0xFF) - int((d >> shift) & 0xFF));
        sum += diff;
        worst = std::max(worst, diff);
      }
    }
  const double mean = sum / (3.0 * composite.width() * composite.height());
  EXPECT_LT(mean, 3.0) << "mean error per channel";
  // Chroma is halved each way: at a sharp colour edge a channel may miss by much, not by all.
  EXPECT_LT(worst, 160);
}

}  // namespace testing_support
