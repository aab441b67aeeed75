/*
 * Drives a clock by hand with explicit tick times and checks when scheduled calls, animators and
 * frame listeners run. No real time passes: a test schedules work, passes a time in milliseconds
 * to tick, then compares a log or counter with the expected order. The ids returned on scheduling
 * are what cancelling and removing take. The tests also pin down busy, which has to turn true as
 * soon as work is added between ticks, and work added during a tick, which waits for the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/time/FrameClock.h"

using namespace platform;

namespace {

// Appends `label` to `log` when run.
auto note(std::string& log, std::string label) {
  // The label is copied into the closure but the log is held by reference, so the string has to
  // outlive the clock's use of the call.
  return [&log, label] { log += label; };
}

}  // namespace

TEST(FrameClock, DueCallsRunInDueOrderWithTiesInSchedulingOrder) {
  FrameClock clock;
  std::string log;
  clock.delayedCall(30, note(log, "a"));
  clock.delayedCall(10, note(log, "b"));
  clock.delayedCall(10, note(log, "c"));
  clock.delayedCall(20, note(log, "d"));
  clock.delayedCall(0, note(log, "e"));
  clock.delayedCall(100, note(log, "f"));
  clock.delayedCall(10, note(log, "g"));

  EXPECT_EQ(clock.nextDue(), 0);
  clock.tick(50);
  // By due time: e at 0, then b, c and g at 10 in the order they were scheduled, d at 20, a at 30.
  // The call due at 100 stays behind, which is why nextDue then reports 100.
  EXPECT_EQ(log, "ebcgda");
  EXPECT_EQ(clock.nextDue(), 100);
  clock.tick(99.9);
  EXPECT_EQ(log, "ebcgda");
  clock.tick(100);
  EXPECT_EQ(log, "ebcgdaf");
  EXPECT_EQ(clock.nextDue(), std::nullopt);
}

TEST(FrameClock, DelaysCountFromTheTimeOfScheduling) {
  FrameClock clock;
  clock.tick(40);
  int runs = 0;
  clock.delayedCall(25, [&] { ++runs; });
  // Scheduled at 40 with a delay of 25, the call is due at 65, not at 25, so 64.9 is still too
  // early.
  clock.tick(64.9);
  EXPECT_EQ(runs, 0);
  clock.tick(65);
  EXPECT_EQ(runs, 1);
  clock.tick(200);
  EXPECT_EQ(runs, 1);
}

TEST(FrameClock, TimeNeverMovesBackwards) {
  FrameClock clock;
  clock.tick(100);
  clock.tick(50);
  EXPECT_EQ(clock.now(), 100);
  int runs = 0;
  clock.delayedCall(-5, [&] { ++runs; });  // a negative delay is due at once
  clock.tick(100);
  EXPECT_EQ(runs, 1);
}

TEST(FrameClock, CancelStopsAPendingCallOnly) {
  FrameClock clock;
  int runs = 0;
  const CallId a = clock.delayedCall(10, [&] { ++runs; });
  const CallId b = clock.delayedCall(10, [&] { runs += 10; });
  EXPECT_TRUE(clock.pending(a));
  EXPECT_TRUE(clock.cancel(a));
  EXPECT_FALSE(clock.pending(a));
  EXPECT_FALSE(clock.cancel(a));
  clock.tick(10);
  EXPECT_EQ(runs, 10);
  EXPECT_FALSE(clock.pending(b));
  EXPECT_FALSE(clock.cancel(b));  // already ran
  EXPECT_FALSE(clock.busy());
}

TEST(FrameClock, ACallCanCancelAnotherDueInTheSameTick) {
  FrameClock clock;
  std::string log;
  // The first closure reads this by reference, because the id is known only after the second call
  // is scheduled. Until then it holds 0.
  CallId second = 0;
  clock.delayedCall(5, [&] {
    log += "a";
    EXPECT_TRUE(clock.cancel(second));
  });
  second = clock.delayedCall(5, note(log, "b"));
  clock.delayedCall(5, note(log, "c"));
  clock.tick(5);
  EXPECT_EQ(log, "ac");
}

TEST(FrameClock, ZeroDelayCallScheduledInsideATickRunsOnTheNextTick) {
  FrameClock clock;
  std::string log;
  // A chain of zero-delay calls: each tick runs one link, so the chain cannot hang a frame.
  std::function<void()> link = [&] {
    log += "x";
    if (log.size() < 3) clock.delayedCall(0, link);
  };
  clock.delayedCall(0, link);
  clock.tick(1);
  EXPECT_EQ(log, "x");
  EXPECT_TRUE(clock.busy());
  // The time is the same as before, yet this is a new tick. The link scheduled at time 1 with no
  // delay is due at 1 and runs now.
  clock.tick(1);
  EXPECT_EQ(log, "xx");
  clock.tick(2);
  EXPECT_EQ(log, "xxx");
  EXPECT_FALSE(clock.busy());
}

TEST(FrameClock, TickRunsDueCallsThenAnimatorsThenFrameListeners) {
  FrameClock clock;
  std::string log;
  double seen = -1;
  // The listeners are registered on both sides of the animator to show that the kind of hook
  // decides the order: cAFG, not FAG.
  clock.addFrameListener(note(log, "F"));
  clock.addAnimator([&](double now) {
    log += "A";
    seen = now;
    return false;
  });
  clock.addFrameListener(note(log, "G"));
  clock.delayedCall(10, note(log, "c"));
  clock.tick(10);
  EXPECT_EQ(log, "cAFG");
  EXPECT_EQ(seen, 10);
  clock.tick(20);
  EXPECT_EQ(log, "cAFGAFG");
}

TEST(FrameClock, HooksAddedDuringATickRunFromTheNextTickAndRemovedOnesStopAtOnce) {
  FrameClock clock;
  std::string log;
  CallId second = 0;
  clock.addFrameListener([&] {
    log += "1";
    // True only in the first tick, when the log is just "1". In the second tick the log is already
    // "11" here, so nothing more is added and the new listener brings it to "113".
    if (log.size() == 1) {
      clock.removeFrameListener(second);
      clock.addFrameListener(note(log, "3"));
    }
  });
  second = clock.addFrameListener(note(log, "2"));
  clock.tick(1);
  EXPECT_EQ(log, "1");
  clock.tick(2);
  EXPECT_EQ(log, "113");
  EXPECT_FALSE(clock.removeFrameListener(second));
}

TEST(FrameClock, BusyFollowsCallsAnimatorsAndFrameListeners) {
  FrameClock clock;
  EXPECT_FALSE(clock.busy());

  const CallId call = clock.delayedCall(50, [] {});
  EXPECT_TRUE(clock.busy());
  clock.cancel(call);
  EXPECT_FALSE(clock.busy());

  bool work = true;
  // The animator's return value is its answer to whether it still has work, so flipping the
  // captured flag changes busy only at the next tick.
  const CallId anim = clock.addAnimator([&](double) { return work; });
  EXPECT_TRUE(clock.busy());  // a new animator has not answered yet
  clock.tick(1);
  EXPECT_TRUE(clock.busy());
  work = false;
  clock.tick(2);
  EXPECT_FALSE(clock.busy());
  // An idle animator that takes on work between ticks says so.
  clock.markAnimatorsBusy();
  EXPECT_TRUE(clock.busy());
  clock.tick(3);
  EXPECT_FALSE(clock.busy());
  EXPECT_TRUE(clock.removeAnimator(anim));
  EXPECT_FALSE(clock.removeAnimator(anim));

  const CallId frame = clock.addFrameListener([] {});
  EXPECT_TRUE(clock.busy());
  clock.removeFrameListener(frame);
  EXPECT_FALSE(clock.busy());
}

TEST(FrameClock, AnAnimatorAddedByAnAnimatorCountsAsBusyUntilItRuns) {
  FrameClock clock;
  int laterRuns = 0;
  bool added = false;
  clock.addAnimator([&](double) {
    if (!added) {
      added = true;
      clock.addAnimator([&](double) {
        ++laterRuns;
        return false;
      });
    }
    return false;
  });
  // The inner animator is added while the animators are running. It must not run in this tick, and
  // the clock must stay busy although the outer one answered false, or the new one might never get
  // a frame.
  clock.tick(1);
  EXPECT_EQ(laterRuns, 0);
  EXPECT_TRUE(clock.busy());
  clock.tick(2);
  EXPECT_EQ(laterRuns, 1);
  EXPECT_FALSE(clock.busy());
}
