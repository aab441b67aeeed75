/*
 * Runs one encoder per picture and brings completion, error and refusal together in finish(),
 * which reports the result once. A finished job stays in _jobs until a later tick, because its
 * encoder may still be dispatching the event that ended it.
 */
#include "platform/social/SlicedJpegJobs.h"

#include <algorithm>
#include <utility>

#include "platform/events/Event.h"
#include "platform/io/AsyncImageEncoder.h"

namespace platform {

struct SlicedJpegJobs::Job {
  std::unique_ptr<AsyncImageEncoder> encoder;
  Done done;
  bool finished = false;
};

SlicedJpegJobs::SlicedJpegJobs(FrameClock& clock) : _clock(clock) {}

SlicedJpegJobs::~SlicedJpegJobs() = default;

size_t SlicedJpegJobs::running() const {
  return static_cast<size_t>(
      std::count_if(_jobs.begin(), _jobs.end(), [](const auto& j) { return !j->finished; }));
}

void SlicedJpegJobs::start(const PixelBufferPtr& picture, Done done) {
  auto job = std::make_unique<Job>();
  // Stays valid after the move into _jobs: growing the vector moves the owning pointers, not the
  // jobs.
  Job* raw = job.get();
  job->done = std::move(done);
  job->encoder = std::make_unique<AsyncImageEncoder>(_clock, ImageFormat::Jpeg, kSliceMs);
  job->encoder->addEventListener(events::kComplete,
                                 [this, raw](Event&) { finish(raw, raw->encoder->takeBytes()); });
  job->encoder->addEventListener(EncodeErrorEvent::kType, [this, raw](Event&) { finish(raw, {}); });
  _jobs.push_back(std::move(job));
  if (!raw->encoder->start(picture)) {
    // Refused (no pixels; the encoder has logged it): the answer still comes in a later tick.
    std::weak_ptr<bool> alive = _alive;
    _clock.delayedCall(0, [this, alive, raw] {
      if (!alive.expired()) finish(raw, {});
    });
  }
}

void SlicedJpegJobs::finish(Job* job, std::vector<uint8_t> jpeg) {
  // The first outcome wins; `done` has been moved out by then and must not run again.
  if (job->finished) return;
  job->finished = true;
  Done done = std::move(job->done);
  // The encoder is inside its own dispatch now: it goes in a later tick.
  std::weak_ptr<bool> alive = _alive;
  _clock.delayedCall(0, [this, alive, job] {
    if (alive.expired()) return;
    // Matched by address, as other jobs may have been added or removed since.
    std::erase_if(_jobs, [job](const auto& j) { return j.get() == job; });
  });
  if (done) done(std::move(jpeg));
}

}  // namespace platform
