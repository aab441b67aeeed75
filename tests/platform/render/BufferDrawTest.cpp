/*
 * Draws pictures, display trees and other buffers into a PixelBuffer through its draw() calls and
 * reads the result back pixel by pixel. A call takes a source, then optionally a matrix, a colour
 * transform, a clip, a smoothing flag and a cache of picture copies. Most expectations are exact;
 * where blending rounds, a channel may be off by one. Two of the tests also render a Stage and
 * hold the buffer against the renderer's frame, so a change to either drawing path can break them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/render/PictureCache.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Pixels (x, y) -> 0xFF, x * 40, y * 40, 0x80: every pixel of a small buffer differs.
PixelBufferPtr gradient(int w, int h) {
  auto b = PixelBuffer::create(w, h, false, 0);
  // The red step passes a byte at x = 7: 280 leaves red 24, its ninth bit merging into the full
  // alpha, so columns still differ. Rows must stay below 7, or green's carry would land in red.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->setPixel32(x, y, 0xFF000080u | (x * 40u) << 16 | (y * 40u) << 8);
  return b;
}

}  // namespace

TEST(BufferDraw, BufferThroughMatrixLandsOnExactPixels) {
  auto src = gradient(3, 2);
  auto dst = PixelBuffer::create(12, 12, true, 0);
  Matrix m;
  // Scaling comes first so that the shift is not scaled: source (x, y) goes to (2x + 4, 3y + 1),
  // and the 3x2 picture covers x 4..10, y 1..7.
  m.scale(2, 3);
  m.translate(4, 1);
  dst->draw(*src, m);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 4 && x < 10 && y >= 1 && y < 7;
      // Integer division maps each 2x3 block back to its one source pixel: (7, 4) gives (3 / 2, 3
      // / 3) = (1, 1).
      const uint32_t expected = inside ? src->getPixel32((x - 4) / 2, (y - 1) / 3) : 0;
      ASSERT_EQ(dst->getPixel32(x, y), expected) << x << "," << y;
    }
}

TEST(BufferDraw, CompositesSourceOverAndMarksTheTargetModified) {
  auto dst = PixelBuffer::create(4, 4, true, kBlue);
  auto half = PixelBuffer::create(2, 2, true, 0x80FF0000);
  const uint64_t before = dst->version();
  dst->draw(*half);
  EXPECT_GT(dst->version(), before);
  const uint32_t p = dst->getPixel32(0, 0);
  EXPECT_EQ(p >> 24, 0xFFu);
  // Alpha 0x80 is 128 of 255, so red brings 128 and the blue below keeps 127.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
  EXPECT_EQ(dst->getPixel32(3, 3), kBlue);

  // Over transparent pixels the source arrives as it is.
  auto clear = PixelBuffer::create(2, 2, true, 0);
  clear->draw(*half);
  EXPECT_NEAR(static_cast<int>(clear->getPixel32(1, 1) >> 24), 0x80, 1);
}

TEST(BufferDraw, ColorTransformAndClipApply) {
  auto src = PixelBuffer::create(8, 8, true, kWhite);
  auto dst = PixelBuffer::create(8, 8, true, 0);
  const ColorTransform ct = ColorTransform::tint(0xFF0000, 1);
  const Rect clip{2, 3, 4, 2};
  dst->draw(*src, {}, &ct, clip);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(dst->getPixel32(x, y), clip.contains(x + 0.5, y + 0.5) ? kRed : 0u)
          << x << "," << y;
}

TEST(BufferDraw, SmoothingOnlyWhenAsked) {
  auto src = PixelBuffer::create(2, 1, false, 0xFF000000);
  src->setPixel32(1, 0, kWhite);
  Matrix m;
  // The two source pixels become 8x8 cells that fill the target, so the black and white meet
  // between x = 7 and x = 8.
  m.scale(8, 8);
  auto countGreys = [](const PixelBuffer& b) {
    int n = 0;
    for (int x = 0; x < b.width(); ++x) {
      const uint32_t p = b.getPixel32(x, 4);
      if (p != 0xFF000000u && p != kWhite) ++n;
    }
    return n;
  };
  auto hard = PixelBuffer::create(16, 8, false, 0);
  hard->draw(*src, m, nullptr, std::nullopt, false);
  EXPECT_EQ(countGreys(*hard), 0);
  EXPECT_EQ(hard->getPixel32(7, 4), 0xFF000000u);
  EXPECT_EQ(hard->getPixel32(8, 4), kWhite);
  auto soft = PixelBuffer::create(16, 8, false, 0);
  soft->draw(*src, m, nullptr, std::nullopt, true);
  EXPECT_GT(countGreys(*soft), 2);

  // Pictures in a drawn tree smooth only when both they and the call ask.
  auto pic = Picture::create(src, true);
  pic->setScale(8);
  auto tree = std::make_shared<Container>();
  tree->addChild(pic);
  auto viaTree = PixelBuffer::create(16, 8, false, 0);
  viaTree->draw(*tree, {}, nullptr, std::nullopt, false);
  EXPECT_EQ(countGreys(*viaTree), 0);
  // The tree's picture is opaque and fills the buffer, so this second draw replaces the unsmoothed
  // one without a clear.
  viaTree->draw(*tree, {}, nullptr, std::nullopt, true);
  EXPECT_GT(countGreys(*viaTree), 2);
}

TEST(BufferDraw, ObjectIsDrawnAtIdentityWithItsChildrenAsShown) {
  auto root = std::make_shared<Container>();
  root->setPosition(50, 50);  // ignored: the object is drawn as if at the origin
  root->setScale(3);
  root->setAlpha(0.25);
  auto a = Picture::create(PixelBuffer::create(2, 2, true, kRed));
  a->setPosition(1, 1);
  auto b = Picture::create(PixelBuffer::create(2, 2, true, kRed));
  b->setPosition(4, 0);
  b->setAlpha(0.5);  // a child's opacity applies
  auto hidden = Picture::create(PixelBuffer::create(8, 8, true, kBlue));
  hidden->setVisible(false);
  root->addChild(a);
  root->addChild(b);
  root->addChild(hidden);

  auto dst = PixelBuffer::create(8, 4, true, 0);
  Matrix m;
  // With the shift, a covers x 2..4, y 1..3 and b covers x 5..7, y 0..2.
  m.translate(1, 0);
  dst->draw(*root, m);
  // The hidden blue picture would reach this pixel and (4, 3), so zero there also shows that it
  // was skipped.
  EXPECT_EQ(dst->getPixel32(1, 1), 0u);
  EXPECT_EQ(dst->getPixel32(2, 1), kRed);
  EXPECT_EQ(dst->getPixel32(3, 2), kRed);
  EXPECT_EQ(dst->getPixel32(4, 3), 0u);
  // Half of 255 is about 128; had the root's 0.25 counted as well, this would be near 32.
  EXPECT_NEAR(static_cast<int>(dst->getPixel32(5, 0) >> 24), 128, 1);
  EXPECT_EQ(dst->getPixel32(5, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(dst->getPixel32(0, 3), 0u);
}

TEST(BufferDraw, WhatIsSavedLooksLikeWhatIsShown) {
  // A small scene with shapes, a turned picture, a clip, opacity and a tint, drawn by the
  // stage renderer and into a buffer: the pixels must be the same.
  auto scene = std::make_shared<Container>();
  auto shape = Shape::create();
  shape->graphics().lineStyle(2, 0x008ED4);
  shape->graphics().beginFill(0x32393D, 0.7);
  shape->graphics().drawRoundRect(2, 3, 20, 14, 6);
  auto pic = Picture::create(gradient(6, 4), true);
  pic->setPosition(14, 6);
  pic->setRotation(30);
  pic->setScale(1.5);
  pic->setColorTransform(ColorTransform::tint(0xB4C2CB, 0.3));
  auto clipped = std::make_shared<Container>();
  clipped->setClipRect(Rect{0, 0, 9, 9});
  clipped->setAlpha(0.6);
  auto big = Picture::create(gradient(5, 5));
  big->setScale(2.5);
  clipped->addChild(big);
  clipped->setPosition(17, 15);
  scene->addChild(shape);
  scene->addChild(pic);
  scene->addChild(clipped);

  auto stage = std::make_shared<Stage>(30, 26);
  stage->setBackgroundColor(0xFAFAFA);
  stage->addChild(scene);
  Renderer renderer;
  renderer.render(*stage, true);

  // Drawing the scene alone brings no stage background, so the buffer starts out filled with the
  // same colour, opaque.
  auto saved = PixelBuffer::create(30, 26, false, 0xFFFAFAFA);
  saved->draw(*scene, {}, nullptr, std::nullopt, true);
  EXPECT_TRUE(saved->equals(*renderer.frame()));
}

TEST(BufferDraw, DrawingABufferIntoItselfReadsTheOldPixels) {
  auto b = gradient(4, 1);
  // The old pixels are taken before the draw, since the buffer is both source and target. Read and
  // written in place from the left, pixel 0 would spread over the whole row.
  const auto before = b->getPixels(b->rect());
  Matrix m;
  m.translate(1, 0);
  b->draw(*b, m);
  // The shifted picture starts at x = 1, so nothing covers this pixel and it keeps its value.
  EXPECT_EQ(b->getPixel32(0, 0), before[0]);
  for (int x = 1; x < 4; ++x)
    EXPECT_EQ(b->getPixel32(x, 0), before[static_cast<size_t>(x - 1)]) << x;
}

TEST(BufferDraw, OpaqueTargetStaysOpaque) {
  auto dst = PixelBuffer::create(4, 4, false, kWhite);
  auto src = PixelBuffer::create(4, 4, true, 0x40000000);
  ColorTransform ct;
  ct.alphaMultiplier = 0.5;
  Matrix m;
  m.rotate(0.3);
  dst->draw(*src, m, &ct, std::nullopt, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst->getPixel32(x, y) >> 24, 0xFFu) << x << "," << y;
  // Turned back by 0.3 radians, this pixel's centre falls near (2.2, 1.9), well inside the source.
  // Black at alpha 64, halved to 32, takes white down to about 223.
  EXPECT_LT(dst->getPixel32(1, 2) & 0xFF, 0xFFu);  // something was drawn
}

TEST(BufferDraw, NothingToDrawChangesNothing) {
  auto dst = PixelBuffer::create(4, 4, true, kBlue);
  auto src = PixelBuffer::create(2, 2, true, kRed);
  const uint64_t v = dst->version();
  // The four zeros send every source point to (1, 1), leaving no area to fill.
  dst->draw(*src, Matrix{0, 0, 0, 0, 1, 1});       // squashed flat
  dst->draw(*src, {}, nullptr, Rect{1, 1, 0, 2});  // empty clip
  // An unchanged version matters as much as unchanged pixels, as a higher one would report a
  // modification that never took place.
  EXPECT_EQ(dst->version(), v);
  EXPECT_EQ(dst->getPixel32(0, 0), kBlue);
}

TEST(BufferDraw, APartOfTheStageDrawnWithItsCopiesLooksAsTheFrameShowsIt) {
  // A composite: a container of the stage drawn one whole-pixel shift away from where it is
  // shown, with the copies its renderer keeps. A missing copy is made in them there and then,
  // and the picture drawn from it; the stage's next frame draws from the same copies, so the
  // two agree pixel for pixel.
  auto stage = std::make_shared<Stage>(40, 40);
  auto canvas = std::make_shared<Container>();
  stage->addChild(canvas);
  auto turned = Picture::create(gradient(9, 7), true);
  turned->setRotation(27);
  turned->setScale(1.3);
  turned->setPosition(12.4, 19.7);
  turned->setAlpha(0.6);
  auto scaled = Picture::create(gradient(5, 4), true);
  scaled->setScale(2.5);
  scaled->setPosition(3, 24);
  canvas->addChild(scaled);
  canvas->addChild(turned);
  Renderer renderer;
  renderer.render(*stage);  // each picture drawn once: no copy yet
  // Locking gives shared ownership, which keeps the copies alive while the raw pointer is passed
  // to draw() below.
  const std::shared_ptr<PictureCache> copies = stage->pictureCopies().lock();
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->bytes(), 0u);

  Matrix shift;
  // Row y of the buffer now shows row y + 10 of the frame, so its 30 rows match frame rows 10 to
  // 39.
  shift.translate(0, -10);
  auto withCopies = PixelBuffer::create(40, 30, false, kWhite);
  withCopies->draw(*canvas, shift, nullptr, std::nullopt, true, copies.get());
  EXPECT_GT(copies->bytes(), 0u) << "made for the composite";
  auto plain = PixelBuffer::create(40, 30, false, kWhite);
  plain->draw(*canvas, shift, nullptr, std::nullopt, true);

  const size_t kept = copies->bytes();
  // Forced, because nothing in the tree has changed since the first frame and an ordinary render
  // would draw nothing.
  renderer.render(*stage, true);
  EXPECT_EQ(copies->bytes(), kept) << "the frame drew from the same copies";
  int worst = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(withCopies->getPixel32(x, y), renderer.frame()->getPixel32(x, y + 10))
          << x << "," << y;
      const uint32_t a = withCopies->getPixel32(x, y), b = plain->getPixel32(x, y);
      // Channels are compared one by one as signed ints, since an unsigned difference would wrap
      // when b is the larger.
      for (int s = 0; s < 32; s += 8)
        worst = std::max(
            worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
    }
  EXPECT_LE(worst, 1) << "drawn straight, the same within rounding";

  // Once the renderer is gone the stage lends nothing.
  {
    // The first renderer and its copies are still alive here. The expiry below therefore shows
    // that the stage refers to the copies of the renderer that drew it last, which end with this
    // block.
    Renderer other;
    other.render(*stage);
  }
  EXPECT_TRUE(stage->pictureCopies().expired());
}
