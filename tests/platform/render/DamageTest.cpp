#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/render/Renderer.h"
#include "platform/text/TextField.h"
#include "tests/platform/text/TestFonts.h"
#include "tests/support/FrameCheck.h"

using namespace platform;
using namespace testing_support;

namespace {

// Every pixel differs from its neighbours, so that a misplaced or missing pixel shows.
PixelBufferPtr pattern(int w, int h, bool transparent, uint32_t seed) {
  auto b = PixelBuffer::create(w, h, transparent, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t a = transparent ? 0x60u + (x * 7 + y * 13) % 0x9F : 0xFFu;
      b->setPixel32(
          x, y,
          a << 24 | ((x * 31 + seed) & 0xFF) << 16 | ((y * 17) & 0xFF) << 8 | ((x ^ y) * 9 & 0xFF));
    }
  return b;
}

// A small scene of every kind of leaf: an opaque background, a translucent picture, a
// turned smooth picture, a stroked circle, a text field, and a container of two
// overlapping pictures.
struct Scene {
  Scene() {
    text_test::useAppFonts();
    stage->setBackgroundColor(0x204060);
    background = Picture::create(pattern(100, 70, false, 3));
    background->setPosition(10, 10);
    stage->addChild(background);
    sprite = Picture::create(pattern(10, 8, true, 50));
    sprite->setPosition(5, 5);
    stage->addChild(sprite);
    turned = Picture::create(pattern(12, 12, true, 90), true);
    turned->setPosition(30, 30);
    turned->setRotation(30);
    stage->addChild(turned);
    circle = Shape::create();
    circle->graphics().lineStyle(2, 0x79858B);
    circle->graphics().beginFill(0x008ED4, 0.8);
    circle->graphics().drawCircle(60, 40, 8);
    stage->addChild(circle);
    label = std::make_shared<TextField>();
    label->setPosition(10, 60);
    label->setWidth(50);
    label->setHeight(20);
    label->setText("Hello");
    stage->addChild(label);
    group = std::make_shared<Container>();
    group->setPosition(70, 10);
    a = Picture::create(pattern(12, 10, true, 120));
    b = Picture::create(pattern(12, 10, true, 200));
    b->setPosition(6, 4);
    group->addChild(a);
    group->addChild(b);
    stage->addChild(group);
    renderer.render(*stage);
  }

  std::shared_ptr<Stage> stage = std::make_shared<Stage>(120, 90);
  PicturePtr background, sprite, turned, a, b;
  ShapePtr circle;
  std::shared_ptr<TextField> label;
  ContainerPtr group;
  Renderer renderer;
};

struct DamageCase {
  const char* what;
  std::function<void(Scene&)> change;
  std::vector<IntRect> expected;  // the pixels that must be drawn again, and no others
};

bool within(const std::vector<IntRect>& rects, int x, int y) {
  for (const IntRect& r : rects)
    if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return true;
  return false;
}

}  // namespace

// Each change draws exactly the pixels it can have changed, and the frame then equals the
// same tree drawn whole.
TEST(Damage, EachChangeRedrawsExactlyItsRectangles) {
  const std::vector<DamageCase> cases = {
      {"a moved picture", [](Scene& s) { s.sprite->setX(20); }, {{5, 5, 10, 8}, {20, 5, 10, 8}}},
      {"a removed child", [](Scene& s) { s.group->removeChild(s.b.get()); }, {{76, 14, 12, 10}}},
      {"a text change", [](Scene& s) { s.label->setText("Bye"); }, {{10, 60, 50, 20}}},
      {"pixels of a shown buffer",
       [](Scene& s) { s.sprite->buffer()->setPixel32(2, 2, 0xFF00FF00); },
       {{5, 5, 10, 8}}},
      // The circle's outline reaches 9 from its centre; antialiasing one pixel more.
      {"a hidden shape", [](Scene& s) { s.circle->setVisible(false); }, {{50, 30, 20, 20}}},
      {"children swapped",
       [](Scene& s) { s.group->swapChildren(s.a.get(), s.b.get()); },
       {{70, 10, 18, 14}}},
      {"a colour transform on a container",
       [](Scene& s) {
         ColorTransform ct;
         ct.redMultiplier = 0.5;
         s.group->setColorTransform(ct);
       },
       {{70, 10, 12, 10}, {76, 14, 12, 10}}},
      {"a child added",
       [](Scene& s) {
         auto p = Picture::create(pattern(4, 4, true, 7));
         p->setPosition(100, 80);
         s.stage->addChild(p);
       },
       {{100, 80, 4, 4}}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s;
    PixelBuffer& frame = *s.renderer.frame();
    const std::vector<uint32_t> before = markUndrawn(frame);
    c.change(s);
    ASSERT_TRUE(s.renderer.render(*s.stage));
    int64_t area = 0, stray = 0, missing = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const bool drawn = !undrawn(frame, x, y);
        const bool due = within(c.expected, x, y);
        stray += drawn && !due;
        missing += due && !drawn;
        area += due;
      }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(s.renderer.pixelsDrawn(), area);
    EXPECT_EQ(differing(shown(frame, before), wholeFrame(*s.stage)), 0);
  }
}

TEST(Damage, AFrameWithNothingChangedDrawsNothing) {
  Scene s;
  EXPECT_FALSE(s.renderer.render(*s.stage));
  // A change that shows nowhere: an object that is not on the stage, one at opacity 0.
  auto off = Picture::create(pattern(4, 4, false, 1));
  off->setX(3);
  s.sprite->setAlpha(0);
  ASSERT_TRUE(s.renderer.render(*s.stage));
  const std::vector<uint32_t> before = markUndrawn(*s.renderer.frame());
  off->setX(9);
  s.sprite->setX(40);
  EXPECT_FALSE(s.renderer.render(*s.stage));
  EXPECT_EQ(s.renderer.pixelsDrawn(), 0);
  EXPECT_FALSE(s.stage->needsRedraw());
}

// A run of changes of every kind, each frame drawn in pieces, equals the whole frame.
TEST(Damage, FramesDrawnInPiecesEqualWholeFrames) {
  Scene s;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    s.sprite->setPosition(5 + i * 2.3, 5 + i * 0.7);
    s.turned->setRotation(30 + i * 9);
    s.turned->setScale(1 + i * 0.03);
    s.circle->setAlpha(1 - i * 0.02);
    if (i % 5 == 0) s.label->setText("Frame " + std::to_string(i));
    if (i % 7 == 3) s.group->swapChildrenAt(0, 1);
    if (i == 10) s.stage->setQuality(RenderQuality::Low);
    if (i == 20) s.stage->setQuality(RenderQuality::High);
    if (i == 25) s.group->setClipRect(Rect{2.5, 1.5, 9, 11});
    if (i == 30) s.background->setVisible(false);
    s.renderer.render(*s.stage);
    ASSERT_EQ(differing(pixelsOf(*s.renderer.frame()), wholeFrame(*s.stage)), 0);
  }
}

// What lies wholly under an opaque, unturned picture or filled rectangle is not drawn; a
// translucent or turned cover, or one that leaves a row of pixels showing, lets it draw.
TEST(Occlusion, ObjectsWhollyUnderAnOpaqueCoverAreLeftOut) {
  struct Case {
    const char* what;
    std::function<void(DisplayObject&)> cover;
    bool labelLeftOut;   // the text field's bottom edge is the cover's
    bool othersLeftOut;  // the turned picture, the circle, the group's picture
    bool allLeftOut;     // the background and the sprite too
  };
  const std::vector<Case> cases = {
      {"as it is", [](DisplayObject&) {}, true, true, false},
      {"translucent", [](DisplayObject& c) { c.setAlpha(0.99); }, false, false, false},
      {"turned", [](DisplayObject& c) { c.setRotation(1); }, false, false, false},
      {"a pixel short", [](DisplayObject& c) { c.setY(c.y() - 1); }, false, true, false},
      {"half a pixel short", [](DisplayObject& c) { c.setY(c.y() - 0.5); }, false, true, false},
      {"scaled up over everything",
       [](DisplayObject& c) {
         c.setScale(1.5);
         c.setPosition(-10, -10);
       },
       true, true, true},
  };
  for (bool shape : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(shape ? "filled rectangle " : "picture ") + c.what);
      Scene s;
      // It covers everything but the background's right edge and the sprite's top, and
      // ends where the text field does.
      DisplayObjectPtr cover;
      if (shape) {
        auto r = Shape::create();
        r->graphics().beginFill(0xB4C2CB);
        r->graphics().drawRect(0, 0, 100, 77);
        cover = r;
      } else {
        cover = Picture::create(pattern(100, 77, false, 77));
      }
      cover->setPosition(4, 3);
      s.stage->addChild(cover);
      s.sprite->setY(1);
      c.cover(*cover);
      ASSERT_TRUE(s.renderer.render(*s.stage, true));
      const FramePlan& plan = s.renderer.plan();
      EXPECT_EQ(plan.drewLastFrame(*s.label), !c.labelLeftOut);
      for (const DisplayObject* under :
           {static_cast<DisplayObject*>(s.turned.get()),
            static_cast<DisplayObject*>(s.circle.get()), static_cast<DisplayObject*>(s.a.get())})
        EXPECT_EQ(plan.drewLastFrame(*under), !c.othersLeftOut) << under->typeName();
      EXPECT_EQ(plan.drewLastFrame(*s.sprite), !c.allLeftOut);
      EXPECT_EQ(plan.drewLastFrame(*s.background), !c.allLeftOut);
      EXPECT_TRUE(plan.drewLastFrame(*cover));
      EXPECT_EQ(differing(pixelsOf(*s.renderer.frame()), wholeFrame(*s.stage)), 0);
    }
  }
}
