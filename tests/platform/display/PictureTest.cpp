/*
 * Exercises a picture as a display object: its size, its hold on a shared pixel buffer, its redraw
 * requests, its painting and its hit area. Size setters work by changing the scale, so expected
 * sizes come from buffer size times scale. Painting is observed through a render context that
 * notes each requested buffer with its smoothing flag and draws nothing. Redraw requests are
 * observed by comparing the display generation before and after a setter.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/display/Changes.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/render/RenderContext.h"

using namespace platform;

namespace {

// Records the buffers a painted object asks to draw.
class RecordingContext : public RenderContext {
 public:
  void drawChild(const DisplayObject&) override {}
  cairo_t* cairo() override { return nullptr; }
  double alpha() const override { return 1; }
  const ColorTransform& colorTransform() const override { return _ct; }
  bool smoothingAllowed() const override { return true; }
  void drawBuffer(const PixelBuffer& buffer, bool smoothing) override {
    // Keeps the address and not a share, so the buffer must outlive the comparison of the records.
    draws.emplace_back(&buffer, smoothing);
  }
  cairo_surface_t* transformedSurface(const PixelBuffer& buffer) override {
    return buffer.surface();
  }

  std::vector<std::pair<const PixelBuffer*, bool>> draws;

 private:
  ColorTransform _ct;
};

}  // namespace

TEST(Picture, SizeIsTheBuffersAndSizeSettersScale) {
  auto pic = Picture::create(PixelBuffer::create(100, 50));
  EXPECT_EQ(pic->typeName(), "Picture");
  EXPECT_EQ(pic->localBounds(), (Rect{0, 0, 100, 50}));
  pic->setWidth(200);
  EXPECT_DOUBLE_EQ(pic->scaleX(), 2);
  EXPECT_DOUBLE_EQ(pic->scaleY(), 1);
  pic->setHeight(25);
  EXPECT_DOUBLE_EQ(pic->scaleY(), 0.5);
  EXPECT_DOUBLE_EQ(pic->width(), 200);
  EXPECT_DOUBLE_EQ(pic->height(), 25);

  // A new buffer gives a new size under the same scale.
  pic->setBuffer(PixelBuffer::create(10, 10));
  // The scale of 2 by 0.5 from the setters above is kept, so 10 by 10 shows as 20 by 5.
  EXPECT_DOUBLE_EQ(pic->width(), 20);
  EXPECT_DOUBLE_EQ(pic->height(), 5);

  auto empty = Picture::create();
  EXPECT_TRUE(empty->localBounds().isEmpty());
  EXPECT_DOUBLE_EQ(empty->width(), 0);
  // With no buffer the width is 0, and no scale could turn 0 into 30, so the scale has to stay 1.
  empty->setWidth(30);
  EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
  EXPECT_FALSE(empty->coversPoint({0, 0}));
}

TEST(Picture, PicturesOverOneBufferShareItsPixels) {
  auto buffer = PixelBuffer::create(4, 4, true, 0);
  auto a = Picture::create(buffer), b = Picture::create(buffer, true);
  EXPECT_EQ(a->buffer().get(), b->buffer().get());
  EXPECT_EQ(buffer.use_count(), 3);
  a->buffer()->setPixel32(1, 2, 0xFF00FF00);
  EXPECT_EQ(b->buffer()->getPixel32(1, 2), 0xFF00FF00u);

  // The buffer lives as long as a picture holds it.
  const PixelBuffer* raw = buffer.get();
  buffer.reset();
  a.reset();
  EXPECT_EQ(b->buffer().get(), raw);
  EXPECT_EQ(b->buffer().use_count(), 1);
}

TEST(Picture, ChangesAskForARedraw) {
  auto pic = Picture::create();
  auto buffer = PixelBuffer::create(2, 2);
  uint64_t g = displayGeneration();
  pic->setBuffer(buffer);
  EXPECT_GT(displayGeneration(), g);
  g = displayGeneration();
  pic->setBuffer(buffer);  // the same buffer again changes nothing
  pic->setSmoothing(false);
  EXPECT_EQ(displayGeneration(), g);
  pic->setSmoothing(true);
  EXPECT_TRUE(pic->smoothing());
  EXPECT_GT(displayGeneration(), g);
}

TEST(Picture, PaintsItsBufferWithItsSmoothing) {
  auto buffer = PixelBuffer::create(3, 3);
  RecordingContext rc;
  // Three paints but two records: the picture without a buffer must ask for nothing.
  Picture(buffer, true).paint(rc);
  Picture(buffer).paint(rc);
  Picture().paint(rc);
  ASSERT_EQ(rc.draws.size(), 2u);
  EXPECT_EQ(rc.draws[0], std::make_pair(static_cast<const PixelBuffer*>(buffer.get()), true));
  EXPECT_EQ(rc.draws[1], std::make_pair(static_cast<const PixelBuffer*>(buffer.get()), false));
}

TEST(Picture, HitsItsWholeRectangleThroughRotation) {
  // Fully transparent pixels still take touches.
  auto pic = Picture::create(PixelBuffer::create(20, 10, true, 0));
  auto parent = std::make_shared<Container>();
  parent->addChild(pic);
  pic->setPosition(50, 0);
  pic->setRotation(90);  // local (x, y) lands at (50 - y, x)
  // Solving 50 - y = 45 gives y = 5, with x = 10, inside the 20 by 10 buffer; a parent x of 55
  // gives y = -5, and a parent y of 21 gives x = 21, both outside.
  EXPECT_EQ(pic->hitTest({45, 10}), pic.get());
  EXPECT_EQ(pic->hitTest({40.5, 19.5}), pic.get());
  EXPECT_EQ(pic->hitTest({55, 10}), nullptr);
  EXPECT_EQ(pic->hitTest({45, 21}), nullptr);
  EXPECT_EQ(parent->hitTest({45, 10}), pic.get());
  // The quarter turn swaps the sides, 20 by 10 to 10 by 20, and spans x from 40 to 50; the
  // tolerance absorbs rounding in the rotation.
  const Rect b = pic->getBounds(parent.get());
  EXPECT_NEAR(b.x, 40, 1e-9);
  EXPECT_NEAR(b.width, 10, 1e-9);
  EXPECT_NEAR(b.height, 20, 1e-9);
}
