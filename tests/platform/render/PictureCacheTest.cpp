#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/display/PixelBuffer.h"
#include "platform/render/PictureCache.h"

using namespace platform;

namespace {

uint32_t stored(cairo_surface_t* s, int x, int y) {
  cairo_surface_flush(s);
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  return data[y * (cairo_image_surface_get_stride(s) / 4) + x];
}

}  // namespace

TEST(PictureCache, ScaledCopyIsMadeOnTheSecondRequest) {
  PictureCache cache;
  auto b = PixelBuffer::create(2, 1, false, 0xFF000000);
  b->setPixel32(1, 0, 0xFFFFFFFF);
  EXPECT_EQ(cache.scaled(*b, {}, 6, 2, false), nullptr);
  cairo_surface_t* copy = cache.scaled(*b, {}, 6, 2, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(copy), 6);
  EXPECT_EQ(cairo_image_surface_get_height(copy), 2);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(stored(copy, x, 1), x < 3 ? 0xFF000000u : 0xFFFFFFFFu) << x;
  EXPECT_EQ(cache.scaled(*b, {}, 6, 2, false), copy);
  EXPECT_EQ(cache.bytes(), 6u * 2 * 4);

  // Other sizes and samplings are other copies.
  EXPECT_EQ(cache.scaled(*b, {}, 6, 2, true), nullptr);
  EXPECT_EQ(cache.scaled(*b, {}, 7, 2, false), nullptr);

  // A modified buffer starts over: the old copy is gone.
  b->setPixel32(0, 0, 0xFFFF0000);
  EXPECT_EQ(cache.scaled(*b, {}, 6, 2, false), nullptr);
  copy = cache.scaled(*b, {}, 6, 2, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(stored(copy, 0, 0), 0xFFFF0000u);
}

TEST(PictureCache, ColorTransformedCopyMatchesPixelArithmetic) {
  PictureCache cache;
  auto b = PixelBuffer::create(4, 1, true, 0);
  const uint32_t pixels[] = {0xFFFFFFFF, 0x80FF8040, 0x00000000, 0x10203040};
  for (int x = 0; x < 4; ++x) b->setPixel32(x, 0, pixels[x]);
  EXPECT_EQ(cache.colorTransformed(*b, {}), b->surface());

  ColorTransform ct;
  ct.redMultiplier = 0.5;
  ct.greenOffset = 40;
  ct.alphaMultiplier = 0.75;
  ct.alphaOffset = 10;
  cairo_surface_t* copy = cache.colorTransformed(*b, ct);
  ASSERT_NE(copy, b->surface());
  for (int x = 0; x < 4; ++x) {
    // What reading the pixel, applying the transform and writing it back would store.
    auto expected = PixelBuffer::create(1, 1, true, 0);
    expected->setPixel32(0, 0, ct.apply(b->getPixel32(x, 0)));
    EXPECT_EQ(stored(copy, x, 0), expected->data()[0]) << x;
  }
  EXPECT_EQ(cache.colorTransformed(*b, ct), copy);
}

TEST(PictureCache, CopiesOfDeadBuffersAreDroppedAndNeverReused) {
  PictureCache cache;
  ColorTransform ct;
  ct.blueOffset = 9;
  {
    auto b = PixelBuffer::create(8, 8, true, 0xFFFF0000);
    cache.colorTransformed(*b, ct);
    cache.scaled(*b, {}, 16, 16, false);
    ASSERT_NE(cache.scaled(*b, {}, 16, 16, false), nullptr);
  }
  // A new buffer of the same size, quite possibly at the old one's address (the allocator
  // hands freed blocks straight back), must not see the old copies.
  auto fresh = PixelBuffer::create(8, 8, true, 0xFF00FF00);
  EXPECT_EQ(cache.scaled(*fresh, {}, 16, 16, false), nullptr);
  EXPECT_EQ(stored(cache.colorTransformed(*fresh, ct), 0, 0), 0xFF00FF09u);

  cache.endFrame();
  // Only the fresh buffer's entries are left.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.bytes(), 8u * 8 * 4);
}

TEST(PictureCache, MemoryIsBoundedLeastRecentlyUsedFirst) {
  const size_t copyBytes = 10 * 10 * 4;
  PictureCache cache(3 * copyBytes);
  PixelBufferPtr buffers[4];
  for (auto& b : buffers) b = PixelBuffer::create(5, 5, true, 0xFF123456);
  auto request = [&](int i) {
    cache.scaled(*buffers[i], {}, 10, 10, false);
    return cache.scaled(*buffers[i], {}, 10, 10, false);
  };
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(request(i), nullptr);
    cache.endFrame();
  }
  EXPECT_EQ(cache.bytes(), 3 * copyBytes);
  request(0);  // now the most recent
  cache.endFrame();
  ASSERT_NE(request(3), nullptr);  // evicts buffer 1's copy, the least recently used
  cache.endFrame();
  EXPECT_LE(cache.bytes(), 3 * copyBytes);
  EXPECT_NE(cache.scaled(*buffers[0], {}, 10, 10, false), nullptr);
  EXPECT_NE(cache.scaled(*buffers[2], {}, 10, 10, false), nullptr);
  EXPECT_EQ(cache.scaled(*buffers[1], {}, 10, 10, false), nullptr);
}

TEST(PictureCache, CopiesUsedInTheCurrentFrameSurviveUntilItEnds) {
  const size_t copyBytes = 10 * 10 * 4;
  PictureCache cache(copyBytes);
  auto a = PixelBuffer::create(5, 5), b = PixelBuffer::create(5, 5);
  cache.scaled(*a, {}, 10, 10, false);
  cairo_surface_t* copyA = cache.scaled(*a, {}, 10, 10, false);
  cache.scaled(*b, {}, 10, 10, false);
  ASSERT_NE(cache.scaled(*b, {}, 10, 10, false), nullptr);
  EXPECT_EQ(cache.scaled(*a, {}, 10, 10, false), copyA);  // over budget within the frame
  cache.endFrame();
  EXPECT_LE(cache.bytes(), copyBytes);
}

TEST(PictureCache, TurnedCopiesOfAMovingPictureDoNotPileUp) {
  // A picture dragged across the view asks for a copy at a new offset each frame; the copies
  // it left two frames ago go when a new one is built, while one still drawn stays.
  PictureCache cache;
  auto b = PixelBuffer::create(20, 10, true, 0xFF336699);
  auto at = [](double x) { return cairo_matrix_t{0.8, 0.6, -0.6, 0.8, x, 0.25}; };
  const cairo_matrix_t still = at(7.5);
  size_t oneCopy = 0;
  for (int frame = 0; frame < 12; ++frame) {
    // The still copy of the same buffer, drawn every frame.
    cache.transformed(*b, {}, still, 1, 24, 22, true);
    const cairo_matrix_t moving = at(frame % 3 == 0 ? 0.5 : 0.5 + 0.1 * frame);
    cache.transformed(*b, {}, moving, 1, 24, 22, true);
    cache.transformed(*b, {}, moving, 1, 24, 22, true);  // built on the second request
    cache.endFrame();
    if (frame == 0) oneCopy = cache.bytes();  // the moving copy; the still one comes next
  }
  ASSERT_GT(oneCopy, 0u);
  // The still copy, this frame's and at most the last frame's moving copies.
  EXPECT_LE(cache.bytes(), 3 * oneCopy);
  EXPECT_NE(cache.transformed(*b, {}, still, 1, 24, 22, true), nullptr) << "the still copy stays";

  // The copy holds the picture as drawTurned() draws it.
  cairo_surface_t* direct = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 22);
  cairo_t* cr = cairo_create(direct);
  PictureCache::drawTurned(cr, b->surface(), 20, 10, still, true);
  cairo_destroy(cr);
  cairo_surface_t* copy = cache.transformed(*b, {}, still, 1, 24, 22, true);
  ASSERT_NE(copy, nullptr);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 24; ++x)
      ASSERT_EQ(stored(copy, x, y), stored(direct, x, y)) << x << "," << y;
  cairo_surface_destroy(direct);
}
