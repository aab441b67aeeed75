#include "platform/cut/CutWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "platform/time/FrameClock.h"

namespace cut = platform::cut;

namespace {

// A job that waits for the test's word before it answers with `value`.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened = open.get_future().share();
  std::promise<void> begun;
  std::future<void> started = begun.get_future();
};

cut::CutWorker::Job gated(const std::shared_ptr<Gate>& gate, std::vector<int>& answers, int value,
                          std::atomic<int>* ran = nullptr) {
  return [gate, &answers, value, ran]() -> std::function<void()> {
    if (ran) ++*ran;
    gate->begun.set_value();
    gate->opened.wait();
    return [&answers, value] { answers.push_back(value); };
  };
}

TEST(CutWorker, OnlyTheNewestRequestIsAnswered) {
  platform::FrameClock clock;
  std::vector<int> answers;
  std::atomic<int> ran{0};
  auto first = std::make_shared<Gate>(), second = std::make_shared<Gate>(),
       third = std::make_shared<Gate>();
  {
    cut::CutWorker worker(clock);
    worker.submit(gated(first, answers, 1, &ran));
    first->started.wait();
    // While the first runs, the second waits and the third replaces it.
    worker.submit(gated(second, answers, 2, &ran));
    worker.submit(gated(third, answers, 3, &ran));
    EXPECT_TRUE(worker.busy());
    second->open.set_value();
    third->open.set_value();
    first->open.set_value();
    clock.setWaitsForBackgroundWork(true);
    clock.tick(16);
    EXPECT_EQ(answers, std::vector<int>{3});
    EXPECT_FALSE(worker.busy());
    clock.tick(32);
    EXPECT_EQ(answers, std::vector<int>{3}) << "an answer ran twice";
  }
  // The replaced job never ran; the first ran and was dropped.
  EXPECT_EQ(ran.load(), 2);
}

TEST(CutWorker, WithoutWaitingNoTickWaitsForTheAnswer) {
  platform::FrameClock clock;
  std::vector<int> answers;
  auto gate = std::make_shared<Gate>();
  cut::CutWorker worker(clock);
  worker.submit(gated(gate, answers, 7));
  clock.tick(16);
  clock.tick(32);
  EXPECT_TRUE(answers.empty()) << "answered before the job ended";
  EXPECT_TRUE(worker.busy());
  gate->open.set_value();
  clock.setWaitsForBackgroundWork(true);
  clock.tick(48);
  EXPECT_EQ(answers, std::vector<int>{7});
  EXPECT_FALSE(worker.busy());
}

TEST(CutWorker, CancelAndTheEndDropEveryAnswer) {
  platform::FrameClock clock;
  clock.setWaitsForBackgroundWork(true);
  std::vector<int> answers;
  auto gate = std::make_shared<Gate>();
  {
    cut::CutWorker worker(clock);
    worker.submit(gated(gate, answers, 1));
    worker.cancel();
    EXPECT_FALSE(worker.busy());
    gate->open.set_value();
    clock.tick(16);
    EXPECT_TRUE(answers.empty());
    // An answer may ask for the next job from inside the tick.
    worker.submit([&]() -> std::function<void()> {
      return [&] {
        answers.push_back(2);
        worker.submit([&]() -> std::function<void()> { return [&] { answers.push_back(3); }; });
      };
    });
    clock.tick(32);
    clock.tick(48);
    EXPECT_EQ(answers, (std::vector<int>{2, 3}));
    // Going with a job under way waits for it and answers nothing.
    auto last = std::make_shared<Gate>();
    worker.submit(gated(last, answers, 4));
    last->open.set_value();
  }
  clock.tick(64);
  EXPECT_EQ(answers, (std::vector<int>{2, 3}));
}

}  // namespace
