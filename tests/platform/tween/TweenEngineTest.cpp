/*
 * Animates properties of display objects and plain values through the engine of a hand-stepped
 * stage, and checks values, callbacks, overwriting and lifetime. At 60 frames per second the
 * expected values can be worked out from the frame count. A tween waits out its delay, records its
 * start values, steps once per frame and then leaves the engine. When it starts, it takes the
 * properties it shares from running tweens of the same target. The handle returned on creation
 * stays usable afterwards, so tests can ask how a tween ended.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"
#include "tests/platform/tween/FrameStepper.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;
using testing_support::FrameStepper;

namespace {

// The default ease is curved, so tests that expect proportional values pass the linear one.
TweenSpec moveTo(std::vector<std::pair<TweenProp, double>> to, Ease ease = Ease::Default) {
  TweenSpec vars;
  vars.to = std::move(to);
  vars.ease = ease;
  return vars;
}

class TweenEngineTest : public ::testing::Test {
 protected:
  // Has to be initialised before the engine reference below, which is taken from it.
  FrameStepper f;
  TweenEngine& tweens = f.tweens();
  std::shared_ptr<Box> box = Box::make(100, 50, "box");
};

}  // namespace

TEST_F(TweenEngineTest, EndValuesAreExactOnTheLastStepAndNotBefore) {
  box->setPosition(3, 4);
  auto tw = tweens.to(box, 0.5,
                      moveTo({{TweenProp::X, 100.1},
                              {TweenProp::Y, -37.3},
                              {TweenProp::Alpha, 0.3},
                              {TweenProp::Rotation, 90},
                              {TweenProp::ScaleY, 2.7}},
                             Ease::StrongOut));
  // 0.5 s is 30 frames, so this stops one frame short of the end.
  f.step(29);
  EXPECT_TRUE(tw->active());
  EXPECT_NE(box->x(), 100.1);
  EXPECT_NE(box->scaleY(), 2.7);
  f.step(1);
  // Compared exactly, because a last step computed as start plus distance could miss a number such
  // as 100.1 by a rounding error.
  EXPECT_EQ(box->x(), 100.1);
  EXPECT_EQ(box->y(), -37.3);
  EXPECT_EQ(box->alpha(), 0.3);
  EXPECT_EQ(box->rotation(), 90);
  EXPECT_EQ(box->scaleY(), 2.7);
  EXPECT_TRUE(tw->finished());
  EXPECT_FALSE(tw->active());
  EXPECT_EQ(tweens.tweenCount(), 0u);
}

TEST_F(TweenEngineTest, StepsFollowTheEaseOfTheTween) {
  for (Ease e : {Ease::Linear, Ease::SineOut, Ease::QuadOut, Ease::StrongOut, Ease::Default}) {
    SCOPED_TRACE(static_cast<int>(e));
    // The tween of the previous round has finished by now, so moving the box back by hand
    // conflicts with nothing.
    box->setX(20);
    const int start = f.frame;
    tweens.to(box, 1.0, moveTo({{TweenProp::X, 120}}, e));
    for (int k = 1; k <= 60; ++k) {
      f.step();
      // The tween lasts one second, so the elapsed seconds are also its progress.
      const double t = (f.frame * FrameClock::kFrameMs - start * FrameClock::kFrameMs) / 1000;
      ASSERT_NEAR(box->x(), 20 + 100 * applyEase(e, t), 1e-9) << "frame " << k;
    }
    EXPECT_EQ(box->x(), 120);
  }
}

TEST_F(TweenEngineTest, StartValuesAreRecordedWhenTheDelayEndsNotAtCreation) {
  box->setX(0);
  int starts = 0;
  TweenSpec vars = moveTo({{TweenProp::X, 100}}, Ease::Linear);
  vars.delay = 0.5;
  vars.onStart = [&] { ++starts; };
  auto tw = tweens.to(box, 0.5, std::move(vars));
  f.step(29);
  box->setX(50);  // moved by someone else while the tween waits
  EXPECT_EQ(starts, 0);
  EXPECT_FALSE(tw->started());
  EXPECT_TRUE(tweens.isTweening(box.get()));
  f.step(1);  // 0.5 s: starts at progress 0
  EXPECT_EQ(starts, 1);
  // The start is the 50 set while waiting, not the 0 at creation. The tween therefore covers 50 px
  // and stands at 75 half way.
  EXPECT_NEAR(box->x(), 50, 1e-9);
  f.step(15);
  EXPECT_NEAR(box->x(), 75, 1e-9);
  f.step(15);
  EXPECT_EQ(box->x(), 100);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenEngineTest, TimeCountsFromTheClockTimeAtCreation) {
  f.step(10);
  TweenSpec vars = moveTo({{TweenProp::Y, 60}}, Ease::Linear);
  vars.delay = 0.25;
  tweens.to(box, 0.5, std::move(vars));
  // The delay of 0.25 s is 15 frames from creation at frame 10. Counted from the clock's zero it
  // would have ended before this point, and y would already have moved.
  f.step(15);
  EXPECT_NEAR(box->y(), 0, 1e-9);
  f.step(15);
  EXPECT_NEAR(box->y(), 30, 1e-9);
  f.step(15);
  EXPECT_EQ(box->y(), 60);
}

TEST_F(TweenEngineTest, AZeroDurationTweenAppliesItsEndOnItsFirstTick) {
  int completes = 0;
  TweenSpec vars = moveTo({{TweenProp::X, 7}, {TweenProp::Alpha, 0.5}});
  vars.onComplete = [&] { ++completes; };
  tweens.to(box, 0, std::move(vars));
  // Creating the tween changes nothing, even with no duration. The end values wait for the next
  // tick.
  EXPECT_EQ(box->x(), 0);
  f.step();
  EXPECT_EQ(box->x(), 7);
  EXPECT_EQ(box->alpha(), 0.5);
  EXPECT_EQ(completes, 1);
  f.step(3);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenEngineTest, RoundPixelsRoundsPositionAndSizeOnEveryStepButNotOtherProperties) {
  TweenSpec vars =
      moveTo({{TweenProp::X, 10}, {TweenProp::Width, 333}, {TweenProp::Alpha, 0}}, Ease::Linear);
  vars.roundPixels = true;
  bool sawFractionalAlpha = false;
  std::vector<double> xs;
  vars.onUpdate = [&] {
    EXPECT_EQ(box->x(), std::round(box->x()));
    EXPECT_NEAR(box->width(), std::round(box->width()), 1e-9);
    xs.push_back(box->x());
    // Alpha has to pass through fractions although rounding is on; rounded, it would jump from 1
    // to 0.
    sawFractionalAlpha |= box->alpha() > 0 && box->alpha() < 1;
  };
  tweens.to(box, 1, std::move(vars));
  f.step(60);
  // One update per frame, the last step included, so xs[k] belongs to frame k + 1: xs[9] is 10 *
  // 10 / 60 = 1.67, shown as 2.
  ASSERT_EQ(xs.size(), 60u);
  EXPECT_EQ(xs[1], 0);  // 0.33
  EXPECT_EQ(xs[3], 1);  // 0.67
  EXPECT_EQ(xs[9], 2);  // 1.67
  EXPECT_EQ(box->x(), 10);
  EXPECT_NEAR(box->width(), 333, 1e-9);
  EXPECT_TRUE(sawFractionalAlpha);

  // Rounding applies to the last step too.
  TweenSpec half = moveTo({{TweenProp::Y, 10.6}});
  half.roundPixels = true;
  tweens.to(box, 0.1, std::move(half));
  f.step(6);
  EXPECT_EQ(box->y(), 11);
}

TEST_F(TweenEngineTest, WidthAndHeightTweenThroughTheScale) {
  box->setRotation(90);  // a quarter turn: width comes from the box's height
  tweens.to(box, 0.25, moveTo({{TweenProp::Width, 150}, {TweenProp::Height, 25}}));
  f.step(15);
  // On screen the box is 50 wide and 100 high after the turn. A width of 150 therefore takes a y
  // scale of 150 / 50 = 3, and a height of 25 an x scale of 25 / 100 = 0.25.
  EXPECT_NEAR(box->width(), 150, 1e-9);
  EXPECT_NEAR(box->height(), 25, 1e-9);
  EXPECT_NEAR(box->scaleY(), 3, 1e-9);
  EXPECT_NEAR(box->scaleX(), 0.25, 1e-9);
}

TEST_F(TweenEngineTest, CallbacksRunStartUpdatesCompleteInOrder) {
  std::string log;
  TweenSpec vars = moveTo({{TweenProp::X, 30}});
  vars.onStart = [&] { log += "S"; };
  vars.onUpdate = [&] { log += "u"; };
  vars.onComplete = [&] {
    log += "C";
    EXPECT_EQ(box->x(), 30);
    // By the time completion runs, the tween no longer counts as tweening its target, which is
    // what lets a completion start a new one.
    EXPECT_FALSE(tweens.isTweening(box.get()));
  };
  tweens.to(box, 0.1, std::move(vars));
  f.step(10);
  // 0.1 s is six frames, so there are six updates. The start comes before the first of them, and
  // the last one precedes completion in the same tick.
  EXPECT_EQ(log,
            "Suuuuuu"
            "C");
}

TEST_F(TweenEngineTest, ATweenMayKillItselfFromItsCallbacks) {
  int updates = 0, completes = 0;
  // Captured by reference and filled in only after the spec is built. That works because no
  // callback runs before the first tick.
  TweenPtr tw;
  TweenSpec vars = moveTo({{TweenProp::X, 600}}, Ease::Linear);
  vars.onUpdate = [&] {
    if (++updates == 3) tw->kill();
  };
  vars.onComplete = [&] { ++completes; };
  tw = tweens.to(box, 1, std::move(vars));
  f.step(10);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(completes, 0);
  // Three frames of 60 on the way to 600 make 30: the step in which it was killed still counts,
  // and none follows.
  EXPECT_NEAR(box->x(), 30, 1e-9);
  EXPECT_TRUE(tw->killed());
  EXPECT_EQ(tw->target(), nullptr);
  EXPECT_EQ(tweens.tweenCount(), 0u);

  // Killed in onStart: it never takes a step.
  TweenPtr second;
  TweenSpec early = moveTo({{TweenProp::Y, 100}});
  // Killing here comes before the first step, so y must keep its old value and no update may run.
  early.onStart = [&] { second->kill(); };
  early.onUpdate = [&] { ADD_FAILURE() << "stepped after being killed"; };
  second = tweens.to(box, 1, std::move(early));
  f.step(3);
  EXPECT_EQ(box->y(), 0);
}

TEST_F(TweenEngineTest, ACompletionMayChainANewTweenOfTheSameProperty) {
  int secondCompletes = 0;
  TweenSpec first = moveTo({{TweenProp::X, 50}});
  first.onComplete = [&] {
    TweenSpec back = moveTo({{TweenProp::X, 0}});
    back.onComplete = [&] { ++secondCompletes; };
    // Created from inside the tick that finishes the first tween. Its time starts at that tick, so
    // it ends six frames later.
    tweens.to(box, 0.1, std::move(back));
  };
  tweens.to(box, 0.1, std::move(first));
  f.step(6);
  EXPECT_EQ(box->x(), 50);
  EXPECT_TRUE(tweens.isTweening(box.get()));
  f.step(6);
  EXPECT_EQ(box->x(), 0);
  EXPECT_EQ(secondCompletes, 1);
}

TEST_F(TweenEngineTest, OfTwoSlidesStartingInTheSameTickOnlyTheNewerMovesAndCompletes) {
  const double W = 640;
  auto screen = std::make_shared<Container>();
  screen->setX(W);
  int firstDone = 0, secondDone = 0;
  TweenSpec in = moveTo({{TweenProp::X, 0}});
  in.delay = 0.3;
  in.onComplete = [&] { ++firstDone; };
  TweenSpec out = moveTo({{TweenProp::X, -W}});
  out.delay = 0.3;
  out.onComplete = [&] { ++secondDone; };
  auto first = tweens.to(screen, 0.3, std::move(in));
  // Both delays end on frame 18. The later created tween wins even though the two start in the
  // same tick.
  auto second = tweens.to(screen, 0.3, std::move(out));

  std::vector<double> xs;
  // Delay and slide take 36 frames together, so 40 see it through to the end.
  for (int i = 0; i < 40; ++i) {
    f.step();
    xs.push_back(screen->x());
  }
  EXPECT_EQ(screen->x(), -W);
  EXPECT_EQ(firstDone, 0);
  EXPECT_EQ(secondDone, 1);
  EXPECT_TRUE(first->killed());
  EXPECT_TRUE(second->finished());
  // A screen pulled by both tweens in turn would jump back to the right at some frame, so x may
  // never rise.
  for (size_t i = 1; i < xs.size(); ++i) EXPECT_LE(xs[i], xs[i - 1]) << "frame " << i;
}

TEST_F(TweenEngineTest, ARunningTweenLosesOnlyTheSharedPropertiesAndKeepsItsCompletion) {
  int firstDone = 0;
  TweenSpec a = moveTo({{TweenProp::X, 100}, {TweenProp::Alpha, 0}}, Ease::Linear);
  a.onComplete = [&] { ++firstDone; };
  auto first = tweens.to(box, 1, std::move(a));
  f.step(30);
  ASSERT_NEAR(box->x(), 50, 1e-9);

  auto second = tweens.to(box, 0.5, moveTo({{TweenProp::X, -50}}, Ease::Linear));
  // At frame 45 the second tween is half way from 50 to -50, so x is 0, while the first one still
  // fades: 1 - 45 / 60 = 0.25.
  f.step(15);  // half of the second tween
  EXPECT_NEAR(box->x(), 0, 1e-9);
  EXPECT_NEAR(box->alpha(), 0.25, 1e-9);
  EXPECT_TRUE(first->active());
  f.step(15);
  EXPECT_EQ(box->x(), -50);
  EXPECT_EQ(box->alpha(), 0);
  // Having lost x, the first tween still ran alpha to its end, so it completes as usual.
  EXPECT_EQ(firstDone, 1);
  EXPECT_TRUE(second->finished());
}

TEST_F(TweenEngineTest, AFullyOverwrittenTweenIsKilledWhenTheNewerStarts) {
  int firstDone = 0;
  TweenSpec a = moveTo({{TweenProp::X, 100}});
  a.onComplete = [&] { ++firstDone; };
  auto first = tweens.to(box, 1, std::move(a));
  f.step(10);
  TweenSpec b = moveTo({{TweenProp::X, 10}});
  b.delay = 0.1;
  tweens.to(box, 0.2, std::move(b));
  // The newer tween's delay is six frames. After five it is still waiting and must leave the
  // running one alone; on the sixth it starts and takes over.
  f.step(5);
  EXPECT_TRUE(first->active());  // the newer one still waits
  f.step(1);
  EXPECT_TRUE(first->killed());
  EXPECT_EQ(first->target(), nullptr);
  f.step(60);
  EXPECT_EQ(box->x(), 10);
  EXPECT_EQ(firstDone, 0);
}

TEST_F(TweenEngineTest, WaitingTweensAreNotOverwrittenAndOverwriteWhenTheyStart) {
  std::string log;
  TweenSpec later = moveTo({{TweenProp::X, 100}});
  // Created first but starting last, at 1 s. The other tween begins and ends in the meantime
  // without touching it, because it is still waiting.
  later.delay = 1;
  later.onComplete = [&] { log += "later"; };
  tweens.to(box, 0.2, std::move(later));
  TweenSpec now = moveTo({{TweenProp::X, 50}});
  now.onComplete = [&] { log += "now,"; };
  tweens.to(box, 0.5, std::move(now));
  f.step(30);
  EXPECT_EQ(box->x(), 50);
  f.step(60);
  EXPECT_EQ(box->x(), 100);
  EXPECT_EQ(log, "now,later");
}

TEST_F(TweenEngineTest, OverwritingIsPerTargetAndPerChannel) {
  auto other = Box::make(10, 10);
  auto colour = tweens.colorize(box, 1, 0xFF0000, 1);
  auto otherX = tweens.to(other, 1, moveTo({{TweenProp::X, 80}}));
  auto scale = tweens.to(box, 1, moveTo({{TweenProp::ScaleX, 2}}));
  f.step(10);
  tweens.to(box, 0.5, moveTo({{TweenProp::X, 40}}));
  // The x tween has started by now, and the tweens of colour, scale and the other box go on, since
  // none of them shares its property and its target.
  f.step(2);
  EXPECT_TRUE(colour->active());
  EXPECT_TRUE(otherX->active());
  EXPECT_TRUE(scale->active());
  // Width sets the same scale as ScaleX, so it takes ScaleX over.
  tweens.to(box, 0.5, moveTo({{TweenProp::Width, 300}}));
  f.step(1);
  EXPECT_TRUE(scale->killed());
  EXPECT_TRUE(colour->active());
  f.step(60);
  EXPECT_NEAR(box->width(), 300, 1e-9);
  EXPECT_EQ(other->x(), 80);
  EXPECT_EQ(box->x(), 40);
}

TEST_F(TweenEngineTest, KillTweensOfStopsWaitingAndRunningTweensWithoutCompletion) {
  auto other = Box::make(10, 10);
  int completes = 0;
  TweenSpec run = moveTo({{TweenProp::X, 100}});
  run.onComplete = [&] { ++completes; };
  TweenSpec wait = moveTo({{TweenProp::Y, 100}});
  wait.delay = 2;
  wait.onComplete = [&] { ++completes; };
  tweens.to(box, 1, std::move(run));
  tweens.to(box, 1, std::move(wait));
  double keyed = 0;
  // Uses the box's address as the key of a plain value, so killing or querying by that box covers
  // this tween too.
  tweens.toValue(
      box.get(), [&] { return keyed; }, [&](double v) { keyed = v; }, 9, 1, {});
  tweens.to(other, 1, moveTo({{TweenProp::X, 100}}));
  f.step(10);
  const double x = box->x();
  EXPECT_TRUE(tweens.isTweening(box.get()));
  // The running x, the waiting y, the keyed value and the other box. Waiting tweens count as well.
  EXPECT_EQ(tweens.tweenCount(), 4u);
  tweens.killTweensOf(box.get());
  EXPECT_FALSE(tweens.isTweening(box.get()));
  EXPECT_TRUE(tweens.isTweening(other.get()));
  EXPECT_EQ(tweens.tweenCount(), 1u);
  const double value = keyed;
  // Over 3 s, long enough for the waiting tween's 2 s delay and 1 s run, so a survivor would have
  // moved y or completed.
  f.step(200);
  EXPECT_EQ(box->x(), x);
  EXPECT_EQ(box->y(), 0);
  EXPECT_EQ(keyed, value);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(other->x(), 100);
}

TEST_F(TweenEngineTest, ATweenKeepsItsTargetAliveOnlyWhileItWaitsOrRuns) {
  std::weak_ptr<Box> finished, killed;
  // The handle outlives the kill below, so the box can go away only if the tween itself drops its
  // target.
  TweenPtr toKill;
  {
    auto a = Box::make(1, 1), b = Box::make(1, 1);
    finished = a;
    killed = b;
    TweenSpec vars = moveTo({{TweenProp::X, 5}});
    vars.delay = 0.1;
    tweens.to(a, 0.1, std::move(vars));
    toKill = tweens.to(b, 5, moveTo({{TweenProp::X, 5}}));
  }
  // The first tween's delay ends here, and both boxes are now held by their tweens alone. Six
  // frames later the finished one is released.
  f.step(6);
  EXPECT_FALSE(finished.expired());
  EXPECT_FALSE(killed.expired());
  f.step(6);
  EXPECT_TRUE(finished.expired());
  toKill->kill();
  EXPECT_TRUE(killed.expired());
  EXPECT_EQ(tweens.tweenCount(), 0u);
}

TEST_F(TweenEngineTest, ColorizeEndsAtTheTintAndAmountZeroReturnsToIdentity) {
  TweenSpec linear;
  linear.ease = Ease::Linear;
  auto tw = tweens.colorize(box, 0.5, 0xFF8000, 0.6, std::move(linear));
  f.step(15);
  // Half way to an amount of 0.6 is 0.3: the red multiplier falls to 0.7, the red offset reaches
  // 255 * 0.3 = 76.5, and green, 0x80 = 128, reaches 38.4.
  const ColorTransform mid = box->colorTransform();
  EXPECT_NEAR(mid.redMultiplier, 1 - 0.3, 1e-9);
  EXPECT_NEAR(mid.redOffset, 255 * 0.3, 1e-9);
  EXPECT_NEAR(mid.greenOffset, 128 * 0.3, 1e-9);
  EXPECT_EQ(mid.alphaMultiplier, 1);
  f.step(15);
  EXPECT_EQ(box->colorTransform(), ColorTransform::tint(0xFF8000, 0.6));
  EXPECT_TRUE(tw->finished());

  // An amount of 0 fades out whatever tint is there, so the colour passed along does not affect
  // the end.
  tweens.colorize(box, 0.25, 0xFF8000, 0);
  f.step(15);
  EXPECT_TRUE(box->colorTransform().isIdentity());
}

TEST_F(TweenEngineTest, GenericValuesTweenRoundAndOverwriteByKey) {
  double a = 0, b = 0;
  int aDone = 0;
  // Only the addresses are used, as keys that tell the two values apart.
  int keyA = 0, keyB = 0;
  TweenSpec vars;
  vars.ease = Ease::Linear;
  vars.roundPixels = true;
  vars.onUpdate = [&] { EXPECT_EQ(a, std::round(a)); };
  vars.onComplete = [&] { ++aDone; };
  tweens.toValue(
      &keyA, [&] { return a; }, [&](double v) { a = v; }, 25, 1, std::move(vars));
  tweens.toValue(
      &keyB, [&] { return b; }, [&](double v) { b = v; }, -1, 0.25, {});
  // After 28 of 60 frames a stands at 25 * 28 / 60 = 11.67. The second value needed just 15 frames
  // and is already done.
  f.step(28);
  EXPECT_EQ(a, 12);  // 11.67 rounded
  EXPECT_EQ(b, -1);
  // The same key marks this as a tween of the same value, so it replaces the first one, whose
  // completion then never runs.
  tweens.toValue(
      &keyA, [&] { return a; }, [&](double v) { a = v; }, 0, 0.1, {});
  f.step(60);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(aDone, 0);
}

TEST_F(TweenEngineTest, DelayedCallsRunOnceAndCanBeCancelled) {
  std::string log;
  tweens.delayedCall(0.5, [&] { log += "a"; });
  auto cancelled = tweens.delayedCall(0.2, [&] { log += "x"; });
  // A delay of 0 still waits for the next tick. The log stays empty until the first step.
  tweens.delayedCall(0, [&] { log += "0"; });
  cancelled->kill();
  f.step(1);
  EXPECT_EQ(log, "0");
  // Frame 29 is 0.483 s, just before the call at 0.5 s, and past 0.2 s, where the cancelled one
  // would have run.
  f.step(28);
  EXPECT_EQ(log, "0");
  f.step(1);
  EXPECT_EQ(log, "0a");
  f.step(60);
  EXPECT_EQ(log, "0a");
  EXPECT_EQ(tweens.tweenCount(), 0u);
}

TEST_F(TweenEngineTest, TheClockIsBusyExactlyWhileSomethingWaitsOrMoves) {
  f.step(1);
  EXPECT_FALSE(f.stage->animating());
  // Created between ticks, after the engine last said it was idle.
  tweens.to(box, 0.1, moveTo({{TweenProp::X, 10}}));
  EXPECT_TRUE(f.stage->animating());
  f.step(6);
  EXPECT_EQ(box->x(), 10);
  EXPECT_FALSE(f.stage->animating());

  auto call = tweens.delayedCall(5, [] {});
  EXPECT_TRUE(f.stage->animating());
  f.step(1);
  EXPECT_TRUE(f.stage->animating());
  call->kill();
  // The kill takes effect at once, but the test allows one tick before it expects the stage to be
  // idle.
  f.step(1);
  EXPECT_FALSE(f.stage->animating());
}
