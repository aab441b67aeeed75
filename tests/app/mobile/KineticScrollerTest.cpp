#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/mobile/ui/KineticScroller.h"
#include "platform/display/Container.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

using namespace kelmora;

namespace {

// The two ways the app scrolls: the list's (elastic ends, whole pixels, the finger's own
// velocity) and the about text's (one to one, a fixed slow throw).
enum class Kind { List, About };

KineticScroller::Settings settingsOf(Kind kind) {
  KineticScroller::Settings s;
  if (kind == Kind::About) {
    s.elastic = false;
    s.dragMin = -99999;
    s.dragMax = -99999 + 99999999;
    s.roundPixels = false;
    s.throwVelocity = 100;
    s.resistance = 200;
    s.minThrowSeconds = 0.25;
  }
  return s;
}

// A content of `height` pixels under a window of 200 from y 50, on a bare 400 x 400 stage.
struct Scroll {
  static constexpr double kTop = 50;
  static constexpr double kWindow = 200;

  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(400, 400);
  std::shared_ptr<platform::Container> parent = std::make_shared<platform::Container>();
  std::shared_ptr<platform::Shape> content = platform::Shape::create();
  std::unique_ptr<KineticScroller> scroller;
  double now = 0;
  int moved = 0, followed = 0, released = 0, stepped = 0, settled = 0;

  Scroll(Kind kind, double height) {
    content->graphics().beginFill(0x3366CC, 1);
    content->graphics().drawRect(0, 0, 300, height);
    content->graphics().endFill();
    content->setY(kTop);
    parent->addChild(content);
    stage->addChild(parent);
    scroller = std::make_unique<KineticScroller>(
        content, *parent,
        [this] {
          return KineticScroller::Range{kTop - std::max(0.0, content->height() - kWindow), kTop};
        },
        settingsOf(kind),
        KineticScroller::Hooks{.fingerMoved = [this](const platform::TouchEvent&) { ++moved; },
                               .followed = [this] { ++followed; },
                               .released = [this] { ++released; },
                               .stepped = [this] { ++stepped; },
                               .settled = [this] { ++settled; }});
    content->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                      [this](platform::TouchEvent& e) { scroller->startDrag(e); });
  }
  double y() const { return content->y(); }
  double lowest() const { return scroller->range().min; }
  void frame() {
    now += platform::FrameClock::kFrameMs;
    stage->advanceFrame(now);
  }
  void settle() {
    for (int i = 0; i < 12 * 60 && stage->tweens().busy(); ++i) frame();
  }
  // A press at y1, one move per frame in `frames` equal steps to y2, no release.
  void pull(double y1, double y2, int frames) {
    stage->pointerDown(100, y1);
    for (int i = 1; i <= frames; ++i) {
      frame();
      stage->pointerMove(100, y1 + (y2 - y1) * i / frames);
    }
  }
};

}  // namespace

// Wherever a drag leaves the content and however fast it is let go, the throw brings it to
// rest inside its range, at the end the drag pushed it past.
TEST(KineticScrollerTest, DragAndThrowComeToRestInsideTheRange) {
  enum Rest { Top, Bottom, Inside };
  struct Case {
    const char* what;
    Kind kind;
    double height;
    double from, to;
    int frames;
    Rest rest;
  };
  const Case cases[] = {
      {"list pulled down past its top", Kind::List, 1000, 100, 250, 5, Top},
      {"list pushed up past its end", Kind::List, 1000, 390, -500, 2, Bottom},
      {"list flung hard upwards from inside", Kind::List, 1000, 240, 60, 3, Bottom},
      {"list moved slowly inside", Kind::List, 1000, 200, 150, 10, Inside},
      {"short list pushed up", Kind::List, 120, 150, 60, 5, Top},
      {"text pulled down past its top", Kind::About, 1000, 100, 300, 5, Top},
      {"text pushed up past its end", Kind::About, 1000, 390, -500, 2, Bottom},
      // Its throw drifts slowly downwards, whatever the finger did.
      {"text flung upwards inside", Kind::About, 1000, 390, 60, 2, Inside},
      {"short text pushed up", Kind::About, 120, 150, 60, 5, Top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scroll s(c.kind, c.height);
    s.pull(c.from, c.to, c.frames);
    EXPECT_TRUE(s.scroller->dragging());
    s.stage->pointerUp(100, c.to);
    EXPECT_FALSE(s.scroller->dragging());
    EXPECT_TRUE(s.scroller->throwing());
    EXPECT_EQ(s.released, 1);
    const double released = s.y();
    s.settle();
    EXPECT_FALSE(s.scroller->throwing());
    EXPECT_EQ(s.settled, 1);
    if (c.kind == Kind::About && c.rest == Inside) {
      EXPECT_GT(s.y(), released);
    }
    EXPECT_GE(s.y(), s.lowest());
    EXPECT_LE(s.y(), Scroll::kTop);
    if (c.rest == Top) {
      EXPECT_DOUBLE_EQ(s.y(), Scroll::kTop);
    } else if (c.rest == Bottom) {
      EXPECT_DOUBLE_EQ(s.y(), s.lowest());
    } else {
      EXPECT_GT(s.y(), s.lowest());
      EXPECT_LT(s.y(), Scroll::kTop);
    }
    if (c.kind == Kind::List) {
      EXPECT_EQ(s.y(), std::round(s.y()));
      EXPECT_GT(s.stepped, 0);
    }
    EXPECT_FALSE(s.stage->pointerCaptured());
  }
}

TEST(KineticScrollerTest, TheListFollowsAtHalfDistancePastAnEndAndTheTextOneToOne) {
  Scroll list(Kind::List, 1000);
  list.pull(100, 180, 4);
  EXPECT_DOUBLE_EQ(list.y(), Scroll::kTop + 40);
  EXPECT_EQ(list.moved, 4);
  EXPECT_EQ(list.followed, 4);
  list.stage->pointerMove(100, 60);  // back inside: one to one again
  EXPECT_DOUBLE_EQ(list.y(), Scroll::kTop - 40);
  list.stage->pointerMove(100, 10.4);  // targets are whole pixels
  EXPECT_DOUBLE_EQ(list.y(), Scroll::kTop - 90);

  Scroll text(Kind::About, 1000);
  text.pull(100, 180, 4);
  EXPECT_DOUBLE_EQ(text.y(), Scroll::kTop + 80);
  text.stage->pointerMove(100, 10.5);
  EXPECT_DOUBLE_EQ(text.y(), Scroll::kTop - 89.5);
}

TEST(KineticScrollerTest, ATouchStopsAThrowWhereItIsWithoutItsEnd) {
  Scroll s(Kind::List, 1000);
  s.pull(240, 60, 2);
  s.stage->pointerUp(100, 60);
  s.frame();
  s.frame();
  ASSERT_TRUE(s.scroller->throwing());
  const double where = s.y();
  s.stage->pointerDown(100, 200);
  EXPECT_FALSE(s.scroller->throwing());
  EXPECT_DOUBLE_EQ(s.y(), where);
  s.frame();
  EXPECT_DOUBLE_EQ(s.y(), where);
  EXPECT_EQ(s.settled, 0);
  s.stage->pointerUp(100, 200);
  s.settle();
  EXPECT_EQ(s.settled, 1);
}

// A press taken away by the system, or a drag its owner lets go of, never leaves the content
// outside its range, and a content at rest inside settles at once.
TEST(KineticScrollerTest, ALostOrAbandonedDragEasesBackInside) {
  {
    Scroll s(Kind::List, 1000);
    s.pull(100, 300, 4);
    s.stage->pointerCancel();
    EXPECT_EQ(s.released, 1);
    EXPECT_TRUE(s.scroller->throwing());
    s.settle();
    EXPECT_DOUBLE_EQ(s.y(), Scroll::kTop);
  }
  {
    Scroll s(Kind::List, 1000);
    s.pull(100, 300, 4);
    s.scroller->letGo();
    EXPECT_FALSE(s.scroller->dragging());
    EXPECT_EQ(s.released, 0);
    s.settle();
    EXPECT_DOUBLE_EQ(s.y(), Scroll::kTop);
    EXPECT_EQ(s.settled, 1);
  }
  {
    Scroll s(Kind::List, 1000);
    s.pull(200, 150, 4);
    s.scroller->letGo();
    EXPECT_FALSE(s.scroller->throwing());
    EXPECT_EQ(s.settled, 1);
    EXPECT_DOUBLE_EQ(s.y(), Scroll::kTop - 50);
    s.stage->pointerMove(100, 100);  // the finger no longer moves it
    EXPECT_DOUBLE_EQ(s.y(), Scroll::kTop - 50);
  }
}
