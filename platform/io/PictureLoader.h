#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"

namespace platform {

// The handle of one asynchronous picture load. Copies share the load; dropping every copy
// neither stops the load nor its callback.
class PictureLoad {
 public:
  PictureLoad() = default;

  // Whether the worker has finished with the file (the callback may still be waiting for the
  // next tick). Any thread.
  bool decoded() const;
  // Blocks until decoded(): for shutting down, and for tests that need the result without
  // polling. The callback still runs only on a later tick of the clock.
  void waitUntilDecoded() const;
  // The callback will not run; a decode not yet begun is skipped. UI thread only.
  void cancel();

 private:
  friend PictureLoad loadPictureAsync(FrameClock&, std::filesystem::path,
                                      std::function<void(DecodedImage)>, PictureOrientation, int,
                                      OverLimit);
  struct State;
  std::shared_ptr<State> _state;
};

// Reads and decodes `path` on a worker thread (a small pool shared by all loads, so that a
// list asking for many thumbnails does not start a thread for each) and hands the result to
// `onLoaded` on the UI thread, inside a later tick of `clock` (in its frame listener
// phase). The result is what decodeImageFile(path, orientation, minLongSide, overLimit) gives; a
// failure arrives as a DecodedImage with its error. The worker only decodes: it touches neither the
// clock nor any display object.
//
// On a clock that waits for background work (headless runs), the result arrives on the first
// tick after the call, however long the decode takes.
//
// The callback runs exactly once unless the load is cancelled or the clock is destroyed
// first: it never runs after the clock is gone. Results that are ready in the same tick are
// handed over in the order the loads were asked for.
PictureLoad loadPictureAsync(FrameClock& clock, std::filesystem::path path,
                             std::function<void(DecodedImage)> onLoaded,
                             PictureOrientation orientation = PictureOrientation::Upright,
                             int minLongSide = 0, OverLimit overLimit = OverLimit::Reduce);

}  // namespace platform
