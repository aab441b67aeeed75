/*
 * Drives BackgroundTask with a hand-ticked FrameClock and bodies that signal through promises, so
 * most ticks find the body at a known point. Bodies report figures and return a closure; the tests
 * check what later ticks deliver of both. The lambdas capture locals by reference, so the clock
 * and those locals are declared before the task and outlive it.
 */
#include "platform/io/BackgroundTask.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/FrameClock.h"

using platform::BackgroundTask;

namespace {

using Figures = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The progress arrives on the ticks, the end once and after the last figures.
TEST(BackgroundTask, ProgressAndTheEndArriveOnTheTicks) {
  platform::FrameClock clock;
  std::promise<void> reported, go;
  std::shared_future<void> opened = go.get_future().share();
  std::vector<std::string> heard;
  BackgroundTask task(
      clock,
      [&](BackgroundTask::Control& control) -> std::function<void()> {
        control.report(30, 100);
        reported.set_value();
        // Holds the body between its two reports, so the ticks at 16 and 32 can find no figures
        // but 30/100.
        opened.wait();
        control.report(100, 100);
        return [&] { heard.push_back("end"); };
      },
      [&](std::uint64_t done, std::uint64_t total) {
        heard.push_back(std::to_string(done) + "/" + std::to_string(total));
      });
  reported.get_future().wait();
  clock.tick(16);
  EXPECT_EQ(heard, (std::vector<std::string>{"30/100"}));
  EXPECT_TRUE(task.running());
  clock.tick(32);
  EXPECT_EQ(heard, (std::vector<std::string>{"30/100"})) << "unchanged figures told again";
  go.set_value();
  // Nothing here joins the body after go is set; this setting lets the next tick count on both the
  // last figures and the end.
  clock.setWaitsForBackgroundWork(true);
  clock.tick(48);
  EXPECT_EQ(heard, (std::vector<std::string>{"30/100", "100/100", "end"}));
  EXPECT_FALSE(task.running());
  clock.tick(64);
  EXPECT_EQ(heard.size(), 3u) << "the end ran twice";
}

// A cancel is heard at the body's next report, and the body's own ending still runs.
TEST(BackgroundTask, ACancelIsHeardAtTheNextReport) {
  platform::FrameClock clock;
  std::promise<void> started;
  int reports = 0;
  bool ended = false;
  BackgroundTask task(clock, [&](BackgroundTask::Control& control) -> std::function<void()> {
    started.set_value();
    while (control.report(++reports, 0)) std::this_thread::yield();
    return [&] { ended = true; };
  });
  started.get_future().wait();
  task.cancel();
  clock.setWaitsForBackgroundWork(true);
  clock.tick(16);
  EXPECT_TRUE(ended);
  EXPECT_GE(reports, 1);
}

// An owner that goes while the body runs cancels it, waits for it, and drops its ending.
TEST(BackgroundTask, GoingAwayCancelsAndDropsTheEnding) {
  platform::FrameClock clock;
  bool ended = false, sawCancel = false;
  {
    std::promise<void> started;
    BackgroundTask task(clock, [&](BackgroundTask::Control& control) -> std::function<void()> {
      started.set_value();
      while (!control.cancelled()) std::this_thread::yield();
      // Written by the body and read without a lock after the block, which works because the
      // task's destructor waits for the body.
      sawCancel = !control.report(1, 1);
      return [&] { ended = true; };
    });
    started.get_future().wait();
  }
  EXPECT_TRUE(sawCancel);
  clock.tick(16);
  EXPECT_FALSE(ended);
}

}  // namespace
