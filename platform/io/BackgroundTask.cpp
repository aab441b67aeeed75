/*
 * Runs a body on a worker thread and brings its results back through a frame listener. The worker
 * shares only the Shared block with the task: progress through atomics, the returned function
 * under the mutex. Each tick passes on changed figures and, once the body has ended, joins the
 * thread and runs that function.
 */
#include "platform/io/BackgroundTask.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform {

// The mutex guards the answer's hand-over; the figures are atomics of their own.
struct BackgroundTask::Shared {
  Control control;
  std::mutex mutex;
  std::condition_variable ended;
  std::function<void()> answer;
  bool done = false;
};

bool BackgroundTask::Control::report(std::uint64_t done, std::uint64_t total) {
  // Stored before the done figure, while onTick() reads done first, so a done figure is never
  // paired with a total older than its own.
  _total = total;
  _done = done;
  return !_cancelled.load();
}

BackgroundTask::BackgroundTask(FrameClock& clock, Body body, OnProgress onProgress)
    : _clock(clock), _shared(std::make_shared<Shared>()), _onProgress(std::move(onProgress)) {
  _listener = _clock.addFrameListener([this] { onTick(); });
  _thread = std::thread([s = _shared, body = std::move(body)] {
    std::function<void()> answer = body(s->control);
    std::lock_guard lock(s->mutex);
    s->answer = std::move(answer);
    s->done = true;
    s->ended.notify_all();
  });
}

BackgroundTask::~BackgroundTask() {
  cancel();
  if (_thread.joinable()) _thread.join();
  if (_listener) _clock.removeFrameListener(_listener);
}

void BackgroundTask::cancel() {
  _shared->control._cancelled = true;
}

void BackgroundTask::onTick() {
  bool done = false;
  std::function<void()> answer;
  {
    std::unique_lock lock(_shared->mutex);
    if (!_shared->done && _clock.waitsForBackgroundWork())
      _shared->ended.wait(lock, [&] { return _shared->done; });
    done = _shared->done;
    // Moved out under the lock but run after it is released.
    if (done) answer = std::move(_shared->answer);
  }
  const std::uint64_t shownDone = _shared->control._done, shownTotal = _shared->control._total;
  if (_onProgress && (shownDone != _shownDone || shownTotal != _shownTotal)) {
    _shownDone = shownDone;
    _shownTotal = shownTotal;
    _onProgress(shownDone, shownTotal);
  }
  if (!done) return;
  _thread.join();
  _clock.removeFrameListener(_listener);
  // Cleared before the answer runs, so running() is already false inside it; no member may be
  // touched afterwards.
  _listener = 0;
  // The answer may start the next task, or end this one's owner.
  if (answer) answer();
}

}  // namespace platform
