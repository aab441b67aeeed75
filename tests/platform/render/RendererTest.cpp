#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/render/PictureCache.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

PicturePtr solidPicture(int w, int h, uint32_t argb, bool smoothing = false) {
  return Picture::create(PixelBuffer::create(w, h, true, argb), smoothing);
}

// A 2x2 black and white checker, the smallest picture whose sampling shows.
PixelBufferPtr checker() {
  auto b = PixelBuffer::create(2, 2, false, 0xFF000000);
  b->setPixel32(1, 0, kWhite);
  b->setPixel32(0, 1, kWhite);
  return b;
}

// Every pixel of 3x2 differs, so that any misplaced pixel shows.
PixelBufferPtr numbered3x2() {
  auto b = PixelBuffer::create(3, 2, false, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      b->setPixel32(x, y, 0xFF000000u | (x * 80u + 10) << 16 | (y * 200u + 20));
  return b;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { stage->setBackgroundColor(0xFFFFFF); }
  uint32_t px(int x, int y) { return renderer.frame()->getPixel32(x, y); }
  void draw() { renderer.render(*stage, true); }
  // The channel 0..255 of a pixel: shift 16 red, 8 green, 0 blue.
  int ch(int x, int y, int shift) { return static_cast<int>((px(x, y) >> shift) & 0xFF); }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(20, 20);
  Renderer renderer;
};

}  // namespace

TEST_F(RendererTest, FrameIsStageSizedOpaqueAndClearedToTheBackground) {
  EXPECT_EQ(renderer.frame()->width(), 0);  // before the first render
  stage->setBackgroundColor(0x336699);
  auto translucent = solidPicture(10, 10, 0x80FF0000);
  stage->addChild(translucent);
  ASSERT_TRUE(renderer.render(*stage));
  ASSERT_EQ(renderer.frame()->width(), 20);
  ASSERT_EQ(renderer.frame()->height(), 20);
  EXPECT_FALSE(renderer.frame()->transparent());
  EXPECT_EQ(px(15, 15), 0xFF336699u);
  EXPECT_EQ(px(5, 5) >> 24, 0xFFu);  // blended onto the background, still opaque
  EXPECT_NEAR(ch(5, 5, 16), (255 * 128 + 0x33 * 127) / 255, 1);

  stage->setStageSize(30, 12);
  ASSERT_TRUE(renderer.render(*stage));
  EXPECT_EQ(renderer.frame()->width(), 30);
  EXPECT_EQ(renderer.frame()->height(), 12);
  EXPECT_EQ(px(29, 11), 0xFF336699u);
}

TEST_F(RendererTest, BackgroundShowsWhereAnOpaquePictureLeavesRoom) {
  // A frame-filling opaque picture makes the clear unnecessary; once it leaves room (moved,
  // clipped, translucent) the background must show there, not the last frame's pixels.
  stage->setBackgroundColor(0x00FF00);
  auto cover = Picture::create(PixelBuffer::create(10, 10, false, kRed));
  cover->setScale(2);
  auto holder = std::make_shared<Container>();
  holder->addChild(cover);
  stage->addChild(holder);
  draw();
  EXPECT_EQ(px(0, 0), kRed);
  EXPECT_EQ(px(19, 19), kRed);

  cover->setX(1);
  draw();
  EXPECT_EQ(px(0, 5), 0xFF00FF00u);
  EXPECT_EQ(px(1, 5), kRed);

  cover->setX(0);
  holder->setClipRect(Rect{0, 0, 20, 10});
  draw();
  EXPECT_EQ(px(5, 15), 0xFF00FF00u);
  EXPECT_EQ(px(5, 5), kRed);

  holder->setClipRect(std::nullopt);
  cover->setAlpha(0.5);
  draw();
  EXPECT_NEAR(ch(5, 5, 16), 128, 1);
  EXPECT_NEAR(ch(5, 5, 8), 128, 1);
}

TEST_F(RendererTest, DrawsOnlyWhenSomethingChanged) {
  auto pic = solidPicture(4, 4, kRed);
  stage->addChild(pic);
  EXPECT_TRUE(renderer.render(*stage));
  EXPECT_FALSE(renderer.render(*stage));
  EXPECT_FALSE(stage->needsRedraw());
  const uint64_t version = renderer.frame()->version();
  EXPECT_FALSE(renderer.render(*stage));
  EXPECT_EQ(renderer.frame()->version(), version);  // nothing was drawn

  pic->setX(3);
  EXPECT_TRUE(renderer.render(*stage));
  EXPECT_EQ(px(3, 0), kRed);
  EXPECT_EQ(px(0, 0), kWhite);
  EXPECT_GT(renderer.frame()->version(), version);
  EXPECT_FALSE(renderer.render(*stage));

  pic->buffer()->setPixel32(0, 0, kBlue);  // a buffer's pixels count as a change
  EXPECT_TRUE(renderer.render(*stage));
  EXPECT_EQ(px(3, 0), kBlue);
  EXPECT_TRUE(renderer.render(*stage, true));  // forced
}

TEST_F(RendererTest, LaterChildrenAreOnTop) {
  auto a = solidPicture(10, 10, kRed), b = solidPicture(10, 10, kBlue);
  b->setPosition(5, 5);
  stage->addChild(a);
  stage->addChild(b);
  draw();
  EXPECT_EQ(px(2, 2), kRed);
  EXPECT_EQ(px(7, 7), kBlue);
  EXPECT_EQ(px(17, 17), kWhite);
  stage->swapChildren(a.get(), b.get());
  draw();
  EXPECT_EQ(px(7, 7), kRed);
}

TEST_F(RendererTest, TransformsPlacePicturesOnExactPixels) {
  struct Case {
    const char* name;
    double x, y, sx, sy, rotation;
    // Where picture pixel (i, j) of the 3x2 picture lands.
    int (*fx)(int i, int j);
    int (*fy)(int i, int j);
  };
  const Case cases[] = {
      {"translate", 4, 7, 1, 1, 0, [](int i, int) { return 4 + i; },
       [](int, int j) { return 7 + j; }},
      {"scale 2 (top-left of each block)", 1, 2, 2, 2, 0, [](int i, int) { return 1 + 2 * i; },
       [](int, int j) { return 2 + 2 * j; }},
      {"scale 2 (bottom-right of each block)", 1, 2, 2, 2, 0, [](int i, int) { return 2 + 2 * i; },
       [](int, int j) { return 3 + 2 * j; }},
      // A quarter turn clockwise about the origin: (i, j) goes to (-j - 1, i).
      {"rotate 90", 10, 5, 1, 1, 90, [](int, int j) { return 9 - j; },
       [](int i, int) { return 5 + i; }},
      {"rotate 180", 10, 5, 1, 1, 180, [](int i, int) { return 9 - i; },
       [](int, int j) { return 4 - j; }},
      {"rotate -90 scaled 2", 4, 12, 2, 2, -90, [](int, int j) { return 4 + 2 * j; },
       [](int i, int) { return 11 - 2 * i; }},
  };
  auto buffer = numbered3x2();
  auto pic = Picture::create(buffer);
  stage->addChild(pic);
  for (const Case& c : cases) {
    pic->setPosition(c.x, c.y);
    pic->setScaleX(c.sx);
    pic->setScaleY(c.sy);
    pic->setRotation(c.rotation);
    draw();
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(px(c.fx(i, j), c.fy(i, j)), buffer->getPixel32(i, j))
            << c.name << " " << i << "," << j;
  }
}

TEST_F(RendererTest, TransformsConcatenateDownTheTree) {
  auto outer = std::make_shared<Container>(), inner = std::make_shared<Container>();
  outer->setPosition(2, 3);
  outer->setScale(2);
  inner->setPosition(1, 1);  // in outer's units: lands at (4, 5)
  auto pic = solidPicture(2, 1, kRed);
  inner->addChild(pic);
  outer->addChild(inner);
  stage->addChild(outer);
  draw();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(px(x, y), x >= 4 && x < 8 && y >= 5 && y < 7 ? kRed : kWhite) << x << "," << y;
}

TEST_F(RendererTest, OpacityMultipliesDownToEachLeaf) {
  // Two overlapping opaque pictures in a half-transparent container each blend at half
  // opacity: the overlap is darker than either alone (no offscreen group).
  auto group = std::make_shared<Container>();
  group->setAlpha(0.5);
  auto a = solidPicture(10, 10, kRed), b = solidPicture(10, 10, kRed);
  b->setX(5);
  group->addChild(a);
  group->addChild(b);
  stage->addChild(group);
  draw();
  EXPECT_EQ(ch(2, 2, 16), 255);
  EXPECT_NEAR(ch(2, 2, 8), 128, 1);
  EXPECT_NEAR(ch(7, 2, 8), 64, 1);
  EXPECT_NEAR(ch(12, 2, 8), 128, 1);

  // Nested opacities multiply: 0.5 * 0.5 over white leaves three quarters of the white.
  b->setAlpha(0.5);
  draw();
  EXPECT_NEAR(ch(12, 2, 8), 191, 1);
}

TEST_F(RendererTest, HiddenAndFullyTransparentObjectsDrawNothing) {
  auto hidden = std::make_shared<Container>();
  hidden->addChild(solidPicture(5, 5, kRed));
  hidden->setVisible(false);
  auto clear = solidPicture(5, 5, kRed);
  clear->setAlpha(0);
  clear->setX(6);
  auto clearParent = std::make_shared<Container>();
  clearParent->setAlpha(0);
  clearParent->addChild(solidPicture(5, 5, kBlue));
  clearParent->setX(12);
  auto gone = solidPicture(5, 5, kBlue);  // alpha multiplier 0 in its colour transform
  ColorTransform zero;
  zero.alphaMultiplier = 0;
  gone->setColorTransform(zero);
  gone->setY(10);
  for (auto& o : {DisplayObjectPtr(hidden), DisplayObjectPtr(clear), DisplayObjectPtr(clearParent),
                  DisplayObjectPtr(gone)})
    stage->addChild(o);
  draw();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(px(x, y), kWhite) << x << "," << y;

  hidden->setVisible(true);
  draw();
  EXPECT_EQ(px(2, 2), kRed);
}

TEST_F(RendererTest, ColorTransformsApplyToPicturesAndShapesInOrder) {
  struct Case {
    const char* name;
    ColorTransform inner, outer;
    uint32_t expected;  // white content through inner, then outer
  };
  ColorTransform halfRed;
  halfRed.redMultiplier = 0.5;
  ColorTransform plusRed;
  plusRed.redOffset = 100;
  ColorTransform minusGreen;
  minusGreen.greenOffset = -55;
  const Case cases[] = {
      {"multiplier", halfRed, {}, 0xFF80FFFF},
      {"offset", minusGreen, {}, 0xFFFFC8FF},
      // The child's transform acts first: 255 * 0.5 + 100 = 228 (the other way: 128).
      {"child before parent", halfRed, plusRed, 0xFFE4FFFF},
      {"full tint", ColorTransform::tint(0x0000FF, 1), {}, 0xFF0000FF},
      {"half tint", ColorTransform::tint(0x000000, 0.5), {}, 0xFF808080},
  };
  auto parent = std::make_shared<Container>();
  auto pic = solidPicture(5, 5, kWhite);
  auto shape = Shape::create();
  shape->graphics().beginFill(0xFFFFFF);
  shape->graphics().drawRect(0, 0, 5, 5);
  shape->setX(10);
  parent->addChild(pic);
  parent->addChild(shape);
  stage->addChild(parent);
  for (const Case& c : cases) {
    pic->setColorTransform(c.inner);
    shape->setColorTransform(c.inner);
    parent->setColorTransform(c.outer);
    draw();
    EXPECT_EQ(px(2, 2), c.expected) << c.name << " (picture)";
    EXPECT_EQ(px(12, 2), c.expected) << c.name << " (shape)";
  }
}

TEST_F(RendererTest, AlphaOffsetRevealsTransparentPixels) {
  auto pic = solidPicture(5, 5, 0x00000000);
  ColorTransform reveal;
  reveal.redOffset = 255;
  reveal.alphaOffset = 255;
  pic->setColorTransform(reveal);
  stage->setBackgroundColor(0x000000);
  stage->addChild(pic);
  draw();
  EXPECT_EQ(px(2, 2), 0xFFFF0000u);
}

TEST_F(RendererTest, ClipRectsCutInTheObjectsOwnCoordinates) {
  auto box = std::make_shared<Container>();
  box->addChild(solidPicture(20, 20, kRed));
  box->setScale(2);
  box->setClipRect(Rect{1, 2, 3, 4});  // on the stage: x 2..8, y 4..12
  stage->addChild(box);
  draw();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(px(x, y), x >= 2 && x < 8 && y >= 4 && y < 12 ? kRed : kWhite) << x << "," << y;

  // A leaf's clip works the same; an empty clip hides everything.
  auto leaf = solidPicture(10, 10, kBlue);
  leaf->setClipRect(Rect{5, 5, 5, 5});
  stage->addChild(leaf);
  box->setClipRect(Rect{0, 0, 0, 5});
  draw();
  EXPECT_EQ(px(3, 6), kWhite);
  EXPECT_EQ(px(4, 4), kWhite);
  EXPECT_EQ(px(5, 5), kBlue);
}

TEST_F(RendererTest, LowQualitySamplesNearestAndHighSmoothsPicturesThatAsk) {
  auto pic = Picture::create(checker(), true);
  pic->setScale(4);  // 8 x 8: cells of four pixels
  stage->addChild(pic);
  auto isPure = [&](int x, int y) { return px(x, y) == 0xFF000000u || px(x, y) == kWhite; };

  stage->setQuality(RenderQuality::Low);
  draw();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool white = (x / 4 + y / 4) % 2 == 1;
      ASSERT_EQ(px(x, y), white ? kWhite : 0xFF000000u) << x << "," << y;
    }

  stage->setQuality(RenderQuality::High);
  draw();
  EXPECT_FALSE(isPure(3, 1));  // grey where the cells meet
  EXPECT_FALSE(isPure(4, 1));
  EXPECT_EQ(px(0, 0), 0xFF000000u);  // edges are extended, not faded into the background
  EXPECT_EQ(px(7, 0), kWhite);

  pic->setSmoothing(false);  // High quality does not smooth pictures that do not ask
  draw();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_TRUE(isPure(x, y)) << x << "," << y;
}

TEST_F(RendererTest, TurnedPicturesAreSampledToo) {
  auto pic = solidPicture(10, 10, kRed, true);
  pic->setPosition(10, 2);
  pic->setRotation(45);
  stage->addChild(pic);
  draw();
  EXPECT_EQ(px(10, 8), kRed);  // on the turned square's middle line
  EXPECT_EQ(px(3, 3), kWhite);
  EXPECT_EQ(px(17, 3), kWhite);
}

TEST_F(RendererTest, AxisAlignedPicturesLandOnWholePixels) {
  auto pic = solidPicture(4, 4, kRed, true);
  pic->setPosition(2.4, 3.6);
  stage->addChild(pic);
  draw();
  EXPECT_EQ(px(2, 4), kRed);
  EXPECT_EQ(px(5, 7), kRed);
  EXPECT_EQ(px(1, 4), kWhite);
  EXPECT_EQ(px(6, 4), kWhite);
  EXPECT_EQ(px(2, 3), kWhite);
  EXPECT_EQ(px(2, 8), kWhite);
}

TEST_F(RendererTest, ScaledPicturesLookTheSameFromTheirCachedCopy) {
  // Frame 1 samples at draw time, frame 2 builds a copy at the drawn size, frame 3 blits it:
  // all three must agree pixel for pixel, smoothed or not.
  for (bool smooth : {false, true}) {
    auto buffer = PixelBuffer::create(7, 5, true, 0);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        buffer->setPixel32(x, y, (0x40u + 30 * y) << 24 | (x * 36u) << 16 | 0x3366);
    auto pic = Picture::create(buffer, smooth);
    pic->setPosition(1.3, 2);
    pic->setScaleX(1.6875);
    pic->setScaleY(2.5);
    stage->removeChildren();
    stage->addChild(pic);
    draw();
    auto first = renderer.frame()->clone();
    draw();
    draw();
    EXPECT_GT(renderer.cache().bytes(), 0u) << "the copy exists";
    EXPECT_TRUE(renderer.frame()->equals(*first)) << (smooth ? "smooth" : "nearest");

    // A change to the buffer shows, not the stale copy.
    buffer->setPixel32(0, 0, kBlue);
    draw();
    EXPECT_EQ(px(1, 2), kBlue);
  }
}

TEST_F(RendererTest, TurnedPicturesLookTheSameFromTheirCachedCopy) {
  // Frame 1 draws the turned picture through a scratch picture, frame 2 builds a copy at its
  // transform, frame 3 composites the copy untransformed: each must give
  // the pixels of Cairo drawing the picture directly with the same transform, nearest and
  // smooth, opaque and half-transparent, and the copy must follow the buffer's changes. A
  // picture partly off the frame gives the same pixels from its copy as at first.
  auto buffer = PixelBuffer::create(9, 7, true, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x)
      buffer->setPixel32(x, y, (0x50u + 25 * y) << 24 | (x * 28u) << 16 | (y * 30u) << 8 | 0x66);
  struct Case {
    bool smooth;
    double alpha;
    double rotation;
    double scaleX;
  };
  for (const Case c : {Case{false, 1, 30, 0.8}, Case{true, 1, 30, 0.8}, Case{true, 1, -12, 1.7},
                       Case{true, 0.5, -12, 1.7}, Case{false, 0.5, 200, -1.3}}) {
    SCOPED_TRACE(testing::Message()
                 << "smooth " << c.smooth << " alpha " << c.alpha << " rotation " << c.rotation);
    Renderer fresh;
    auto stage = std::make_shared<Stage>(40, 40);
    auto pic = Picture::create(buffer, c.smooth);
    pic->setPosition(19.37, 12.81);
    pic->setRotation(c.rotation);
    pic->setScaleX(c.scaleX);
    pic->setScaleY(1.45);
    pic->setAlpha(c.alpha);
    stage->addChild(solidPicture(40, 40, 0xFF204080));
    stage->addChild(pic);

    // Cairo's own drawing of the same scene, its translation rounded to whole pixels as the
    // renderer lands turned pictures.
    auto direct = PixelBuffer::create(40, 40, false, 0xFF204080);
    {
      cairo_t* cr = cairo_create(direct->surface());
      const Matrix m = pic->transform();
      const cairo_matrix_t cm{m.a, m.b, m.c, m.d, std::round(m.tx), std::round(m.ty)};
      cairo_set_matrix(cr, &cm);
      cairo_pattern_t* p = cairo_pattern_create_for_surface(buffer->surface());
      // Smooth: the antialiased rectangle; nearest: pixel centres on the picture only.
      cairo_pattern_set_filter(p, c.smooth ? PictureCache::kSmoothFilter : CAIRO_FILTER_NEAREST);
      cairo_pattern_set_extend(p, c.smooth ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
      cairo_set_source(cr, p);
      cairo_pattern_destroy(p);
      if (c.smooth) {
        cairo_rectangle(cr, 0, 0, buffer->width(), buffer->height());
        cairo_clip(cr);
      }
      cairo_paint_with_alpha(cr, c.alpha);
      cairo_destroy(cr);
      direct->markModified();
    }
    stage->setQuality(c.smooth ? RenderQuality::High : RenderQuality::Low);
    PixelBufferPtr firstFrame;
    for (int frame = 1; frame <= 3; ++frame) {
      fresh.render(*stage, true);
      // The scratch picture and the copy give exactly the same pixels.
      if (!firstFrame) firstFrame = fresh.frame()->clone();
      EXPECT_TRUE(fresh.frame()->equals(*firstFrame)) << "frame " << frame;
      int worst = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
          const uint32_t a = fresh.frame()->getPixel32(x, y), b = direct->getPixel32(x, y);
          for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                             static_cast<int>((b >> shift) & 0xFF)));
        }
      // Cairo samples the picture through the whole transform, the renderer through the
      // same linear part with the translation of the picture's box: the fixed-point
      // positions of a smooth filter's taps may then differ in their last bit.
      EXPECT_LE(worst, c.smooth ? 1 : 0) << "frame " << frame;
    }
    EXPECT_GT(fresh.cache().bytes(), 0u) << "the copy exists";
    buffer->setPixel32(4, 3, kBlue);
    fresh.render(*stage, true);
    auto changed = fresh.frame()->clone();
    fresh.render(*stage, true);
    fresh.render(*stage, true);
    EXPECT_TRUE(fresh.frame()->equals(*changed)) << "the copy of the changed buffer";
    buffer->setPixel32(4, 3, 0xFF102030);

    pic->setPosition(-3.61, 33.22);  // partly off the frame
    fresh.render(*stage, true);
    auto first = fresh.frame()->clone();
    fresh.render(*stage, true);
    fresh.render(*stage, true);
    EXPECT_TRUE(fresh.frame()->equals(*first)) << "partly off the frame";
  }
}

TEST_F(RendererTest, CopiesOfPicturesGoWithTheirBuffers) {
  auto pic = Picture::create(PixelBuffer::create(6, 6, true, kRed));
  pic->setScale(2);
  ColorTransform ct;
  ct.blueOffset = 50;
  pic->setColorTransform(ct);
  stage->addChild(pic);
  draw();
  draw();
  EXPECT_GT(renderer.cache().size(), 0u);
  stage->removeChild(pic.get());
  pic.reset();  // the last holder of the buffer
  draw();
  EXPECT_EQ(renderer.cache().size(), 0u);
  EXPECT_EQ(renderer.cache().bytes(), 0u);
}

TEST_F(RendererTest, ATurnedPictureMovedByWholePixelsIsDrawnFromItsOneCopy) {
  // A dragged piece: its translation lands on whole pixels, so its copy serves every place it
  // is moved to; each frame gives the pixels of a whole frame drawn afresh.
  auto stage40 = std::make_shared<Stage>(40, 40);
  auto buffer = PixelBuffer::create(9, 7, true, 0);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) buffer->setPixel32(x, y, 0xC0000000u | (x * 28u) << 16 | y * 30u);
  auto pic = Picture::create(buffer, true);
  pic->setRotation(27);
  pic->setScale(1.3);
  pic->setPosition(12.4, 9.7);
  stage40->addChild(solidPicture(40, 40, 0xFF204080));
  stage40->addChild(pic);
  Renderer moving;
  moving.render(*stage40);
  moving.render(*stage40, true);
  ASSERT_GT(moving.cache().bytes(), 0u) << "the copy exists";
  const size_t entries = moving.cache().size(), bytes = moving.cache().bytes();
  for (const auto& [dx, dy] : {std::pair{3, -2}, {-7, 5}, {1, 1}, {10, 0}}) {
    SCOPED_TRACE(testing::Message() << "moved by " << dx << "," << dy);
    pic->setPosition(pic->x() + dx, pic->y() + dy);
    ASSERT_TRUE(moving.render(*stage40));
    EXPECT_EQ(moving.cache().size(), entries);
    EXPECT_EQ(moving.cache().bytes(), bytes);
    Renderer fresh;
    fresh.render(*stage40);
    EXPECT_TRUE(moving.frame()->equals(*fresh.frame()));
  }
}

TEST_F(RendererTest, CopiesOfPicturesOutOfViewGo) {
  // A copy is kept while its picture is in view, even in frames that do not draw it, and
  // goes once the picture leaves the stage, is hidden, is wholly covered or moves off the
  // frame; brought back, the picture looks as before.
  struct Case {
    const char* what;
    std::function<void(Picture&, Picture&cover)> leave, back;
  };
  const Case cases[] = {
      {"removed", [&](Picture& p, Picture&) { stage->removeChild(&p); },
       [&](Picture& p, Picture&) { stage->addChildAt(p.shared_from_this(), 0); }},
      {"hidden", [](Picture& p, Picture&) { p.setVisible(false); },
       [](Picture& p, Picture&) { p.setVisible(true); }},
      {"covered", [](Picture&, Picture& c) { c.setVisible(true); },
       [](Picture&, Picture& c) { c.setVisible(false); }},
      {"off the frame", [](Picture& p, Picture&) { p.setX(60); },
       [](Picture& p, Picture&) { p.setX(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stage = std::make_shared<Stage>(20, 20);
    Renderer r;
    auto pic = Picture::create(checker(), true);
    pic->setScale(4.5);
    pic->setPosition(2, 3);
    auto opaqueCover = Picture::create(PixelBuffer::create(20, 20, false, 0xFF00FF00));
    opaqueCover->setVisible(false);
    auto other = solidPicture(2, 2, kRed);
    stage->addChild(pic);
    stage->addChild(other);
    stage->addChild(opaqueCover);
    r.render(*stage, true);
    r.render(*stage, true);
    ASSERT_GT(r.cache().bytes(), 0u);
    const auto shown = r.frame()->clone();
    other->setX(10);  // a frame that does not draw the picture keeps its copy
    ASSERT_TRUE(r.render(*stage));
    EXPECT_GT(r.cache().bytes(), 0u);
    other->setX(0);
    c.leave(*pic, *opaqueCover);
    r.render(*stage);
    EXPECT_EQ(r.cache().bytes(), 0u);
    c.back(*pic, *opaqueCover);
    for (int frame = 0; frame < 3; ++frame) {
      r.render(*stage, frame > 0);
      EXPECT_TRUE(r.frame()->equals(*shown)) << "frame " << frame;
    }
    EXPECT_GT(r.cache().bytes(), 0u) << "copied again";
  }
}

TEST_F(RendererTest, ShapesAreDrawnWithTheTreesOpacity) {
  auto shape = Shape::create();
  shape->graphics().beginFill(0xFF0000, 0.5);
  shape->graphics().drawRect(0, 0, 10, 10);
  auto parent = std::make_shared<Container>();
  parent->setAlpha(0.5);
  parent->addChild(shape);
  stage->addChild(parent);
  draw();
  EXPECT_EQ(ch(5, 5, 16), 255);
  EXPECT_NEAR(ch(5, 5, 8), 191, 1);  // a quarter of the red over white
}
