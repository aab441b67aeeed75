#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/PixelBuffer.h"
#include "platform/time/FrameClock.h"

namespace platform {

class AsyncImageEncoder;

// JPEG files for sharing, encoded in the frame clock's slices so that no frame waits for one.
// Several may run at once (a mail and a post started in the same second); each has its own
// encoder. Everything runs on the UI thread; the clock must outlive the jobs.
class SlicedJpegJobs {
 public:
  // The whole file, or empty when the picture could not be encoded (the encoder has logged
  // why).
  using Done = std::function<void(std::vector<uint8_t> jpeg)>;

  // The encoder's work in one frame. A shared picture is not waited for on screen, so its
  // slices are short, leaving most of the frame to the drawing; a 1080x1920 outfit then
  // takes a few frames.
  static constexpr double kSliceMs = 4;

  explicit SlicedJpegJobs(FrameClock& clock);
  ~SlicedJpegJobs();
  SlicedJpegJobs(const SlicedJpegJobs&) = delete;
  SlicedJpegJobs& operator=(const SlicedJpegJobs&) = delete;

  // Starts encoding `picture`; `done` runs in the tick that finishes it, never inside this
  // call. A job still running when the jobs go is dropped without calling `done`.
  void start(const PixelBufferPtr& picture, Done done);
  // Jobs not yet done.
  size_t running() const;

 private:
  struct Job;
  void finish(Job* job, std::vector<uint8_t> jpeg);

  FrameClock& _clock;
  std::vector<std::unique_ptr<Job>> _jobs;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
