#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/io/ImageDecode.h"
#include "platform/io/PictureLoader.h"
#include "platform/media/MediaHandle.h"
#include "platform/time/FrameClock.h"

namespace platform {

// Turns the media handle of a camera shot or a library pick into the upright picture it
// names, one picture at a time:
//
//   1. an asynchronous handle is waited for until its data is complete;
//   2. the file the handle names is read on a decode worker: its EXIF orientation, then its
//      pixels, turned upright by the rule of uprightFromExif() while they are decoded (one
//      read of the file and no second picture in between, which matters for a 24-megapixel
//      photo);
//   3. the result comes back on the UI thread, in a later tick of the clock.
//
// The result is a DecodedImage: the upright pixels and the orientation the file carried, or
// no pixels and a one-line reason (the handle's data failed, the file is missing, is no
// PNG or JPEG, is truncated or corrupt, or is a PNG over the 24-megapixel limit; a larger
// JPEG arrives reduced, see decodeImage()).
class PickedPictureReader {
 public:
  using Done = std::function<void(DecodedImage)>;

  // The clock must outlive the reader.
  explicit PickedPictureReader(FrameClock& clock);
  // A read in progress is dropped: its callback never runs.
  ~PickedPictureReader();
  PickedPictureReader(const PickedPictureReader&) = delete;
  PickedPictureReader& operator=(const PickedPictureReader&) = delete;

  // Keeps `handle` and reads it; `done` runs exactly once, unless a later read() or cancel()
  // replaces this one first, in which case it never runs. An empty handle fails at once
  // (still on a later tick).
  //
  // `minLongSide` is the long side the receiver needs, whichever way the picture is turned:
  // a JPEG much larger than that is decoded reduced (see decodeImage()); 0 for the full size.
  void read(const MediaHandle& handle, Done done, int minLongSide = 0);
  // Drops the read in progress; the kept handle stays.
  void cancel();
  // Whether a read is in progress.
  bool reading() const { return _reading; }
  // The handle of the latest read.
  const MediaHandle& handle() const { return _handle; }

 private:
  void decode(unsigned generation);
  // Ends read `generation` with no pixels and `why`, on the next tick.
  void failLater(unsigned generation, std::string why);
  void finish(unsigned generation, DecodedImage result);

  FrameClock& _clock;
  MediaHandle _handle;
  Done _done;
  PictureLoad _load;
  bool _reading = false;
  // Counts reads, so that a callback of a replaced read knows it is stale.
  unsigned _generation = 0;
  int _minLongSide = 0;
  // Expires with the reader: callbacks still in the clock or in a handle then do nothing.
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace platform
