/*
 * Checks vector drawing from three sides: which points a fill hits, what bounds the drawing
 * reports, and which pixels the renderer produces. The plain tests issue drawing commands on a
 * Graphics, alone or owned by a Shape, and query it directly. The ShapeRender tests put a shape on
 * a 20 x 20 white stage, render it and compare pixels of the resulting frame. Reading a pixel does
 * not render, so each change to a shape is followed by a draw() before the next comparison.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Changes.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Compares position and size separately within tol, so a failure names the component that is off.
// The circle bounds pass a looser tolerance than the default.
void expectRect(const Rect& r, double x, double y, double w, double h, double tol = 1e-9) {
  EXPECT_NEAR(r.x, x, tol);
  EXPECT_NEAR(r.y, y, tol);
  EXPECT_NEAR(r.width, w, tol);
  EXPECT_NEAR(r.height, h, tol);
}

// Renders shapes on a small white stage and reads the frame.
class ShapeRender : public ::testing::Test {
 protected:
  // The shape starts unmoved and unscaled, so its own units are stage pixels until a test sets a
  // position or scale.
  ShapePtr add() {
    auto s = Shape::create();
    stage->addChild(s);
    return s;
  }
  uint32_t px(int x, int y) { return renderer.frame()->getPixel32(x, y); }
  void draw() { renderer.render(*stage, true); }
  // Walks the stage's size but reads the renderer's frame, so it needs a draw() first. Each
  // comparison adds 0 or 1 to the sum.
  int count(uint32_t argb) {
    int n = 0;
    for (int y = 0; y < stage->stageHeight(); ++y)
      for (int x = 0; x < stage->stageWidth(); ++x) n += px(x, y) == argb;
    return n;
  }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(20, 20);
  Renderer renderer;
};

// Pixel (x, y) of the fixture bitmap: every pixel differs.
uint32_t texel(int x, int y) {
  // Red carries x and green carries y, so a wrong pixel shows which texel was sampled. Both
  // coordinates must stay at 8 or below for the products to fit a byte (8 * 31 = 248). Blue is the
  // same everywhere, which lets the colour transform test cancel it with one offset.
  return 0xFF000000u | (x * 31u) << 16 | (y * 29u) << 8 | 0x55;
}

PixelBufferPtr texture(int w, int h) {
  auto b = PixelBuffer::create(w, h, false, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->setPixel32(x, y, texel(x, y));
  return b;
}

}  // namespace

TEST(Shape, HitFillCoversFilledAreasOfEachKind) {
  struct Probe {
    Point p;
    bool inside;
  };
  // The draw function adds geometry only: the loop below has already begun the fill when it is
  // called.
  struct Case {
    const char* name;
    std::function<void(Graphics&)> draw;
    std::vector<Probe> probes;
  };
  // Many probes sit just either side of an edge. For the circle of radius 10, (57, 57) has a
  // squared distance of 49 + 49 = 98 from the centre and is inside, while (58, 58) has 128 and is
  // outside. For the ellipse, (3, 1) gives (17/20)² + (4/5)² = 1.36, above 1 and so outside.
  const std::vector<Case> cases = {
      {"rect, half-open edges",
       [](Graphics& g) { g.drawRect(10, 20, 30, 40); },
       {{{10, 20}, true},
        {{39.9, 59.9}, true},
        {{40, 30}, false},
        {{20, 60}, false},
        {{9.9, 30}, false}}},
      {"round rect leaves its corners out",
       [](Graphics& g) { g.drawRoundRect(0, 0, 40, 20, 16); },
       {{{1, 1}, false},
        {{20, 0.5}, true},
        {{0.5, 10}, true},
        {{39, 19}, false},
        {{36, 16}, true}}},
      {"round rect with separate corner height",
       [](Graphics& g) { g.drawRoundRect(0, 0, 40, 20, 40, 4); },
       {{{3, 0.5}, false}, {{3, 3}, true}, {{20, 0.2}, true}}},
      {"circle",
       [](Graphics& g) { g.drawCircle(50, 50, 10); },
       {{{50, 50}, true},
        {{59.5, 50}, true},
        {{57, 57}, true},
        {{58, 58}, false},
        {{60.5, 50}, false}}},
      {"ellipse",
       [](Graphics& g) { g.drawEllipse(0, 0, 40, 10); },
       {{{20, 5}, true}, {{1, 5}, true}, {{20, 0.5}, true}, {{3, 1}, false}, {{20, 10.5}, false}}},
      {"path of lines, closed by the fill",
       [](Graphics& g) {
         g.moveTo(0, 0);
         g.lineTo(20, 0);
         // The third side is never drawn. The fill closes it along x + y = 20, so (1, 18) is in
         // and (11, 11) is out.
         g.lineTo(0, 20);
       },
       {{{5, 5}, true}, {{11, 11}, false}, {{1, 18}, true}}},
      {"quadratic curve bulges towards its control point",
       [](Graphics& g) {
         g.moveTo(0, 0);
         // The curve does not reach its control point: halfway along, y is 2 * 0.5 * 0.5 * 20 =
         // 10, which the probes at 9 and 11 bracket.
         g.curveTo(10, 20, 20, 0);
       },
       {{{10, 9}, true}, {{10, 11}, false}, {{2, 3}, true}}},
      {"cubic curve",
       [](Graphics& g) {
         g.moveTo(0, 0);
         // At the middle each control point weighs 3/8, so the peak is 2 * 3/8 * 20 = 15, between
         // the probes at 14 and 16.
         g.cubicCurveTo(0, 20, 20, 20, 20, 0);
       },
       {{{10, 14}, true}, {{10, 16}, false}}},
      {"two rects in one fill overlap even-odd",
       [](Graphics& g) {
         g.drawRect(0, 0, 20, 20);
         // Lies wholly inside the first rectangle, so (10, 10) is covered twice and counts as
         // outside.
         g.drawRect(5, 5, 10, 10);
       },
       {{{2, 2}, true}, {{10, 10}, false}}},
      {"triangles of both windings",
       [](Graphics& g) {
         // The slanted sides run along x + y = 10 and x + y = 30. (9, 9) falls between them and
         // belongs to neither triangle.
         g.drawTriangles({0, 0, 10, 0, 0, 10, 20, 20, 10, 20, 20, 10});
       },
       {{{2, 2}, true}, {{18, 18}, true}, {{9, 9}, false}}},
      {"shared triangle edge has no gap",
       [](Graphics& g) {
         // Both triangles use the diagonal from (0, 0) to (10, 10), and the probes (5, 5) and (7,
         // 7) lie exactly on it. The outer edges stay half-open: x = 0 is in, x = 10 is out.
         g.drawTriangles({0, 0, 10, 0, 10, 10, 0, 10}, {0, 1, 2, 0, 2, 3});
       },
       {{{5, 5}, true}, {{7, 7}, true}, {{0, 5}, true}, {{10, 5}, false}}},
      {"culled triangles take no touches",
       [](Graphics& g) {
         // Clockwise on screen (positive area) first, then anticlockwise.
         g.drawTriangles({0, 0, 10, 0, 0, 10, 20, 20, 20, 10, 10, 20}, {}, {},
                         TriangleCulling::Positive);
       },
       {{{2, 2}, false}, {{18, 18}, true}}},
  };
  for (const Case& c : cases) {
    // A new Graphics for each case, since fills left from an earlier one would add to the hit
    // area.
    Graphics g;
    g.beginFill(0x000000);
    c.draw(g);
    for (const Probe& p : c.probes)
      EXPECT_EQ(g.hitFill(p.p), p.inside) << c.name << " at " << p.p.x << "," << p.p.y;
    g.endFill();  // ending the fill keeps it
    for (const Probe& p : c.probes) EXPECT_EQ(g.hitFill(p.p), p.inside) << c.name << " (ended)";
  }
}

TEST(Shape, OnlyFillsTakeTouchesAndInvisibleFillsDo) {
  Graphics g;
  // The style stays in force for the rectangle drawn later, whose stroke then reaches 3 units
  // beyond x = 10 and covers the probe at (10.5, 5).
  g.lineStyle(6, 0xFF0000);
  g.moveTo(0, 50);
  g.lineTo(100, 50);  // a thick line, no fill
  EXPECT_FALSE(g.hitFill({50, 50}));
  g.beginFill(0xFFFFFF, 0);  // invisible hit area
  g.drawRect(0, 0, 10, 10);
  g.endFill();
  EXPECT_TRUE(g.hitFill({5, 5}));
  EXPECT_FALSE(g.hitFill({10.5, 5}));  // the stroke around it does not count either

  // Separate fills unite: no even-odd between them.
  g.beginFill(0);
  g.drawRect(5, 5, 10, 10);
  g.endFill();
  // (7, 7) is inside both rectangles. Within a single fill the two would have cancelled there.
  EXPECT_TRUE(g.hitFill({7, 7}));
  g.clear();
  EXPECT_FALSE(g.hitFill({5, 5}));
  EXPECT_TRUE(g.empty());
}

TEST(Shape, StageTargetsShapesByTheirFill) {
  auto stage = std::make_shared<Stage>(100, 100);
  auto ring = Shape::create();
  ring->graphics().beginFill(0x00FF00);
  ring->graphics().drawCircle(50, 50, 30);
  ring->graphics().drawCircle(50, 50, 10);  // the hole
  ring->setPosition(5, 0);
  stage->addChild(ring);
  // The ring is moved by 5, so its centre is at (55, 50) on the stage. This point is 25 from it,
  // between the radii 10 and 30. The next one is the centre itself, where the hole lets the touch
  // through to the stage.
  EXPECT_EQ(stage->objectUnderPoint(30, 50), ring.get());
  EXPECT_EQ(stage->objectUnderPoint(55, 50), stage.get());
  EXPECT_EQ(stage->objectUnderPoint(90, 90), stage.get());
}

TEST(Shape, BoundsHoldFillsAndStrokes) {
  auto s = Shape::create();
  Graphics& g = s->graphics();
  EXPECT_TRUE(s->localBounds().isEmpty());
  g.beginFill(0);
  g.drawRect(10, 10, 20, 10);
  expectRect(s->localBounds(), 10, 10, 20, 10);
  g.lineStyle(4);
  g.drawCircle(0, 0, 5);  // round caps and joins: half the thickness all around
  // The circle reaches 5 + 2 = 7 units left of and above the origin. The rectangle was drawn
  // before the line style was set and gets no margin, so the far corner stays at (30, 20): 30 + 7
  // = 37 wide and 20 + 7 = 27 high.
  expectRect(s->localBounds(), -7, -7, 37, 27, 1e-6);
  g.clear();
  g.lineStyle(0);  // a hairline counts as one unit
  g.moveTo(0, 0);
  g.lineTo(10, 0);
  expectRect(s->localBounds(), -0.5, -0.5, 11, 1);
  g.clear();
  g.beginFill(0);
  g.drawTriangles({5, 5, 15, 5, 5, 25});
  expectRect(s->localBounds(), 5, 5, 10, 20);
  s->setScale(2);
  // width() includes the scale: 10 local units times 2.
  EXPECT_DOUBLE_EQ(s->width(), 20);
  EXPECT_EQ(s->typeName(), "Shape");
}

TEST(Shape, EveryDrawingChangeAsksForARedraw) {
  Graphics g;
  // The changes run in this order on one Graphics, so each starts from the state the earlier ones
  // left. Clearing comes last, when there is content to drop.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"beginFill", [&] { g.beginFill(0xFF0000); }},
      {"lineStyle", [&] { g.lineStyle(2); }},
      {"moveTo", [&] { g.moveTo(2, 2); }},
      {"lineTo", [&] { g.lineTo(5, 5); }},
      {"curveTo", [&] { g.curveTo(1, 1, 2, 2); }},
      {"cubicCurveTo", [&] { g.cubicCurveTo(1, 1, 2, 2, 3, 3); }},
      {"drawRect", [&] { g.drawRect(0, 0, 1, 1); }},
      {"drawRoundRect", [&] { g.drawRoundRect(0, 0, 4, 4, 1); }},
      {"drawCircle", [&] { g.drawCircle(0, 0, 1); }},
      {"drawEllipse", [&] { g.drawEllipse(0, 0, 1, 2); }},
      {"drawTriangles",
       [&] {
         g.drawTriangles({0, 0, 1, 0, 0, 1});
       }},
      {"endFill", [&] { g.endFill(); }},
      {"no line", [&] { g.lineStyle(); }},
      {"beginBitmapFill", [&] { g.beginBitmapFill(PixelBuffer::create(1, 1)); }},
      {"clear", [&] { g.clear(); }},
  };
  for (const auto& [name, change] : changes) {
    // Read again before each change, so that a step that leaves the counter alone is reported
    // under its own name and not hidden by an earlier one.
    const uint64_t before = displayGeneration();
    change();
    EXPECT_NE(displayGeneration(), before) << name;
  }
}

TEST_F(ShapeRender, FillsAndLinesLandOnTheirPixels) {
  auto s = add();
  s->graphics().beginFill(0xFF0000);
  s->graphics().drawRect(2, 3, 5, 4);
  draw();
  // The filled area is half-open: columns 2 to 6 and rows 3 to 6 turn red, 5 * 4 = 20 pixels, and
  // the rest must stay white.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(px(x, y), x >= 2 && x < 7 && y >= 3 && y < 7 ? 0xFFFF0000u : kWhite)
          << x << "," << y;

  // Lines drawn inside a fill lie above it, even when the fill is drawn after them.
  s->graphics().clear();
  s->graphics().beginFill(0x0000FF);
  s->graphics().lineStyle(2, 0x00FF00);
  s->graphics().moveTo(0, 10);
  s->graphics().lineTo(20, 10);
  s->graphics().drawRect(0, 0, 20, 20);
  s->graphics().endFill();
  draw();
  EXPECT_EQ(px(10, 9), 0xFF00FF00u);
  EXPECT_EQ(px(10, 10), 0xFF00FF00u);
  EXPECT_EQ(px(10, 5), 0xFF0000FFu);
}

TEST_F(ShapeRender, HairlinesStayOnePixelWideUnderScale) {
  auto s = add();
  s->setScale(4);
  s->graphics().lineStyle(0, 0x000000);
  s->graphics().moveTo(0, 2.125);  // on the stage: y = 8.5, the middle of row 8
  s->graphics().lineTo(5, 2.125);
  draw();
  for (int y = 0; y < 20; ++y) EXPECT_EQ(px(10, y), y == 8 ? 0xFF000000u : kWhite) << y;

  s->graphics().clear();
  s->graphics().lineStyle(1, 0x000000);  // a one-unit line scales with the shape
  // On the stage the centre is at y = 2.5 * 4 = 10 and the thickness is 4, so rows 8 to 11 are
  // fully dark.
  s->graphics().moveTo(0, 2.5);
  s->graphics().lineTo(5, 2.5);
  draw();
  int dark = 0;
  for (int y = 0; y < 20; ++y) dark += px(10, y) == 0xFF000000u;
  EXPECT_EQ(dark, 4);
}

TEST_F(ShapeRender, BitmapFillsTileOrExtendAndTakeTheColorTransform) {
  auto tex = texture(3, 2);
  auto s = add();
  Matrix m;
  m.translate(1, 1);
  // The matrix places texel (0, 0) on pixel (1, 1), so the tiling also has to run backwards into
  // row and column 0.
  s->graphics().beginBitmapFill(tex, m);  // repeat, nearest
  s->graphics().drawRect(0, 0, 20, 20);
  draw();
  // The remainder of a negative number is negative in C++, hence the added period. For x = 0: -1 %
  // 3 = -1, plus 3 gives texel column 2.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(px(x, y), texel(((x - 1) % 3 + 3) % 3, ((y - 1) % 2 + 2) % 2)) << x << "," << y;

  s->graphics().clear();
  s->graphics().beginBitmapFill(tex, m, false);  // the edge pixels extend
  s->graphics().drawRect(0, 0, 20, 20);
  ColorTransform ct;
  // Takes away exactly the blue that texel() puts in each pixel, so the expected colours below
  // have blue 0.
  ct.blueOffset = -0x55;
  s->setColorTransform(ct);
  draw();
  // Pixel (0, 0) lies before the bitmap and takes its first texel, (19, 19) lies past it and takes
  // its last. Pixel (2, 1) is inside, one to the right of the origin, and reads texel (1, 0).
  EXPECT_EQ(px(0, 0), texel(0, 0) & 0xFFFFFF00u);
  EXPECT_EQ(px(19, 19), texel(2, 1) & 0xFFFFFF00u);
  EXPECT_EQ(px(2, 1), texel(1, 0) & 0xFFFFFF00u);
}

TEST_F(ShapeRender, TrianglesMapTheirBitmapOneToOne) {
  // A quad of two triangles over a 6x5 bitmap at (3, 4), uv covering the whole bitmap: every
  // pixel is reproduced exactly, along the shared diagonal too.
  auto tex = texture(6, 5);
  auto s = add();
  s->setPosition(3, 4);
  s->graphics().beginBitmapFill(tex);
  s->graphics().drawTriangles({0, 0, 6, 0, 6, 5, 0, 5}, {0, 1, 2, 0, 2, 3},
                              {0, 0, 1, 0, 1, 1, 0, 1});
  draw();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 3 && x < 9 && y >= 4 && y < 9;
      ASSERT_EQ(px(x, y), inside ? texel(x - 3, y - 4) : kWhite) << x << "," << y;
    }

  // The same quad scaled 2 with nearest sampling: each texel becomes a 2x2 block.
  s->setScale(2);
  // The drawing commands are kept: changing the shape's scale and position and rendering again is
  // enough. The 6 x 5 quad now covers 12 x 10 pixels from (1, 1).
  s->setPosition(1, 1);
  draw();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(px(1 + x, 1 + y), texel(x / 2, y / 2)) << x << "," << y;
}

TEST_F(ShapeRender, TrianglesMapUvAffinelyAndDrawBothWindings) {
  // Two separate triangles of opposite windings, each showing the bitmap mirrored left to
  // right through its uv.
  auto tex = texture(4, 4);
  auto s = add();
  s->graphics().beginBitmapFill(tex);
  // In both triangles u falls from 1 to 0 over 4 pixels while v rises with y. The centre of pixel
  // 0 gives u = 1 - 0.5 / 4 = 0.875, and 0.875 * 4 = 3.5 selects texel column 3. Pixel 1 gives 2.5
  // and column 2.
  s->graphics().drawTriangles(
      {0, 0, 4, 0, 0, 4, /* anticlockwise on screen: */ 10, 10, 10, 14, 14, 10}, {},
      {1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0});
  draw();
  EXPECT_EQ(px(0, 0), texel(3, 0));
  EXPECT_EQ(px(1, 1), texel(2, 1));
  EXPECT_EQ(px(0, 2), texel(3, 2));
  EXPECT_EQ(px(10, 10), texel(3, 0));
  EXPECT_EQ(px(11, 11), texel(2, 1));
  EXPECT_EQ(px(5, 5), kWhite);

  // Culling drops the clockwise one (positive area) or the other.
  s->graphics().clear();
  s->graphics().beginFill(0x000000);
  // The cross product of the first triangle's edges is 4 * 4 = 16, that of the second is -16, so
  // Positive removes the first one.
  s->graphics().drawTriangles({0, 0, 4, 0, 0, 4, 10, 10, 10, 14, 14, 10}, {}, {},
                              TriangleCulling::Positive);
  draw();
  EXPECT_EQ(px(0, 0), kWhite);
  EXPECT_EQ(px(10, 10), 0xFF000000u);
  s->graphics().clear();
  s->graphics().beginFill(0x000000);
  s->graphics().drawTriangles({0, 0, 4, 0, 0, 4, 10, 10, 10, 14, 14, 10}, {}, {},
                              TriangleCulling::Negative);
  draw();
  EXPECT_EQ(px(0, 0), 0xFF000000u);
  EXPECT_EQ(px(10, 10), kWhite);
}

TEST_F(ShapeRender, SolidTrianglesMeetWithoutSeams) {
  // A translucent fan of triangles: where they meet, no pixel is blended twice or missed.
  auto s = add();
  s->graphics().beginFill(0x000000, 0.5);
  s->graphics().drawTriangles({10, 10, 0, 0, 20, 0, 20, 20, 0, 20},
                              {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
  draw();
  // All four triangles meet at (10, 10). Half-transparent black over white gives about 128 here; a
  // second blend would give about 64 and a gap would leave 255.
  const uint32_t half = px(10, 10);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 1);
  // The fan covers the whole stage, 20 * 20 = 400 pixels, so the outer edges and shared diagonals
  // must all have the same value as the centre.
  EXPECT_EQ(count(half), 400);
}
