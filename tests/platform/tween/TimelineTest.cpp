/*
 * Places tweens at fixed times on one playhead and checks pausing, restarting, callbacks and
 * lifetime. The timeline is driven by the engine of a hand-stepped stage, at 60 frames per second,
 * so a frame number divided by 60 is the playhead time while it plays without a break. Start
 * values are recorded the first time a tween is reached, and a restart puts them back. Callbacks
 * may restart, clear or destroy the timeline they belong to, so it has to cope with changing while
 * it is being stepped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/tween/Timeline.h"
#include "platform/tween/TweenEngine.h"
#include "tests/platform/tween/FrameStepper.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;
using testing_support::FrameStepper;

namespace {

// Linear by default, so the expected positions in the tests are plain proportions of the elapsed
// time.
TweenSpec slideX(double x, Ease ease = Ease::Linear) {
  TweenSpec vars;
  vars.to = {{TweenProp::X, x}};
  vars.ease = ease;
  return vars;
}

class TimelineTest : public ::testing::Test {
 protected:
  // Must stay ahead of the reference below: members are initialised in declaration order, and the
  // engine belongs to this stepper's stage.
  FrameStepper f;
  TweenEngine& tweens = f.tweens();
  std::shared_ptr<Box> box = Box::make(10, 10, "box");
};

}  // namespace

// Three pictures take turns: each slides in from the right over the previous one, which then
// slides out to the left and jumps back to the right, and the whole show loops.
TEST_F(TimelineTest, SlideshowLoopsAndRestoresTheFirstPositions) {
  const double W = 640, w = 640;
  auto strip = std::make_shared<Container>();
  std::shared_ptr<Box> pic[3];
  for (int i = 0; i < 3; ++i) {
    pic[i] = Box::make(w, 400, i == 0 ? "p0" : i == 1 ? "p1" : "p2");
    pic[i]->setX(i == 0 ? 0 : W + 5);
    strip->addChild(pic[i]);
  }
  int loops = 0;
  int pic1Starts = 0;
  // Declared before it is assigned, so that the completion callback can capture it by reference
  // and restart the timeline that is calling it.
  std::unique_ptr<Timeline> show;
  show = std::make_unique<Timeline>(tweens, TimelineSpec{.onComplete = [&] {
                                      ++loops;
                                      show->restart();
                                    }});
  // Inserts one slide at an absolute time. Where asked, it moves the picture to the last child
  // index when it starts, or parks it right of the view when it ends.
  auto slide = [&](int i, double x, double at, double seconds, bool toTop, bool jumpBack) {
    TweenSpec vars = slideX(x, Ease::QuadOut);
    vars.roundPixels = true;
    Box* p = pic[i].get();
    if (toTop) {
      vars.onStart = [&strip, p, i, &pic1Starts] {
        strip->setChildIndex(p, strip->numChildren() - 1);
        if (i == 1) ++pic1Starts;
      };
    }
    if (jumpBack) vars.onComplete = [p, W] { p->setX(W + 5); };
    show->insert(pic[i], seconds, std::move(vars), at);
  };
  // The inserts are deliberately not in time order; the start time given with each one decides
  // when it plays.
  slide(0, -w, 6.0, 2, false, true);
  slide(1, 0, 5.15, 0.9, true, false);
  slide(1, -w, 11.3, 2, false, true);
  slide(2, 0, 10.45, 0.9, true, false);
  slide(2, -w, 16.6, 2, false, true);
  slide(0, 0, 15.75, 0.9, true, false);
  // The end of the latest tween: 16.6 + 2 s.
  EXPECT_NEAR(show->duration(), 18.6, 1e-12);
  EXPECT_TRUE(show->playing());

  auto top = [&] { return strip->children().back()->name(); };
  auto allWhole = [&] {
    for (auto& p : pic) {
      if (p->x() != std::round(p->x())) return false;
    }
    return true;
  };
  auto runTo = [&](int frame) {
    while (f.frame < frame) {
      f.step();
      ASSERT_TRUE(allWhole()) << "frame " << f.frame;
    }
  };

  runTo(308);  // 5.13 s: nothing has moved yet
  EXPECT_EQ(pic[0]->x(), 0);
  EXPECT_EQ(pic[1]->x(), W + 5);
  runTo(309);  // 5.15 s: the second picture starts (at progress 0) and comes to the top
  EXPECT_EQ(top(), "p1");
  EXPECT_EQ(pic[1]->x(), W + 5);
  runTo(310);
  EXPECT_LT(pic[1]->x(), W + 5);
  runTo(363);  // 6.05 s
  EXPECT_EQ(pic[1]->x(), 0);
  runTo(420);
  EXPECT_LT(pic[0]->x(), 0);
  EXPECT_GT(pic[0]->x(), -w);
  runTo(480);  // 8 s: the first one is out and jumps back
  EXPECT_EQ(pic[0]->x(), W + 5);
  runTo(999);  // 16.65 s: the first one is back in, on top
  EXPECT_EQ(pic[0]->x(), 0);
  EXPECT_EQ(top(), "p0");
  EXPECT_EQ(pic[1]->x(), W + 5);
  EXPECT_EQ(loops, 0);

  runTo(1116);  // 18.6 s: the end; onComplete restarts
  // In this one tick the third picture finishes and jumps back, the show completes, and its
  // callback restarts it, so the playhead is already at 0 and still playing.
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(pic[0]->x(), 0);
  EXPECT_EQ(pic[1]->x(), W + 5);
  EXPECT_EQ(pic[2]->x(), W + 5);
  EXPECT_EQ(show->time(), 0);
  EXPECT_TRUE(show->playing());

  // The restart came exactly on frame 1116, so the second round has the same times shifted by that
  // number.
  runTo(1116 + 363);  // the second round runs the same way
  EXPECT_EQ(pic1Starts, 2);
  EXPECT_EQ(pic[1]->x(), 0);
  EXPECT_EQ(top(), "p1");
  runTo(1116 + 480);
  EXPECT_EQ(pic[0]->x(), W + 5);
}

TEST_F(TimelineTest, PauseFreezesThePlayheadAndPlayGoesOnFromThere) {
  Timeline tl(tweens);
  tl.insert(box, 1, slideX(100), 0);
  f.step(30);
  EXPECT_NEAR(box->x(), 50, 1e-9);
  tl.pause();
  EXPECT_FALSE(tl.playing());
  // One second passes on the clock but not on the playhead. After play, 15 more frames lead from
  // 0.5 s to 0.75 s, hence 75.
  f.step(60);
  EXPECT_NEAR(box->x(), 50, 1e-9);
  EXPECT_NEAR(tl.time(), 0.5, 1e-9);
  // A paused timeline must not keep the stage drawing frames.
  EXPECT_FALSE(f.stage->animating());
  tl.play();
  EXPECT_TRUE(f.stage->animating());
  f.step(15);
  EXPECT_NEAR(box->x(), 75, 1e-9);
  f.step(15);
  EXPECT_EQ(box->x(), 100);
  EXPECT_FALSE(tl.playing());
  f.step(1);
  EXPECT_FALSE(f.stage->animating());
}

TEST_F(TimelineTest, APausedTimelineWaitsForPlay) {
  Timeline tl(tweens, {.paused = true, .onComplete = {}});
  tl.insert(box, 0.5, slideX(10), 0.5);
  f.step(120);
  EXPECT_EQ(box->x(), 0);
  EXPECT_EQ(tl.time(), 0);
  tl.play();
  // The 120 frames spent paused do not count. From play on, 1 s covers the 0.5 s wait and the 0.5
  // s slide.
  f.step(60);
  EXPECT_EQ(box->x(), 10);
}

TEST_F(TimelineTest, StartValuesAreRecordedOnceAndCallbacksRunOnEveryPass) {
  int starts = 0, completes = 0, ends = 0;
  Timeline tl(tweens, {.onComplete = [&] { ++ends; }});
  TweenSpec vars = slideX(100);
  vars.onStart = [&] { ++starts; };
  vars.onComplete = [&] { ++completes; };
  tl.insert(box, 0.5, std::move(vars), 0.5);
  f.step(60);
  EXPECT_EQ(box->x(), 100);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(tl.playing());

  box->setX(30);  // moved by other code between passes
  tl.restart();
  EXPECT_EQ(box->x(), 0);  // the start value recorded on the first pass
  // 45 frames are 0.75 s, half way through the slide from 0.5 to 1 s, so x is 50 when measured
  // from the recorded 0 and not from 30.
  f.step(45);
  EXPECT_NEAR(box->x(), 50, 1e-9);
  f.step(15);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(ends, 2);

  // play() at the end plays again from the start.
  tl.play();
  EXPECT_EQ(box->x(), 0);
  f.step(60);
  EXPECT_EQ(ends, 3);
}

TEST_F(TimelineTest, RestartRestoresEachPropertyToItsEarliestRecordedStart) {
  box->setX(10);
  Timeline tl(tweens);
  TweenSpec b = slideX(90);
  b.to.push_back({TweenProp::Alpha, 0.5});
  tl.insert(box, 0.5, slideX(50), 0);
  tl.insert(box, 0.5, std::move(b), 1);
  tl.insert(box, 0.5, slideX(-300), 5);  // never reached before the restart
  f.step(75);                            // 1.25 s: the second is half way
  // The second tween began at 50, where the first had ended, and is half way to 90; alpha is half
  // way from 1 to 0.5.
  EXPECT_NEAR(box->x(), 70, 1e-9);
  EXPECT_NEAR(box->alpha(), 0.75, 1e-9);
  // Going back has to end with the earliest start of each property. If the second tween's start
  // were applied last, x would be left at 50.
  tl.restart();
  EXPECT_EQ(box->x(), 10);     // from the first tween, not the second's 50
  EXPECT_EQ(box->alpha(), 1);  // only the second touched alpha
  f.step(15);
  EXPECT_NEAR(box->x(), 30, 1e-9);
}

TEST_F(TimelineTest, CallbacksPassedInOneTickRunInTimelineOrder) {
  std::string log;
  Timeline tl(tweens);
  TweenSpec longer = slideX(10);
  longer.onStart = [&] { log += "A"; };
  longer.onComplete = [&] { log += "a"; };
  TweenSpec shorter;
  shorter.to = {{TweenProp::Y, 10}};
  shorter.onStart = [&] { log += "B"; };
  shorter.onComplete = [&] { log += "b"; };
  tl.insert(box, 3, std::move(longer), 0);
  tl.insert(box, 1, std::move(shorter), 1);
  f.stage->advanceFrame(10000);  // one slow frame past the end
  // In playhead order: A at 0 s, B at 1 s, b at 2 s, a at 3 s. Handling one tween completely
  // before the next would give AaBb.
  EXPECT_EQ(log, "ABba");
  EXPECT_EQ(box->x(), 10);
  EXPECT_EQ(box->y(), 10);
}

TEST_F(TimelineTest, TimelineTweensStandOutsideTheOverwriteRule) {
  int completes = 0;
  Timeline tl(tweens);
  TweenSpec a = slideX(100);
  a.onComplete = [&] { ++completes; };
  tl.insert(box, 1, std::move(a), 0);
  TweenSpec alpha;
  alpha.to = {{TweenProp::Alpha, 0}};
  tl.insert(box, 1, std::move(alpha), 0.5);  // overlaps, other property
  TweenSpec engineSpec;
  engineSpec.to = {{TweenProp::X, -5}};
  f.step(10);
  // Animates the same property as the running timeline tween. Neither takes it from the other:
  // this tween stays active, and the timeline still finishes at 100.
  auto engineTween = tweens.to(box, 2, std::move(engineSpec));
  f.step(10);
  EXPECT_TRUE(engineTween->active());
  tweens.killTweensOf(box.get());  // leaves the timeline alone
  EXPECT_FALSE(tweens.isTweening(box.get()));
  // Brings the total to 120 frames, 2 s, past the timeline's end at 1.5 s.
  f.step(100);
  EXPECT_EQ(box->x(), 100);
  EXPECT_EQ(box->alpha(), 0);
  EXPECT_EQ(completes, 1);
}

TEST_F(TimelineTest, ClearDropsTheTweensAndTheirTargets) {
  std::weak_ptr<Box> target;
  Timeline tl(tweens);
  {
    auto b = Box::make(1, 1);
    target = b;
    // Once this scope ends, the timeline holds the one remaining reference to the box, so the weak
    // pointer shows when it lets go.
    tl.insert(b, 1, slideX(5), 0);
  }
  f.step(10);
  EXPECT_FALSE(target.expired());
  tl.clear();
  EXPECT_TRUE(target.expired());
  EXPECT_FALSE(tl.playing());
  EXPECT_EQ(tl.duration(), 0);
  f.step(1);
  EXPECT_FALSE(f.stage->animating());
}

TEST_F(TimelineTest, ATimelineMayBeDestroyedOrClearedFromItsOwnCallbacks) {
  auto tl = std::make_unique<Timeline>(tweens);
  int laterStarts = 0;
  TweenSpec first = slideX(10);
  // Destroys the timeline from a callback it is running itself, so after the call returns it must
  // not go on through its tweens.
  first.onComplete = [&] { tl.reset(); };
  TweenSpec second;
  second.to = {{TweenProp::Y, 10}};
  second.onStart = [&] { ++laterStarts; };
  tl->insert(box, 0.1, std::move(first), 0);
  // Starts at the very moment the first one ends, so going on after the deletion would show up as
  // a start.
  tl->insert(box, 0.1, std::move(second), 0.1);
  f.step(20);
  EXPECT_EQ(tl, nullptr);
  EXPECT_EQ(laterStarts, 0);

  Timeline other(tweens);
  TweenSpec clears = slideX(20);
  // Clearing drops the tween whose update is being called, closure included, while that closure is
  // still running.
  clears.onUpdate = [&] { other.clear(); };
  other.insert(box, 1, std::move(clears), 0);
  f.step(5);
  EXPECT_FALSE(other.playing());
  EXPECT_EQ(other.duration(), 0);
}

TEST(TimelineLifetime, ATimelineMayOutliveItsEngine) {
  auto f = std::make_unique<FrameStepper>();
  Timeline tl(f->tweens());
  std::weak_ptr<Box> target;
  {
    auto b = Box::make(1, 1);
    target = b;
    tl.insert(b, 1, slideX(5), 0);
  }
  // Destroys the stage and its engine while the timeline still exists. The timeline's tweens let
  // go of their targets at this point, and the play and restart calls that follow must do nothing.
  f.reset();
  EXPECT_TRUE(target.expired());
  tl.play();
  tl.restart();
  EXPECT_FALSE(tl.playing());
}
