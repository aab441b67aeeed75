#include "platform/display/Resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace platform;

namespace {

// The area average the plain way: every source pixel's overlap with the target pixel,
// measured in exact integer units, summed, and the quotient rounded half up.
PixelBufferPtr reference(const PixelBuffer& src, int w, int h) {
  const int64_t sw = src.width(), sh = src.height();
  auto out = PixelBuffer::create(w, h, true, 0);
  for (int64_t ty = 0; ty < h; ++ty)
    for (int64_t tx = 0; tx < w; ++tx) {
      int64_t sum[4] = {0, 0, 0, 0};
      for (int64_t sy = 0; sy < sh; ++sy) {
        const int64_t oy = std::min((ty + 1) * sh, (sy + 1) * h) - std::max(ty * sh, sy * h);
        if (oy <= 0) continue;
        for (int64_t sx = 0; sx < sw; ++sx) {
          const int64_t ox = std::min((tx + 1) * sw, (sx + 1) * w) - std::max(tx * sw, sx * w);
          if (ox <= 0) continue;
          const uint32_t p = src.data()[sy * src.rowPixels() + sx];
          for (int c = 0; c < 4; ++c) sum[c] += int64_t{(p >> (8 * c)) & 0xFF} * ox * oy;
        }
      }
      const int64_t total = sw * sh;
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c)
        px |= static_cast<uint32_t>((2 * sum[c] + total) / (2 * total)) << (8 * c);
      out->data()[ty * out->rowPixels() + tx] = px;
    }
  return out;
}

PixelBufferPtr noise(int w, int h, bool transparent, unsigned seed) {
  std::mt19937 rng(seed);
  auto b = PixelBuffer::create(w, h, transparent, 0);
  std::vector<uint32_t> v(static_cast<size_t>(w) * h);
  for (uint32_t& p : v) p = rng() | (transparent ? 0u : 0xFF000000u);
  b->setPixels(b->rect(), v);
  return b;
}

}  // namespace

TEST(Resample, MatchesThePlainAreaAverageAtWholeAndOddRatios) {
  struct Case {
    int sw, sh, w, h;
    bool transparent;
  } cases[] = {
      {8, 8, 4, 4, false},    {9, 7, 4, 3, false}, {13, 11, 5, 7, true},
      {40, 30, 17, 12, true}, {7, 5, 7, 5, true},  {3, 2, 5, 4, true},  // same size, enlarged
      {1, 50, 1, 3, false},   {50, 1, 9, 1, true},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    auto src = noise(c.sw, c.sh, c.transparent, seed++);
    auto got = resampleArea(*src, c.w, c.h);
    ASSERT_EQ(got->width(), c.w);
    ASSERT_EQ(got->height(), c.h);
    EXPECT_TRUE(got->transparent());
    EXPECT_TRUE(got->equals(*reference(*src, c.w, c.h)))
        << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h;
  }
}

TEST(Resample, WeighsEachSourcePixelByItsCoverage) {
  // Three pixels into two: the first target pixel takes all of the first and half of the
  // second (2:1), the second half of the second and all of the third (1:2).
  auto src = PixelBuffer::create(3, 1, false, 0);
  src->setPixels(src->rect(), {0xFF000000, 0xFFFFFFFF, 0xFF606060});
  auto got = resampleArea(*src, 2, 1);
  EXPECT_EQ(got->getPixel32(0, 0), 0xFF555555u);  // (2 * 0 + 255) / 3
  EXPECT_EQ(got->getPixel32(1, 0), 0xFF959595u);  // (255 + 2 * 0x60) / 3 = 149
}

TEST(Resample, AveragesTranslucentPixelsWithoutDarkeningTheirColour) {
  // Opaque red beside fully transparent: half coverage, the red stays red.
  auto src = PixelBuffer::create(2, 2, true, 0);
  src->setPixels(src->rect(), {0xFFFF0000, 0x00000000, 0xFFFF0000, 0x00000000});
  const uint32_t px = resampleArea(*src, 1, 1)->getPixel32(0, 0);
  EXPECT_EQ(px >> 24, 0x80u);
  EXPECT_EQ(px & 0x00FFFFFF, 0xFF0000u);
}

TEST(Resample, KeepsAUniformColourExactAndOpaquePhotosOpaque) {
  auto src = PixelBuffer::create(4000, 3, false, 0xFF3A7BC2);
  auto got = resampleArea(*src, 1080, 1);
  for (int x = 0; x < got->width(); ++x) ASSERT_EQ(got->getPixel32(x, 0), 0xFF3A7BC2u) << x;
}

TEST(Resample, NoPixelsGiveAnEmptyBuffer) {
  auto src = PixelBuffer::create(4, 4, true, 0xFFFFFFFF);
  EXPECT_EQ(resampleArea(*src, 0, 4)->width(), 0);
  EXPECT_EQ(resampleArea(*src, 4, 0)->height(), 0);
  auto empty = PixelBuffer::create(0, 0);
  EXPECT_EQ(resampleArea(*empty, 10, 10)->width(), 0);
}

TEST(Resample, ASizeThePixelStoreCannotHoldGivesAnEmptyBuffer) {
  // Sides beyond what a buffer can store leave it without pixels: nothing is read or written.
  auto src = noise(3, 2, false, 7);
  for (auto [w, h] : {std::pair{1, 40000}, std::pair{40000, 1}}) {
    const PixelBufferPtr got = resampleArea(*src, w, h);
    EXPECT_EQ(got->width(), 0) << w << "x" << h;
    EXPECT_EQ(got->height(), 0) << w << "x" << h;
  }
  auto unstored = PixelBuffer::create(40000, 2, false);
  ASSERT_EQ(unstored->data(), nullptr);
  EXPECT_EQ(resampleArea(*unstored, 100, 1)->width(), 0);
}
