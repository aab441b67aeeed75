#include "app/apputils/BrushStroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/apputils/BMPFunctions.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"

using namespace kelmora;
using platform::PixelBuffer;
using platform::PixelBufferPtr;
using platform::Point;

namespace {

// A picture of 120 x 100 whose every pixel differs, some of them half transparent.
PixelBufferPtr picture() {
  auto b = PixelBuffer::create(120, 100, true, 0);
  for (int y = 0; y < b->height(); ++y)
    for (int x = 0; x < b->width(); ++x)
      b->setPixel32(x, y,
                    (x < 60 ? 0xFF000000u : 0x80000000u) | static_cast<uint32_t>(x * 2) << 16 |
                        static_cast<uint32_t>(y * 2) << 8 | 0x40u);
  return b;
}

// A stroke surface of the stage's size on a bare stage: a press anywhere starts a stroke.
struct BrushStrokeTest : ::testing::Test {
  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(300, 300);
  std::shared_ptr<platform::Shape> surface = platform::Shape::create();
  PixelBufferPtr pixels = picture();
  BrushStroke brush;
  // The disc lies 30 pixels above the finger, and the picture's origin at (50, 50) on stage.
  static Point centre(Point stagePoint) { return {stagePoint.x - 50, stagePoint.y - 30 - 50}; }
  int moved = 0, ended = 0;

  void SetUp() override {
    surface->graphics().beginFill(0, 0);
    surface->graphics().drawRect(0, 0, 300, 300);
    surface->graphics().endFill();
    stage->addChild(surface);
  }
  // Presses at the first point, moves through the others, releases at the last.
  void stroke(const std::vector<Point>& path) {
    stage->pointerDown(path.front().x, path.front().y);
    brush.begin(*stage, *surface,
                {.pixels = [this] { return pixels.get(); },
                 .centre = [](Point p) { return centre(p); },
                 .moved = [this](Point) { ++moved; },
                 .ended = [this] { ++ended; }});
    for (const Point& p : path) stage->pointerMove(p.x, p.y);
    stage->pointerUp(path.back().x, path.back().y);
  }
  static std::vector<uint32_t> all(const PixelBuffer& b) { return b.getPixels(b.rect()); }
};

TEST_F(BrushStrokeTest, AStrokeBetweenTwoPointsErasesTheDiscsEachMoveErasedBefore) {
  // Even and odd diameters, whole and fractional points, one of them over the picture's edge.
  struct Case {
    int diameter;
    Point from, to;
  };
  for (const Case& c : {Case{20, {100, 120}, {140, 130}}, Case{21, {60.4, 90.6}, {171.5, 200.5}},
                        Case{7, {52, 80}, {52, 80}}}) {
    SCOPED_TRACE(c.diameter);
    pixels = picture();
    moved = ended = 0;
    brush.setDiameter(c.diameter);
    ASSERT_EQ(brush.mask()->width(), c.diameter);
    stroke({c.from, c.to});
    // What the erasers did on each move: the mask through BMPFunctions::eraseDisc.
    const PixelBufferPtr expected = picture();
    const PixelBufferPtr mask = BMPFunctions::brushMask(c.diameter);
    for (const Point& p : {c.from, c.to}) BMPFunctions::eraseDisc(*expected, *mask, centre(p));
    EXPECT_EQ(all(*pixels), all(*expected));
    EXPECT_NE(all(*pixels), all(*picture()));
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(brush.stroking());
  }
}

TEST_F(BrushStrokeTest, APressAloneOrAMoveAfterTheReleaseErasesNothing) {
  brush.setDiameter(20);
  stage->pointerDown(100, 120);
  brush.begin(*stage, *surface,
              {.pixels = [this] { return pixels.get(); },
               .centre = [](Point p) { return centre(p); },
               .ended = [this] { ++ended; }});
  EXPECT_TRUE(brush.stroking());
  stage->pointerUp(100, 120);
  EXPECT_EQ(ended, 1);
  stage->pointerMove(110, 120);
  EXPECT_EQ(all(*pixels), all(*picture()));
  // The owner's end, after the release, is not heard again.
  brush.end();
  EXPECT_EQ(ended, 1);
}

TEST_F(BrushStrokeTest, UnderOnePixelTheBrushErasesNothingAndKeepsItsLastMask) {
  brush.setDiameter(12);
  const PixelBufferPtr mask = brush.mask();
  brush.setDiameter(0);
  EXPECT_EQ(brush.mask(), mask);
  stroke({{100, 120}, {120, 120}});
  EXPECT_EQ(all(*pixels), all(*picture()));
  EXPECT_EQ(moved, 2) << "the guide still follows";
  // Without pixels a move neither erases nor moves the guide.
  brush.setDiameter(12);
  moved = 0;
  stage->pointerDown(100, 120);
  brush.begin(*stage, *surface,
              {.pixels = [] { return static_cast<PixelBuffer*>(nullptr); },
               .moved = [this](Point) { ++moved; }});
  stage->pointerMove(110, 120);
  stage->pointerUp(110, 120);
  EXPECT_EQ(moved, 0);
}

}  // namespace
