// The try-on canvas's marks: the active piece's outline and the empty canvas's line. Both
// are seen on the screen and never in the composite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/art/Style.h"
#include "app/objects/Layer.h"
#include "app/objects/SelectionOutline.h"
#include "app/screens/Tryon.h"
#include "platform/display/PixelBuffer.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;
using testing_support::TryonScene;

namespace {

// Pure red fails accentLike on both its red and its blue, so the pixels of a test piece are never
// counted as outline.
constexpr uint32_t kRed = 0xFF0000;

// Pixels close to the outline's accent: blue well above red.
bool accentLike(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  // The bounds are exclusive: 0x008ED4 (0, 142, 212) passes, while a black photo fails on blue.
  return b > 150 && r < 90 && g > 80 && g < 190;
}

// Compares the geometry with the pixels: pictureCorners works out where a piece's edges lie, frame
// gives the drawn screen, and accentAlong looks for the outline there. accentInComposite searches
// the try-on bitmap instead, where the count should be zero.
struct CanvasMarks : TryonScene {
  const platform::PixelBuffer& frame() {
    // Time moves on before the frame is read, so changes made since the last call can show in it.
    app.advance(20);
    return *app.host.renderer().frame();
  }
  // Accent pixels of the frame along the segment from a to b (a few samples each side).
  int accentAlong(const platform::PixelBuffer& f, platform::Point a, platform::Point b) {
    int hits = 0;
    // Samples run from t = 0.05 to 0.95, leaving out both corners, so a full edge scores 19 and
    // the tests' limit of 17 forgives two misses.
    for (int i = 1; i < 20; ++i) {
      const double t = i / 20.0;
      // Floor picks the pixel that holds the point on the negative side too: -0.5 gives -1, where
      // a bare cast would give 0.
      const int x = static_cast<int>(std::floor(a.x + t * (b.x - a.x)));
      const int y = static_cast<int>(std::floor(a.y + t * (b.y - a.y)));
      bool hit = false;
      // Searches a 5 x 5 block and stops at the first match, so a sample adds at most one however
      // thick the line is.
      for (int dy = -2; dy <= 2 && !hit; ++dy)
        for (int dx = -2; dx <= 2 && !hit; ++dx) hit = accentLike(f.getPixel(x + dx, y + dy));
      hits += hit ? 1 : 0;
    }
    return hits;
  }
  int accentInComposite() {
    const platform::PixelBufferPtr c = tryon().getTryonBitmapdata();
    EXPECT_NE(c, nullptr);
    int n = 0;
    // A null bitmap has already failed the expectation above, which does not stop the test; the
    // check on c keeps the loop from reading through it.
    for (int y = 0; c && y < c->height(); ++y)
      for (int x = 0; x < c->width(); ++x) n += accentLike(c->getPixel(x, y)) ? 1 : 0;
    return n;
  }
  // The turned rectangle of the layer's picture on the stage.
  std::array<platform::Point, 4> pictureCorners(const Layer& layer) {
    const platform::Picture& p = *layer.bitmap();
    const platform::Matrix m = p.concatenatedTransform();
    // The size comes from the buffer, before any turn, because the matrix applies the turn itself.
    // Corners go round in order, so neighbours in the array share an edge.
    const double w = p.buffer()->width(), h = p.buffer()->height();
    return {m.transformPoint({0, 0}), m.transformPoint({w, 0}), m.transformPoint({w, h}),
            m.transformPoint({0, h})};
  }
};

TEST_F(CanvasMarks, TheActiveLayerIsOutlinedOnTheScreenAlongItsTurnedRectangle) {
  EXPECT_FALSE(tryon().selectionOutline()->corners()) << "no layer, no outline";
  auto photo = platform::PixelBuffer::create(400, 960, false, 0xFF000000);
  tryon().showMedia(photo);
  Layer& first = add(piece("a.png", 160, 100, kRed));
  // At 30 degrees an upright box around 160 x 100 would be about 189 x 167, so an outline drawn
  // round the bounds would miss these corners.
  first.image()->setRotation(30);
  const auto want = pictureCorners(first);
  const auto got = tryon().selectionOutline()->corners();
  ASSERT_TRUE(got);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR((*got)[i].x, want[i].x, 0.01) << i;
    EXPECT_NEAR((*got)[i].y, want[i].y, 0.01) << i;
  }
  const platform::PixelBuffer& f = frame();
  // The modulo closes the shape: edge 3 runs from corner 3 back to corner 0.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_GE(accentAlong(f, want[i], want[(i + 1) % 4]), 17) << "edge " << i;

  // A second, smaller piece on top is the active one: the outline moves to it.
  Layer& second = add(piece("b.png", 60, 60, kRed));
  second.setPosition(150, 150);
  // Corners are read after the move, as they follow the piece's current transform.
  const auto small = pictureCorners(second);
  const platform::PixelBuffer& g = frame();
  EXPECT_GE(accentAlong(g, small[0], small[1]), 17);
  // Some hits are allowed because accent pixels within two pixels of the old edge count, the
  // second piece's outline included.
  EXPECT_LE(accentAlong(g, want[0], want[1]), 6) << "the first piece is no longer outlined";
}

TEST_F(CanvasMarks, TheOutlineGoesWhileALayerIsDraggedAndComesBackAfter) {
  auto photo = platform::PixelBuffer::create(400, 960, false, 0xFF000000);
  tryon().showMedia(photo);
  Layer& layer = add(piece("a.png", 160, 160, kRed));
  const platform::Point c = centreOf(*layer.bitmap());
  app.host.touchDown(c.x, c.y);
  app.host.touchMove(c.x + 30, c.y + 10);
  const platform::PixelBuffer& during = frame();
  ASSERT_TRUE(tryon().layerDragging());
  EXPECT_FALSE(tryon().selectionOutline()->corners());
  // Taken again after the move, so the missing line is looked for where the piece is now, not
  // where the drag began.
  const auto moved = pictureCorners(layer);
  EXPECT_EQ(accentAlong(during, moved[0], moved[1]), 0);
  app.host.touchMove(c.x + 60, c.y + 20);
  app.host.touchUp(c.x + 60, c.y + 20);
  const platform::PixelBuffer& after = frame();
  EXPECT_FALSE(tryon().layerDragging());
  const auto dropped = pictureCorners(layer);
  EXPECT_GE(accentAlong(after, dropped[0], dropped[1]), 17);
  EXPECT_GE(accentAlong(after, dropped[2], dropped[3]), 17);
}

TEST_F(CanvasMarks, TheCompositeNeverHoldsTheOutline) {
  auto photo = platform::PixelBuffer::create(400, 960, false, 0xFF000000);
  tryon().showMedia(photo);
  Layer& layer = add(piece("a.png", 160, 100, kRed));
  layer.image()->setRotation(-20);
  const platform::PixelBuffer& f = frame();
  const auto corners = pictureCorners(layer);
  // Without an outline on the screen, the zero counts below would prove nothing.
  ASSERT_GE(accentAlong(f, corners[0], corners[1]), 17) << "shown on the screen";
  EXPECT_EQ(accentInComposite(), 0);
  // Nor in what is saved: the share popup's picture is that composite.
  ASSERT_TRUE(app.host.tap("shareButton"));
  ASSERT_NE(app.main->model->getDressedImage, nullptr);
  const platform::PixelBuffer& shared = *app.main->model->getDressedImage->buffer();
  int n = 0;
  for (int y = 0; y < shared.height(); ++y)
    for (int x = 0; x < shared.width(); ++x) n += accentLike(shared.getPixel(x, y)) ? 1 : 0;
  EXPECT_EQ(n, 0);
}

TEST_F(CanvasMarks, AnEmptyCanvasSaysWhatToDoUntilAPhotoOrAPieceIsOnIt) {
  const auto& empty = tryon().emptyCanvas();
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->visible());
  EXPECT_TRUE(app.host.dump().find("\"emptyCanvasText\"") != std::string::npos);
  add(piece("a.png", 50, 50, kRed));
  EXPECT_FALSE(empty->visible());
  // Clearing between the two cases shows that a piece alone and a photo alone each hide the line.
  tryon().clearScreen();
  EXPECT_TRUE(empty->visible());
  tryon().showMedia(platform::PixelBuffer::create(200, 400, false, 0xFF202020));
  EXPECT_FALSE(empty->visible());
  tryon().clearScreen();
  EXPECT_TRUE(empty->visible());
  // It takes no touches: the canvas's own buttons and the photo button still work.
  EXPECT_TRUE(app.host.tap("camButton"));
}

}  // namespace
