#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/time/FrameClock.h"

namespace platform {

// One long piece of work on a thread of its own (a backup written, an archive checked and
// restored) that reports its progress in bytes and can be cancelled, with everything it tells
// delivered on the UI thread inside the clock's frame listener phase:
//
//   every frame   onProgress(done, total) when the figures changed since the last frame
//   the end       the part the body returned runs, once, after the last progress
//
// cancel() is heard by the body at its next report() (which answers false from then on); the
// body decides how it ends (a cancelled backup removes its file) and its returned part still
// runs. On a clock that waits for background work (headless runs) the end arrives on the first
// tick after the body returned, each tick waiting for it.
class BackgroundTask {
 public:
  // What the body is given on the worker thread.
  class Control {
   public:
    // Tells the bytes done so far of the total; false once the task is cancelled.
    bool report(std::uint64_t done, std::uint64_t total);
    bool cancelled() const { return _cancelled.load(); }

   private:
    friend class BackgroundTask;
    std::atomic<std::uint64_t> _done{0};
    std::atomic<std::uint64_t> _total{0};
    std::atomic<bool> _cancelled{false};
  };
  // Runs on the worker; returns the part that runs on the UI thread.
  using Body = std::function<std::function<void()>(Control&)>;
  using OnProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

  // Starts the body at once.
  BackgroundTask(FrameClock& clock, Body body, OnProgress onProgress = {});
  // Cancels the body, waits for it to end and drops its returned part.
  ~BackgroundTask();
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  void cancel();
  // Until the returned part has run.
  bool running() const { return _listener != 0; }

 private:
  struct Shared;
  void onTick();

  FrameClock& _clock;
  std::shared_ptr<Shared> _shared;
  OnProgress _onProgress;
  std::thread _thread;
  CallId _listener = 0;
  std::uint64_t _shownDone = 0, _shownTotal = 0;
};

}  // namespace platform
