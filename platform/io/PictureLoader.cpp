#include "platform/io/PictureLoader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Shared by the handle, the worker's job and the clock's frame listener. The mutex guards
// `done` and `result`, the hand-over from the worker to the UI thread.
struct PictureLoad::State {
  std::mutex mutex;
  std::condition_variable decodedSignal;
  bool done = false;
  DecodedImage result;
  std::atomic<bool> cancelled{false};
};

namespace {

// A few threads that run decode jobs in the order they were asked for. Made on first use.
// When the program ends, jobs not yet begun are dropped and the idle threads leave; a thread
// still inside a job (a slow disk, a file system that does not answer) is not waited for:
// quitting never hangs on a decode whose result nobody will take. The threads share the
// queue with this object through `Queue`, so a thread that outlives it touches nothing freed.
class DecodeWorkers {
 public:
  static DecodeWorkers& instance() {
    static DecodeWorkers workers;
    return workers;
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(_queue->mutex);
      _queue->jobs.push_back(std::move(job));
    }
    _queue->wake.notify_one();
  }

  ~DecodeWorkers() {
    std::unique_lock lock(_queue->mutex);
    _queue->stopping = true;
    _queue->jobs.clear();
    _queue->wake.notify_all();
    // The idle threads leave at once; those in a job leave when it ends, unwaited for.
    _queue->left.wait(lock, [this] { return _queue->idle == 0; });
  }

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable left;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    // Threads waiting for a job, not inside one.
    unsigned idle = 0;
  };

  DecodeWorkers() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::clamp(cores - 1, 1u, 4u);
    for (unsigned i = 0; i < count; ++i) {
      {
        std::lock_guard lock(_queue->mutex);
        ++_queue->idle;
      }
      std::thread([queue = _queue] { run(*queue); }).detach();
    }
  }

  static void run(Queue& queue) {
    std::unique_lock lock(queue.mutex);
    for (;;) {
      queue.wake.wait(lock, [&] { return queue.stopping || !queue.jobs.empty(); });
      if (queue.stopping) break;
      std::function<void()> job = std::move(queue.jobs.front());
      queue.jobs.pop_front();
      --queue.idle;
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
      if (queue.stopping) return;  // no longer counted, nobody waits for it
      ++queue.idle;
    }
    --queue.idle;
    queue.left.notify_all();
  }

  std::shared_ptr<Queue> _queue = std::make_shared<Queue>();
};

}  // namespace

bool PictureLoad::decoded() const {
  if (!_state) return false;
  std::lock_guard lock(_state->mutex);
  return _state->done;
}

void PictureLoad::waitUntilDecoded() const {
  if (!_state) return;
  std::unique_lock lock(_state->mutex);
  _state->decodedSignal.wait(lock, [this] { return _state->done; });
}

void PictureLoad::cancel() {
  if (_state) _state->cancelled = true;
}

PictureLoad loadPictureAsync(FrameClock& clock, std::filesystem::path path,
                             std::function<void(DecodedImage)> onLoaded,
                             PictureOrientation orientation, int minLongSide, OverLimit overLimit) {
  PictureLoad load;
  load._state = std::make_shared<PictureLoad::State>();

  // The listener lives in the clock: when the clock goes, so does the callback. It removes
  // itself when it has handed the result over (or the load was cancelled).
  auto listenerId = std::make_shared<CallId>(0);
  *listenerId = clock.addFrameListener(
      [state = load._state, onLoaded = std::move(onLoaded), listenerId, &clock]() mutable {
        if (!state->cancelled) {
          std::unique_lock lock(state->mutex);
          if (!state->done) {
            if (!clock.waitsForBackgroundWork()) return;
            state->decodedSignal.wait(lock, [&] { return state->done; });
          }
        }
        // Moved out first: removing the listener destroys this closure.
        auto callback = std::move(onLoaded);
        auto keep = state;
        clock.removeFrameListener(*listenerId);
        if (keep->cancelled) return;
        DecodedImage result;
        {
          std::lock_guard lock(keep->mutex);
          result = std::move(keep->result);
        }
        if (callback) callback(std::move(result));
      });

  DecodeWorkers::instance().post(
      [state = load._state, path = std::move(path), orientation, minLongSide, overLimit] {
        DecodedImage result;
        if (!state->cancelled) {
          result = decodeImageFile(path, orientation, minLongSide, overLimit);
        }
        {
          std::lock_guard lock(state->mutex);
          state->result = std::move(result);
          state->done = true;
        }
        state->decodedSignal.notify_all();
      });
  return load;
}

}  // namespace platform
