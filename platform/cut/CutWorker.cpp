#include "platform/cut/CutWorker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace platform::cut {

// The mutex guards everything here: the hand-over between the UI thread and the worker.
struct CutWorker::Shared {
  std::mutex mutex;
  std::condition_variable wake;      // the worker: a job or the end
  std::condition_variable answered;  // the UI thread: an answer
  Job waiting;
  // The generation of the newest request, of the waiting job and of the answer held.
  uint64_t newest = 0;
  uint64_t waitingGeneration = 0;
  uint64_t answerGeneration = 0;
  std::function<void()> answer;
  bool hasAnswer = false;
  bool stopping = false;
};

CutWorker::CutWorker(FrameClock& clock) : _clock(clock), _shared(std::make_shared<Shared>()) {
  _thread = std::thread([s = _shared] {
    std::unique_lock lock(s->mutex);
    for (;;) {
      s->wake.wait(lock, [&] { return s->stopping || s->waiting; });
      if (s->stopping) return;
      Job job = std::move(s->waiting);
      s->waiting = nullptr;
      const uint64_t generation = s->waitingGeneration;
      lock.unlock();
      std::function<void()> answer = job();
      job = nullptr;
      lock.lock();
      // Only the newest request's answer is kept; an older one is let go here.
      if (generation == s->newest) {
        s->answer = std::move(answer);
        s->answerGeneration = generation;
        s->hasAnswer = true;
        s->answered.notify_all();
      } else {
        lock.unlock();
        answer = nullptr;
        lock.lock();
      }
    }
  });
}

CutWorker::~CutWorker() {
  cancel();
  {
    std::lock_guard lock(_shared->mutex);
    _shared->stopping = true;
  }
  _shared->wake.notify_all();
  _thread.join();
}

void CutWorker::submit(Job job) {
  {
    std::lock_guard lock(_shared->mutex);
    _shared->waiting = std::move(job);
    _shared->waitingGeneration = ++_shared->newest;
    _shared->hasAnswer = false;
    _shared->answer = nullptr;
  }
  _shared->wake.notify_all();
  _outstanding = true;
  if (!_listener) _listener = _clock.addFrameListener([this] { onTick(); });
}

void CutWorker::cancel() {
  Job dropped;
  std::function<void()> answer;
  {
    std::lock_guard lock(_shared->mutex);
    ++_shared->newest;
    dropped = std::move(_shared->waiting);
    _shared->waiting = nullptr;
    answer = std::move(_shared->answer);
    _shared->answer = nullptr;
    _shared->hasAnswer = false;
  }
  _outstanding = false;
  if (_listener) _clock.removeFrameListener(_listener);
  _listener = 0;
}

void CutWorker::onTick() {
  std::function<void()> answer;
  {
    std::unique_lock lock(_shared->mutex);
    const uint64_t newest = _shared->newest;
    auto ready = [&] { return _shared->hasAnswer && _shared->answerGeneration == newest; };
    if (!ready()) {
      if (!_clock.waitsForBackgroundWork()) return;
      _shared->answered.wait(lock, ready);
    }
    answer = std::move(_shared->answer);
    _shared->answer = nullptr;
    _shared->hasAnswer = false;
  }
  _outstanding = false;
  _clock.removeFrameListener(_listener);
  _listener = 0;
  // The answer may ask for the next job.
  if (answer) answer();
}

}  // namespace platform::cut
