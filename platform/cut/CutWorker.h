#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/time/FrameClock.h"

namespace platform::cut {

// One worker thread for the cut's long computations, newest request first. A job runs on the
// worker and returns what to do with its result; that runs on the UI thread inside a later
// tick of the clock (its frame listener phase).
//
// A job asked for while another waits replaces it (the one waiting never runs); one asked for
// while another runs waits for it, and the running one's answer is dropped. So the answer
// that arrives is always the newest request's. On a clock that waits for background work
// (headless runs) the answer arrives on the first tick after the job was asked for.
class CutWorker {
 public:
  // Runs on the worker; returns the part that runs on the UI thread.
  using Job = std::function<std::function<void()>()>;

  explicit CutWorker(FrameClock& clock);
  // Drops the waiting job and the running one's answer, waits for the running job to end,
  // and lets the thread go.
  ~CutWorker();
  CutWorker(const CutWorker&) = delete;
  CutWorker& operator=(const CutWorker&) = delete;

  void submit(Job job);
  // No answer of a job asked for so far will arrive.
  void cancel();
  // From submit() until the newest job's answer has run (or cancel()).
  bool busy() const { return _outstanding; }

 private:
  struct Shared;
  void onTick();

  FrameClock& _clock;
  std::shared_ptr<Shared> _shared;
  std::thread _thread;
  CallId _listener = 0;
  bool _outstanding = false;
};

}  // namespace platform::cut
