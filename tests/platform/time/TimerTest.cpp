/*
 * Runs a repeating timer on a hand-ticked clock and checks its tick times, its count and its
 * completion event. Starting the timer schedules work on the clock, each due frame dispatches one
 * timer event, and the listeners record what they see. Several tests stop, reset or destroy the
 * timer from inside a listener, so the timer has to look at its state again after dispatching. An
 * idle clock afterwards shows that no tick was left scheduled.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/time/FrameClock.h"
#include "platform/time/Timer.h"

using namespace platform;

namespace {

// Ticks a clock frame by frame, frame n at n * kFrameMs.
struct Frames {
  // Tests declare the timer after this struct, so the timer is destroyed first and can still
  // cancel its tick on a living clock.
  FrameClock clock;
  int frame = 0;
  void run(int n) {
    for (int i = 0; i < n; ++i) clock.tick(++frame * FrameClock::kFrameMs);
  }
};

}  // namespace

TEST(Timer, RepeatingTimerTicksOnWholeMultiplesOfItsDelayAndCounts) {
  Frames f;
  Timer timer(f.clock, 50);
  std::vector<int> framesOfTicks;
  std::vector<int> counts;
  timer.addEventListener(TimerEvent::kTimer, [&](Event&) {
    framesOfTicks.push_back(f.frame);
    counts.push_back(timer.currentCount());
  });
  timer.start();
  EXPECT_TRUE(timer.running());
  f.run(12);
  // A frame lasts 1000/60 ms, so 50 ms falls on frame 3, 100 ms on frame 6, and so on.
  EXPECT_EQ(framesOfTicks, (std::vector<int>{3, 6, 9, 12}));
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(timer.running());
}

TEST(Timer, RepeatCountEndsWithOneCompleteEventAfterTheLastTick) {
  struct Case {
    int repeat;
    int ticks;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.repeat);
    Frames f;
    Timer timer(f.clock, 20, c.repeat);
    std::string log;
    timer.addEventListener(TimerEvent::kTimer, [&](Event&) { log += "t"; });
    timer.addEventListener(TimerEvent::kTimerComplete, [&](Event&) {
      log += "C";
      EXPECT_FALSE(timer.running());
    });
    timer.start();
    f.run(60);
    EXPECT_EQ(log, std::string(c.ticks, 't') + "C");
    EXPECT_EQ(timer.currentCount(), c.ticks);
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(f.clock.busy());
  }
}

TEST(Timer, ASlowFrameFiresOneTickAndKeepsTheSchedule) {
  FrameClock clock;
  Timer timer(clock, 50);
  std::vector<double> times;
  timer.addEventListener(TimerEvent::kTimer, [&](Event&) { times.push_back(clock.now()); });
  timer.start();
  clock.tick(175);  // 50, 100 and 150 are all due: one tick per frame
  // The backlog is worked off one tick per frame: 175 serves the tick due at 50, 176 the one at
  // 100 and 177 the one at 150. The next is due at 200, still on the original grid.
  clock.tick(176);
  clock.tick(177);
  clock.tick(190);  // 200 is not due yet
  clock.tick(200);
  EXPECT_EQ(times, (std::vector<double>{175, 176, 177, 200}));
  EXPECT_EQ(timer.currentCount(), 4);
}

TEST(Timer, StopInsideAListenerEndsTheTicksAndKeepsTheCount) {
  Frames f;
  Timer timer(f.clock, 10);
  timer.addEventListener(TimerEvent::kTimer, [&](Event&) {
    if (timer.currentCount() == 2) timer.stop();
  });
  timer.start();
  // A 10 ms delay is shorter than a frame, so the timer ticks once per frame and the stop comes in
  // the second of these 20 frames.
  f.run(20);
  EXPECT_EQ(timer.currentCount(), 2);
  EXPECT_FALSE(timer.running());
  EXPECT_FALSE(f.clock.busy());

  // Starting again continues the count.
  timer.start();
  f.run(1);
  EXPECT_EQ(timer.currentCount(), 3);
}

TEST(Timer, ResetInsideAListenerStopsAndZeroesTheCount) {
  Frames f;
  Timer timer(f.clock, 10, 2);
  int completes = 0;
  timer.addEventListener(TimerEvent::kTimer, [&](Event&) {
    // The second tick is also the last of the two, so the reset comes just before the completion
    // event would be sent.
    if (timer.currentCount() == 2) timer.reset();
  });
  timer.addEventListener(TimerEvent::kTimerComplete, [&](Event&) { ++completes; });
  timer.start();
  f.run(20);
  EXPECT_EQ(timer.currentCount(), 0);
  EXPECT_FALSE(timer.running());
  // A timer reset on its last tick has not completed.
  EXPECT_EQ(completes, 0);
}

TEST(Timer, ResetOutsideAListenerStartsOverFromZero) {
  Frames f;
  Timer timer(f.clock, 10);
  timer.start();
  f.run(4);
  ASSERT_EQ(timer.currentCount(), 4);
  timer.reset();
  EXPECT_EQ(timer.currentCount(), 0);
  EXPECT_FALSE(timer.running());
  f.run(4);
  EXPECT_EQ(timer.currentCount(), 0);
  timer.start();
  f.run(1);
  EXPECT_EQ(timer.currentCount(), 1);
}

TEST(Timer, DestroyingTheTimerCancelsItsTick) {
  Frames f;
  int ticks = 0;
  {
    Timer timer(f.clock, 10);
    timer.addEventListener(TimerEvent::kTimer, [&](Event&) { ++ticks; });
    timer.start();
    EXPECT_TRUE(f.clock.busy());
  }
  EXPECT_FALSE(f.clock.busy());
  f.run(5);
  EXPECT_EQ(ticks, 0);
}

TEST(Timer, ATimerMayBeDestroyedByItsOwnListenerOnItsLastTick) {
  Frames f;
  auto timer = std::make_unique<Timer>(f.clock, 10, 1);
  int completes = 0;
  // Resetting the pointer deletes the timer while it is dispatching this very event. After the
  // listener returns, the timer must not touch its own members or send the completion event.
  timer->addEventListener(TimerEvent::kTimer, [&](Event&) { timer.reset(); });
  timer->addEventListener(TimerEvent::kTimerComplete, [&](Event&) { ++completes; });
  timer->start();
  f.run(2);
  EXPECT_EQ(timer, nullptr);
  EXPECT_EQ(completes, 0);
}
