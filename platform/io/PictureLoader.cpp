#include "platform/io/PictureLoader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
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

// A few threads that run decode jobs in the order they were asked for. Made on first use;
// when the program ends, jobs not yet begun are dropped and the threads are joined.
class DecodeWorkers {
 public:
  static DecodeWorkers& instance() {
    static DecodeWorkers workers;
    return workers;
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(_mutex);
      _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
  }

  ~DecodeWorkers() {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
      _jobs.clear();
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
  }

 private:
  DecodeWorkers() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::clamp(cores - 1, 1u, 4u);
    for (unsigned i = 0; i < count; ++i) _threads.emplace_back([this] { run(); });
  }

  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(_mutex);
        _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
        if (_stopping) return;
        job = std::move(_jobs.front());
        _jobs.pop_front();
      }
      job();
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _jobs;
  bool _stopping = false;
  std::vector<std::thread> _threads;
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
